#include "vision/modules/foot/src/ModuleHandler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "vision/core/ImageConvert.h"
#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/RegionUtils.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/foot/src/FootCrops.h"
#include "vision/modules/foot/src/FootDetector.h"
#include "vision/modules/foot/src/FootGlobalResMgr.h"
#include "vision/modules/foot/src/FootLRClassifier.h"
#include "vision/modules/foot/src/FootMath.h"
#include "vision/modules/foot/src/FootPose.h"
#include "vision/modules/foot/src/FootSides.h"
#include "vision/modules/foot/src/KeypointDetector.h"
#include "vision/modules/foot/src/LegSegmentor.h"

namespace vorpa {
namespace module {
namespace foot {

namespace {

// The component of one kind, made on first need from a copy of its slot.
template <class T>
int Ensure(std::unique_ptr<T>& slot, int index) {
    if (slot) return VORPA_OK;
    FootGlobalResMgr* res = FootGlobalResMgr::GetInstance();
    if (!res) return VORPA_ERR_ALLOC;
    slot.reset(new (std::nothrow) T(res->params[size_t(index)]));
    return slot ? VORPA_OK : VORPA_ERR_ALLOC;
}

}  // namespace

ModuleHandler::ModuleHandler() = default;
ModuleHandler::~ModuleHandler() {
    for (uint8_t* b : m_spare) std::free(b);
    for (const auto& q : {&m_queue_leg, &m_queue_second}) {
        for (const auto& entry : *q) {
            for (uint8_t* b : entry) std::free(b);
        }
    }
}

int ModuleHandler::LoadModelFromBuff(int kind, const unsigned char* data, int size) {
    const FootModelType type = static_cast<FootModelType>(kind);
    int rc = VORPA_ERR_FAILED;
    switch (kind) {
        case FOOT_MODEL_KPS2D:
            rc = Ensure(m_keypoints, 0);
            if (rc == 0) rc = m_keypoints->LoadModelFromBuff(type, data, size);
            break;
        case FOOT_MODEL_DETECTOR:
            if (!m_detector) m_detector.reset(new (std::nothrow) FootDetector());
            rc = m_detector ? m_detector->LoadModelFromBuff(type, data, size) : VORPA_ERR_ALLOC;
            break;
        case FOOT_MODEL_LR:
            rc = Ensure(m_lr, 2);
            if (rc == 0) rc = m_lr->LoadModelFromBuff(type, data, size);
            break;
        case FOOT_MODEL_LEGSEG:
            rc = Ensure(m_legseg, 3);
            if (rc == 0) rc = m_legseg->LoadModelFromBuff(type, data, size);
            break;
        default:
            return VORPA_ERR_FAILED;
    }
    if (rc == VORPA_ERR_ALLOC) return rc;
    if (rc != 0) return VORPA_ERR_MODEL_LOAD;
    m_loaded = true;
    return VORPA_OK;
}

int ModuleHandler::LoadModel(int kind, const char* path) {
    unsigned char* data = nullptr;
    int len = 0;
    if (!path || ReadFileToBuf(path, &data, len) != 0) return VORPA_ERR_MODEL_LOAD;
    const int rc = LoadModelFromBuff(kind, data, len);
    std::free(data);
    return rc;
}

int ModuleHandler::LoadShankModelFromBuff(const unsigned char* data, int size) {
    if (!data) return VORPA_ERR_NULL_BUFFER;
    package::ModelPackage pack(package::packageKey("foot"));
    if (size <= 0 || pack.InitFromBuf(reinterpret_cast<const char*>(data), size) != 0) return VORPA_ERR_MODEL_LOAD;
    std::map<std::string, int> ints;
    m_use_shank = false;
    if (pack.Extract(ints) == 0) {
        const auto it = ints.find("use_shank");
        m_use_shank = it != ints.end() && it->second == 1;
    }
    return VORPA_OK;
}

int ModuleHandler::LoadShankModel(const char* path) {
    unsigned char* data = nullptr;
    int len = 0;
    if (!path || ReadFileToBuf(path, &data, len) != 0) return VORPA_ERR_MODEL_LOAD;
    const int rc = LoadShankModelFromBuff(data, len);
    std::free(data);
    return rc;
}

int ModuleHandler::SetParam(int kind, int value) {
    switch (kind) {
        case kFootParam_UseMask:
            m_use_mask = value != 0;
            return VORPA_OK;
        case kFootParam_DelayMode:
            m_delay_mode = value != 0;
            return VORPA_OK;
        default:
            return VORPA_ERR_INVALID_ARG;
    }
}

void ModuleHandler::SetRenderResolution(int width, int height) { m_render = cv::Size(width, height); }

namespace {

constexpr int kKeypointCrop = 128;
// Frames by which delayed results lag.
constexpr size_t kOutputDelay = 3;
constexpr int kFirstPoint = 4;
constexpr int kSecondPoint = 40;

bool boxContains(const cv::Rect& outer, const cv::Rect2f& inner) {
    auto in = [&](float x, float y) {
        return x >= outer.x && y >= outer.y && x <= outer.x + outer.width && y <= outer.y + outer.height;
    };
    return in(inner.x, inner.y) && in(inner.x + inner.width, inner.y + inner.height);
}

}  // namespace

int ModuleHandler::DetectFeet() {
    if (!m_detector) return VORPA_OK;
    ++m_detection_runs;
    std::vector<cv::Rect2f> rects;
    std::vector<float> scores;
    if (m_detector->Detect(m_frame, rects, scores) != 0) return VORPA_OK;
    for (size_t i = 0; i < rects.size(); ++i) {
        const cv::Rect2f& det = rects[i];
        bool known = false;
        for (const Foot& f : m_feet) {
            const cv::Rect kb = get_foot_box(f.joints);
            if (GetRegionIOU(cv::Rect2f(kb), det) > 0.8f || boxContains(kb, det)) known = true;
        }
        if (known || m_feet.size() >= 2) continue;
        Foot foot;
        foot.id = int(i) + 2 * m_frame_count;
        const cv::Rect box(int(det.x), int(det.y), int(det.width), int(det.height));
        getPadCropFromBox(m_frame, box, foot.crop, foot.box, kKeypointCrop, 1.0f);
        foot.crop_angle = 0.0f;
        m_feet.push_back(foot);
    }
    return VORPA_OK;
}

int ModuleHandler::ClassifySide(Foot& foot) {
    FootGlobalResMgr* res = FootGlobalResMgr::GetInstance();
    if (!res) return VORPA_ERR_ALLOC;
    const int side = res->params[2].input_width;
    cv::Mat crop;
    cv::Rect box;
    float angle = 0.0f;
    getCropFromFoot(m_frame, foot, kFirstPoint, kSecondPoint, crop, box, angle, side, 1.0f);
    float p = 0.0f;
    if (crop.empty() || m_lr->pred(crop, p) != 0) return VORPA_OK;  // the side stays as it was
    if (foot.left_prob >= 0.0f && foot.left_prob <= 1.0f) {
        foot.left_prob = 0.7f * foot.left_prob + 0.3f * p;
        if (foot.is_left) {
            if (foot.left_prob >= foot.side_threshold) {
                foot.side_threshold = std::min(0.9f - foot.left_prob, foot.side_threshold);
            } else {
                foot.is_left = false;
                foot.side_threshold = std::max(1.1f - foot.left_prob, foot.side_threshold);
            }
        } else if (foot.left_prob > foot.side_threshold) {
            foot.is_left = true;
            foot.side_threshold = std::min(0.9f - foot.left_prob, foot.side_threshold);
        } else {
            foot.side_threshold = std::max(1.1f - foot.left_prob, foot.side_threshold);
        }
    } else {
        foot.is_left = p >= 0.5f;
        foot.left_prob = foot.is_left ? 0.51f : 0.49f;
        foot.side_threshold = foot.is_left ? 0.3f : 0.7f;
    }
    return VORPA_OK;
}

int ModuleHandler::Do(const FootArgs& args) {
    if (!m_loaded) return VORPA_ERR_FAILED;
    // Every network takes part in a frame; a handle whose load stopped part
    // way has nothing to run them with.
    if (!m_keypoints || !m_lr || (m_use_mask && !m_use_shank && !m_legseg)) return VORPA_ERR_FAILED;
    InputParameter input;
    input.height = args.image_height;
    input.width = args.image_width;
    input.row_length = args.image_stride >> 2;
    input.stride_bytes = args.image_stride;
    input.pixel_format = args.pixel_format;
    input.orientation = kClockwiseRotate_0;
    cv::Mat origin;
    if (!GetOriginImage(args.image, input, origin)) return VORPA_ERR_PIXEL_FORMAT;
    if (m_frame.empty()) m_frame.create(args.image_height, args.image_width, CV_8UC3);
    ConvertRotatedBGRImage(origin, input, m_frame);
    const cv::Size image = m_frame.size();
    const size_t trackedAtStart = m_feet.size();

    if (m_feet.size() == 2 && m_feet[0].box.area() < m_feet[1].box.area()) std::swap(m_feet[0], m_feet[1]);
    for (Foot& f : m_feet) {
        float scale = 1.05f;
        if (m_feet.size() == 2 && !m_feet[0].joints.empty() && !m_feet[1].joints.empty()) {
            const float dx = m_feet[0].joints[0].x - m_feet[1].joints[0].x;
            const float dy = m_feet[0].joints[0].y - m_feet[1].joints[0].y;
            if (std::sqrt(dx * dx + dy * dy) <= m_render.width / 3.0f) scale = 1.0f;
        }
        getCropFromFoot(m_frame, f, kFirstPoint, kSecondPoint, f.crop, f.box, f.crop_angle, kKeypointCrop, scale);
        f.prev_foot_prob = f.foot_prob;
    }
    if (m_feet.size() <= 1 && m_frame_count % 3 == 0) DetectFeet();
    if (m_feet.empty()) {
        if (m_delay_mode && !m_queue_feet.empty()) {
            for (Foot& f : m_queue_feet.front()) getFootTransMatAndJoints3d(f);
        }
        ++m_frame_count;
        return VORPA_OK;
    }

    const cv::Size cropSize(kKeypointCrop, kKeypointCrop);
    for (Foot& f : m_feet) {
        if (!f.joints.empty()) continue;
        float presence = 0.0f, second = 0.0f;
        Joint3d shank;
        std::vector<Joint2d> pts;
        const int rc = m_keypoints->detectKeypoint(f.crop, pts, presence, second, m_use_shank, shank);
        if (rc != 0) return rc;
        rotate_joints2d(pts, cropSize, f.crop_angle);
        map_joints2d_to_img(pts, f.box, cropSize);
        f.joints = pts;
    }
    for (Foot& f : m_feet) {
        if (!(f.left_prob > 0.0f) || (f.side_threshold >= 0.0f && f.side_threshold <= 1.0f)) {
            const int rc = ClassifySide(f);
            if (rc != 0) return rc;
        }
    }

    std::vector<Foot> kept;
    for (Foot& f : m_feet) {
        cv::Mat crop = f.crop;
        if (f.is_left) cv::flip(f.crop, crop, 1);
        std::vector<Joint2d> pts;
        float fp = 0.0f, ap = 0.0f;
        Joint3d dir;
        const int rc = m_keypoints->detectKeypoint(crop, pts, fp, ap, m_use_shank, dir);
        if (rc != 0) return rc;
        if (f.is_left) {
            for (Joint2d& p : pts) p.x = float(kKeypointCrop) - p.x;
        }
        if (m_use_shank) {
            if (f.is_left) dir.x = -dir.x;
            dir.y = -dir.y;
            dir.z = -dir.z;
            const float a = float(-f.crop_angle * CV_PI / 180.0);
            const float rx = dir.x * std::cos(a) - dir.y * std::sin(a);
            const float ry = dir.x * std::sin(a) + dir.y * std::cos(a);
            if (f.u[2] > -0.99f) {
                f.u[0] = (1.0f - 0.6f) * rx + 0.6f * f.u[0];
                f.u[1] = (1.0f - 0.6f) * ry + 0.6f * f.u[1];
                f.u[2] = 0.6f * f.u[2] + (1.0f - 0.6f) * dir.z;
            } else {
                f.u[0] = rx;
                f.u[1] = ry;
                f.u[2] = dir.z;
                f.u[3] = 0.0f;
            }
        }
        rotate_joints2d(pts, cropSize, f.crop_angle);
        map_joints2d_to_img(pts, f.box, cropSize);
        f.joints = pts;
        f.foot_prob = (f.foot_prob >= 0.0f && f.foot_prob <= 1.0f) ? 0.9f * f.foot_prob + (1.0f - 0.9f) * fp : fp;
        f.aux_prob = (f.aux_prob >= 0.0f && f.aux_prob <= 1.0f) ? 0.7f * f.aux_prob + 0.3f * ap : ap;
        int inside = 0;
        for (const Joint2d& p : pts) {
            if (p.x >= 0 && p.x < image.width && p.y >= 0 && p.y < image.height) ++inside;
        }
        const bool confident = m_use_shank
                                   ? (f.foot_prob > 0.75f && f.aux_prob > 0.0f)
                                   : (f.foot_prob > 0.65f && f.aux_prob > (f.prev_foot_prob >= 0.0f ? 0.25f : 0.0f));
        if (confident && 2 * inside >= int(pts.size())) kept.push_back(f);
    }
    m_feet.swap(kept);

    std::vector<bool> dropped(m_feet.size(), false);
    for (size_t l = 0; l < m_feet.size(); ++l) {
        for (size_t m = l + 1; m < m_feet.size(); ++m) {
            if (!dropped[m] && getConvexHullIoU(m_feet[l], m_feet[m], image, 2) > 0.4f) dropped[m] = true;
        }
    }
    std::vector<Foot> survivors;
    for (size_t i = 0; i < m_feet.size(); ++i) {
        if (!dropped[i] && get_foot_box(m_feet[i].joints).area() > 1600) survivors.push_back(m_feet[i]);
    }
    std::stable_sort(survivors.begin(), survivors.end(), [](const Foot& a, const Foot& b) {
        const bool ta = a.prev_foot_prob > 0.0f, tb = b.prev_foot_prob > 0.0f;
        if (ta != tb) return ta;
        return a.foot_prob > b.foot_prob;
    });
    if (survivors.size() > 2) survivors.resize(2);
    m_feet.swap(survivors);

    if (m_delay_mode) {
        cv::Mat gray;
        cv::cvtColor(m_frame, gray, cv::COLOR_BGR2GRAY);
        const cv::Mat prev = m_prev_gray.size() == gray.size() ? m_prev_gray : gray;
        for (Foot& f : m_feet) extractFeatures(gray, prev, f);
        m_prev_gray = gray;
        for (Foot& f : m_feet) {
            getFootTransMatAndJoints3d(f);
            smoothXYZ(f);
        }
        smoothRotationInQueue(m_queue_feet);
    } else {
        for (Foot& f : m_feet) {
            f.smoothKeypointsV1();
            getFootTransMatAndJoints3d(f);
        }
    }

    FootGlobalResMgr* res = FootGlobalResMgr::GetInstance();
    if (!res) return VORPA_ERR_ALLOC;
    const int maskW = res->params[3].input_width, maskH = res->params[3].input_height;
    for (size_t k = 0; k < m_feet.size(); ++k) {
        Foot& f = m_feet[k];
        if (m_use_mask && !m_use_shank && k < m_leg_masks.size() && k < m_second_masks.size()) {
            // Crop and masks take the buffers' size whatever the network's
            // input; the segmentor resizes in and out, so the masks land in
            // the buffers.
            cv::Mat crop;
            getExpandCropFromFoot(m_frame, f, crop, f.segment_box, maskW, 1.5f);
            cv::Mat leg(maskH, maskW, CV_8UC1, m_leg_masks[k]);
            cv::Mat second(maskH, maskW, CV_8UC1, m_second_masks[k]);
            const int rc = m_legseg->getSegmentation(crop, leg, second, f);
            if (rc != 0) return rc;
        } else {
            f.segment_box = f.box;
        }
    }

    splitSameSideFeet(m_feet, image);
    if (trackedAtStart == 2 && m_feet.size() == 1) resetHeldSide(m_feet[0]);
    ++m_frame_count;
    return VORPA_OK;
}

void ModuleHandler::extractFeatures(const cv::Mat& gray, const cv::Mat& prevGray, Foot& foot) {
    const cv::Rect box = get_foot_box(foot.joints) & cv::Rect(0, 0, gray.cols, gray.rows);
    // A foot whose box lies outside the frame has nothing to track.
    if (box.width < 1 || box.height < 1) return;
    if (foot.tracked_points.size() < 41) {
        const float v = std::max(float(std::max(box.width, box.height)) / 256.0f, 1.0f);
        const cv::Size small(std::max(1, int(box.width / v)), std::max(1, int(box.height / v)));
        cv::Mat crop;
        cv::resize(gray(box), crop, small, 0, 0, cv::INTER_LINEAR);
        cv::Mat mask = cv::Mat::zeros(small, CV_8UC1);
        std::vector<cv::Point> pts;
        for (const Joint2d& p : foot.joints) {
            pts.emplace_back(cvRound((p.x - box.x) / v), cvRound((p.y - box.y) / v));
        }
        std::vector<cv::Point> hull;
        cv::convexHull(pts, hull);
        cv::fillConvexPoly(mask, hull, cv::Scalar(255));
        std::vector<cv::Point2f> corners;
        cv::goodFeaturesToTrack(crop, corners, 100, 0.02, 0.04 * std::min(small.width, small.height), mask, 3,
                                false, 0.04);
        foot.tracked_points.clear();
        for (const auto& c : corners) foot.tracked_points.emplace_back(c.x * v + box.x, c.y * v + box.y);
        return;
    }
    std::vector<cv::Point2f> prevPts, nextPts;
    for (const auto& p : foot.tracked_points) prevPts.emplace_back(p.x - box.x, p.y - box.y);
    std::vector<uchar> status;
    std::vector<float> err;
    cv::calcOpticalFlowPyrLK(prevGray(box), gray(box), prevPts, nextPts, status, err, cv::Size(21, 21), 0,
                             cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 30, 0.01), 0, 1e-4);
    std::vector<cv::Point2f> from, to;
    for (size_t i = 0; i < status.size(); ++i) {
        if (status[i] == 1 && err[i] < 10) {
            from.emplace_back(prevPts[i].x + box.x, prevPts[i].y + box.y);
            to.emplace_back(nextPts[i].x + box.x, nextPts[i].y + box.y);
        }
    }
    foot.tracked_pairs = int(to.size());
    if (to.size() > 40 && foot.prev_joints.size() == foot.joints.size()) {
        std::vector<uchar> inliers;
        const cv::Mat m = cv::estimateAffinePartial2D(from, to, inliers, cv::RANSAC, 0.5, 2000, 0.99, 10);
        foot.flow_ratio = float(cv::countNonZero(inliers)) / float(to.size());
        if (foot.flow_ratio > 0.95f && !m.empty()) {
            foot.warped_joints = foot.prev_joints;
            for (Joint2d& p : foot.warped_joints) {
                const double x = m.at<double>(0, 0) * p.x + m.at<double>(0, 1) * p.y + m.at<double>(0, 2);
                const double y = m.at<double>(1, 0) * p.x + m.at<double>(1, 1) * p.y + m.at<double>(1, 2);
                p = Joint2d{float(x), float(y), -1.0f};
            }
            foot.joints = foot.warped_joints;
        }
    }
    foot.tracked_points = to;
}

void ModuleHandler::smoothXYZ(Foot& foot) {
    constexpr int kWindow = 4;
    foot.smoothKeypointsForTracking();
    foot.updatePrevJoints2d();
    std::array<float, 12> t;
    std::copy(std::begin(foot.trans), std::end(foot.trans), t.begin());
    foot.trans_history.push_back(t);
    foot.ratio_history.push_back(foot.flow_ratio);
    foot.pair_history.push_back(foot.tracked_pairs);
    if (int(foot.trans_history.size()) <= kWindow) return;
    const int n = int(foot.trans_history.size());
    if (m_pinv.cols != n) m_pinv = calPseudoInverse(n, 3, 1, cv::Mat(), cv::Mat());
    if (m_eval.empty()) m_eval = calT(1, int(kOutputDelay), kWindow + 1, 1);
    cv::Mat y(n, 3, CV_32F);
    for (int i = 0; i < n; ++i) {
        for (int a = 0; a < 3; ++a) y.at<float>(i, a) = foot.trans_history[size_t(i)][size_t(4 * a + 3)];
    }
    const cv::Mat fitted = m_eval * (m_pinv * y);
    const size_t sample = size_t(kWindow - int(kOutputDelay));
    std::array<float, 12>& out = foot.trans_history[sample];
    const float ratio = foot.ratio_history[sample];
    const bool steady = ratio > 0.3f && ratio < 0.95f && foot.pair_history[sample] > 40;
    if (steady) {
        out[3] = fitted.at<float>(0, 0);
        out[7] = fitted.at<float>(0, 1);
    }
    out[11] = fitted.at<float>(0, 2);
    if (!m_queue_feet.empty()) {
        for (Foot& queued : m_queue_feet.front()) {
            if (queued.id == foot.id) std::copy(out.begin(), out.end(), queued.trans);
        }
    }
    foot.trans_history.pop_front();
    foot.ratio_history.pop_front();
    foot.pair_history.pop_front();
}

void ModuleHandler::smoothRotationInQueue(std::deque<std::vector<Foot>>& queue) {
    if (queue.empty()) return;
    for (Foot& f : queue.front()) {
        cv::Mat r(3, 3, CV_32F);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) r.at<float>(i, j) = f.trans[i * 4 + j];
        }
        Quaternion q = matToQuat(r);
        if (f.prev_rotation_valid) {
            const Quaternion d = q - f.prev_rotation.inverse();
            const float t = std::min(std::pow(std::max(std::fabs(d.w) - 0.9f, 0.0f) * 10.0f, 72.0f), 0.9f);
            q = Slerp(q, f.prev_rotation, t);
            const cv::Mat m = quatToMat(q);
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) f.trans[i * 4 + j] = m.at<float>(i, j);
            }
        }
        if (queue.size() > 1) {
            for (Foot& next : queue[1]) {
                if (next.id == f.id) {
                    next.prev_rotation = q;
                    next.prev_rotation_valid = true;
                }
            }
        }
    }
}

