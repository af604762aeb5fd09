#include "vision/modules/catface/src/CatFace.h"

#include <algorithm>
#include <map>
#include <new>
#include <string>

#include "inference/core/Thrustor.h"
#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/modules/catface/src/CatUtils.h"

namespace vorpa {
namespace catface {

namespace {

constexpr int kShortSide = 256;
constexpr int kPoints = AlignmentConfig::num_landmarks;
const std::vector<std::string> kLandmarkOutputs = {"fc6_landmark_part", "prob"};

}  // namespace

CatFace::CatFace(int max_faces) : m_max(std::min(std::max(max_faces, 1), vision::CAT_FACE_MAX_NUM)) {}

CatFace::~CatFace() { release(); }

int CatFace::init_from_buf(const char* buf, unsigned int len) {
    m_ready = false;
    if (!buf || len == 0 || len > 0x7fffffffu) return -5;
    package::ModelPackage pkg(package::packageKey("catface"));
    if (pkg.InitFromBuf(buf, static_cast<int>(len)) != 0) return -5;
    {
        std::map<std::string, std::string> files;
        if (pkg.Extract("detection", files) != 0) return -5;
        const auto config = files.find("config"), weight = files.find("weight");
        if (config == files.end() || weight == files.end()) return -5;
        if (!m_detector.init(config->second, weight->second.data(), static_cast<int64_t>(weight->second.size())))
            return -1;
    }
    m_tracked.assign(static_cast<size_t>(m_max), false);
    m_align.clear();
    m_align.resize(static_cast<size_t>(m_max));
    if (const int rc = animalface::BuildNet(pkg, "cat_30", kLandmarkOutputs, m_net30)) return rc;
    if (const int rc = animalface::BuildNet(pkg, "cat_360", kLandmarkOutputs, m_net360)) return rc;
    for (auto& a : m_align) {
        a.reset(new (std::nothrow) Alignment());
        if (!a || !a->init(m_net30.get(), m_net360.get())) return -1;
    }
    m_slots.assign(static_cast<size_t>(m_max), Slot());
    m_landmarks.assign(static_cast<size_t>(m_max), {});
    m_ready = true;
    return 0;
}

void CatFace::StoreSlot(int k, const std::vector<cv::Point2f>& points) {
    animalface::GetPointsVec(points, k, m_landmarks);
    animalface::generateBoxFromPoint(points, m_slots[static_cast<size_t>(k)].box);
}

bool CatFace::InitSlot(int k, const cv::Rect_<float>& box, int degrees, const InputParameter& param) {
    Slot& s = m_slots[static_cast<size_t>(k)];
    Alignment& a = *m_align[static_cast<size_t>(k)];
    std::vector<cv::Point2f> points;
    if (a.alignment(m_work, box, points, s.score, s.tracking_count, degrees) != 0 || points.empty()) return false;
    a.init(points, 0, kPoints, param.height, param.width, 10, kPoints);
    m_tracked[static_cast<size_t>(k)] = true;
    s.id = s.reported_id = ++m_last_id;
    StoreSlot(k, points);
    return true;
}

void CatFace::TrackSlots(const cv::Mat& frame, const InputParameter& param, std::vector<cv::Rect_<float>>* kept) {
    for (int i = 0; i < m_max; ++i) {
        if (!m_tracked[static_cast<size_t>(i)]) continue;
        Slot& s = m_slots[static_cast<size_t>(i)];
        Alignment& a = *m_align[static_cast<size_t>(i)];
        std::vector<cv::Point2f> points;
        if (a.alignment(frame, points, s.score, s.tracking_count, param.pixel_format) != 0 || points.empty()) {
            m_tracked[static_cast<size_t>(i)] = false;
            m_landmarks[static_cast<size_t>(i)].clear();
            continue;
        }
        std::vector<cv::Point2f> smoothed;
        a.GetCurrentPostition(points, smoothed);
        m_tracked[static_cast<size_t>(i)] = true;
        StoreSlot(i, smoothed);
        s.reported_id = s.id;
        if (kept) kept->push_back(s.box);
    }
}

void CatFace::UpdateMeasures() {
    for (int i = 0; i < m_max; ++i) {
        if (!m_tracked[static_cast<size_t>(i)]) continue;
        Slot& s = m_slots[static_cast<size_t>(i)];
        const std::vector<float>& p = m_landmarks[static_cast<size_t>(i)];
        CatUtils::get_3d_pose(p, s.pose[0], s.pose[1], s.pose[2]);
        s.mouth_open = CatUtils::check_mouth_open(p);
        s.left_eye_open = CatUtils::check_left_eye_open(p);
        s.right_eye_open = CatUtils::check_right_eye_open(p);
    }
}

void CatFace::Tracking(const unsigned char* image, const InputParameter& param) {
    if (!m_ready) return;
    const bool any = animalface::HaveFaceInPreviosFrame(m_tracked);
    ++m_frame;
    m_detect = false;
    if (any) {
        m_detect = m_frame % kDetectInterval == 0;
    } else {
        // Nothing followed: look again every tenth frame, the frames between
        // cost nothing.
        if (m_frame % (kDetectInterval / 3) != 0) return;
        m_detect = true;
    }
    cv::Mat frame;
    if (!CatUtils::GetImage(image, param, frame)) return;
    if (m_work.empty()) m_work.create(param.height, param.width, CV_8UC3);
    const int degrees = static_cast<int>(param.orientation) * 90;

    if (m_detect && !any) {
        CatUtils::ProcessImage(frame, param.pixel_format, degrees, m_work);
        m_boxes.clear();
        m_confidences.clear();
        m_detector.detect(m_work, m_boxes, m_confidences, kShortSide);
        if (m_boxes.empty()) return;
        const int n = std::min(static_cast<int>(m_boxes.size()), m_max);
        for (int k = 0; k < n; ++k) InitSlot(k, m_boxes[static_cast<size_t>(k)], degrees, param);
    } else if (m_detect) {
        CatUtils::ProcessImage(frame, param.pixel_format, degrees, m_work);
        std::vector<cv::Rect_<float>> kept;
        TrackSlots(frame, param, &kept);
        m_boxes.clear();
        m_confidences.clear();
        m_detector.detect(m_work, m_boxes, m_confidences, kShortSide);
        // Without a box the pose and flags keep last frame's values.
        if (m_boxes.empty()) return;
        std::vector<int> matches;
        animalface::ListMaxLikehoodFaces(kept, m_boxes, m_max, matches);
        for (int k = 0; k < static_cast<int>(m_boxes.size()) && k < m_max; ++k) {
            if (std::find(matches.begin(), matches.end(), k) != matches.end()) continue;
            const auto free_slot = std::find(m_tracked.begin(), m_tracked.end(), false);
            if (free_slot == m_tracked.end()) continue;
            InitSlot(static_cast<int>(free_slot - m_tracked.begin()), m_boxes[static_cast<size_t>(k)], degrees, param);
        }
    } else {
        TrackSlots(frame, param, nullptr);
    }
    filter_dup();
    UpdateMeasures();
}

void CatFace::filter_dup() {
    for (int i = 0; i < m_max; ++i) {
        if (!m_tracked[static_cast<size_t>(i)]) continue;
        for (int j = i + 1; j < m_max; ++j) {
            if (!m_tracked[static_cast<size_t>(j)]) continue;
            if (CatUtils::RegionIOU(m_slots[static_cast<size_t>(i)].box, m_slots[static_cast<size_t>(j)].box) > 0.3f)
                m_tracked[static_cast<size_t>(j)] = false;
        }
    }
}

int CatFace::Report(AICatFaceResult& result) const {
    result.face_count = 0;
    if (m_slots.empty() || m_landmarks.empty()) return 0;
    int n = 0;
    for (int i = 0; i < m_max && n < vision::CAT_FACE_MAX_NUM; ++i) {
        const Slot& s = m_slots[static_cast<size_t>(i)];
        const std::vector<float>& p = m_landmarks[static_cast<size_t>(i)];
        if (!m_tracked[static_cast<size_t>(i)] || p.empty() || s.tracking_count < 3) continue;
        AICatFaceInfo& out = result.faces[n++];
        out.rect.left = static_cast<int32_t>(s.box.x);
        out.rect.top = static_cast<int32_t>(s.box.y);
        out.rect.right = static_cast<int32_t>(s.box.x + s.box.width);
        out.rect.bottom = static_cast<int32_t>(s.box.y + s.box.height);
        out.score = s.score;
        for (int k = 0; k < kPoints; ++k) {
            const bool have = p.size() >= static_cast<size_t>(2 * k + 2);
            out.points_array[k].x = have ? p[2 * k] : 0.0f;
            out.points_array[k].y = have ? p[2 * k + 1] : 0.0f;
        }
        out.yaw = s.pose[1];
        out.pitch = s.pose[0];
        out.roll = -s.pose[2];
        out.id = s.reported_id;
        out.action = (s.left_eye_open ? 1 : 0) | (s.right_eye_open ? 2 : 0) | (s.mouth_open ? 4 : 0);
    }
    result.face_count = n;
    return 0;
}

void CatFace::release() {
    m_ready = false;
    m_detector.release();
    for (auto& a : m_align)
        if (a) a->release();
    m_align.clear();
    m_net30.reset();
    m_net360.reset();
    m_slots.clear();
    m_tracked.clear();
    m_landmarks.clear();
}

}  // namespace catface
}  // namespace vorpa