void ModuleHandler::getFootTransMatAndJoints3d(Foot& foot) {
    FootGlobalResMgr* res = FootGlobalResMgr::GetInstance();
    if (!res) return;
    // The template is a left foot; a right one is its mirror image.
    std::vector<Joint3d> model(kFootTemplatePoints);
    for (int i = 0; i < kFootTemplatePoints; ++i) {
        const float x = res->footTemplate[size_t(3 * i)];
        model[size_t(i)] = Joint3d{foot.is_left ? x : -x, res->footTemplate[size_t(3 * i + 1)],
                                   res->footTemplate[size_t(3 * i + 2)]};
    }
    // A failed fit keeps the previous transform.
    get3DInCameraCoordinateFrom2D(foot.joints, model, foot.joints3d, foot.trans, 5.0f, m_render.width,
                                  m_render.height);
}

int ModuleHandler::parseFeetToFootRet(FootRet* result, const std::vector<Foot>& feet) {
    const size_t n = std::min<size_t>(feet.size(), FOOT_MAX_NUM);
    for (size_t i = 0; i < n; ++i) {
        const Foot& f = feet[i];
        FootInfo& info = result->feet[i];
        info.footId = f.id;
        info.box[0] = f.box.x;
        info.box[1] = f.box.y;
        info.box[2] = f.box.x + f.box.width;
        info.box[3] = f.box.y + f.box.height;
        info.left_prob = f.left_prob;
        info.is_left = f.is_left;
        info.foot_prob = f.foot_prob;
        for (size_t p = 0; p < FOOT_KEY_POINTS; ++p) {
            const bool has = p < f.joints.size();
            info.key_points[p].x = has ? f.joints[p].x : 0.0f;
            info.key_points[p].y = has ? f.joints[p].y : 0.0f;
            info.key_points[p].is_detect = has;
        }
        info.u_model[0] = f.u[0];
        info.u_model[1] = f.u[1];
        info.u_model[2] = f.u[2];
        info.segment_box[0] = f.segment_box.x;
        info.segment_box[1] = f.segment_box.y;
        info.segment_box[2] = f.segment_box.x + f.segment_box.width;
        info.segment_box[3] = f.segment_box.y + f.segment_box.height;
        std::copy(std::begin(f.trans), std::end(f.trans), info.transMat);
    }
    // The farther of two fitted feet comes first.
    if (n == 2 && !feet[0].joints3d.empty() && !feet[1].joints3d.empty() &&
        feet[0].joints3d[0].z < feet[1].joints3d[0].z) {
        // Whole entries swap, so each mask buffer stays with its foot.
        std::swap(result->feet[0], result->feet[1]);
    }
    result->foot_num = int32_t(n);
    result->use_shank = m_use_shank;
    return VORPA_OK;
}

int ModuleHandler::DoAndParseResult(const FootArgs& args, FootRet* result) {
    FootGlobalResMgr* res = FootGlobalResMgr::GetInstance();
    if (!res) return VORPA_ERR_ALLOC;
    const size_t bytes = size_t(res->params[3].input_width) * size_t(res->params[3].input_height);
    m_leg_masks.clear();
    m_second_masks.clear();
    while (m_spare.size() > 4) {
        std::free(m_spare.back());
        m_spare.pop_back();
    }
    if (m_delay_mode) return DelayedDoAndParse(args, result, bytes);
    for (FootInfo& info : result->feet) {
        if (!info.segment || !info.mask2) return VORPA_ERR_NOT_INITED;
    }
    for (FootInfo& info : result->feet) {
        std::memset(info.segment, 0, bytes);
        std::memset(info.mask2, 0, bytes);
        m_leg_masks.push_back(info.segment);
        m_second_masks.push_back(info.mask2);
    }
    const int rc = Do(args);
    if (rc != 0) return rc;
    return parseFeetToFootRet(result, m_feet);
}

int ModuleHandler::getMask(const FootInfo& info, const ZVKeyPoint3D* points, int count, bool useShank, bool twoFeet,
                           int width, int height, uint8_t* out) {
    return m_shoe.getMask(info, points, count, useShank, twoFeet, width, height, out);
}

uint8_t* ModuleHandler::TakeBuffer(size_t bytes) {
    uint8_t* b = nullptr;
    if (!m_spare.empty()) {
        b = m_spare.back();
        m_spare.pop_back();
    } else {
        b = static_cast<uint8_t*>(std::malloc(bytes));
    }
    if (b) std::memset(b, 0, bytes);
    return b;
}

int ModuleHandler::DelayedDoAndParse(const FootArgs& args, FootRet* result, size_t bytes) {
    for (const FootInfo& info : result->feet) {
        if (!info.segment || !info.mask2) return VORPA_ERR_NOT_INITED;
    }
    uint8_t* taken[4] = {};
    for (uint8_t*& b : taken) {
        b = TakeBuffer(bytes);
        if (!b) {
            for (uint8_t* t : taken) {
                if (t) m_spare.push_back(t);
            }
            return VORPA_ERR_ALLOC;
        }
    }
    m_leg_masks = {taken[0], taken[1]};
    m_second_masks = {taken[2], taken[3]};
    const int rc = Do(args);
    if (rc != 0) {
        for (uint8_t* t : taken) m_spare.push_back(t);
        m_leg_masks.clear();
        m_second_masks.clear();
        return rc;
    }
    std::vector<Foot> copies;
    for (const Foot& f : m_feet) {
        Foot c;
        c.id = f.id;
        c.joints = f.joints;
        for (Joint2d& j : c.joints) j.score = -1.0f;
        c.box = f.box;
        c.foot_prob = f.foot_prob;
        c.aux_prob = f.aux_prob;
        c.left_prob = f.left_prob;
        c.is_left = f.is_left;
        std::copy(std::begin(f.u), std::end(f.u), c.u);
        c.segment_box = f.segment_box;
        std::copy(std::begin(f.trans), std::end(f.trans), c.trans);
        copies.push_back(std::move(c));
    }
    m_queue_feet.push_back(std::move(copies));
    m_queue_leg.push_back(m_leg_masks);
    m_queue_second.push_back(m_second_masks);

    parseFeetToFootRet(result, m_queue_feet.front());
    for (size_t i = 0; i < FOOT_MAX_NUM; ++i) {
        std::memcpy(result->feet[i].segment, m_queue_leg.front()[i], bytes);
        std::memcpy(result->feet[i].mask2, m_queue_second.front()[i], bytes);
    }
    if (m_queue_feet.size() > kOutputDelay) {
        for (uint8_t* b : m_queue_leg.front()) m_spare.push_back(b);
        for (uint8_t* b : m_queue_second.front()) m_spare.push_back(b);
        m_queue_feet.pop_front();
        m_queue_leg.pop_front();
        m_queue_second.pop_front();
    }
    return VORPA_OK;
}

}  // namespace foot
}  // namespace module
}  // namespace vorpa
