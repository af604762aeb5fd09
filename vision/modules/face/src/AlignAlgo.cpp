#include "vision/modules/face/src/AlignAlgo.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "vision/imgproc/ZvWarpAffine.h"
#include "vision/modules/face/src/FaceUtils.h"
#include "vision/modules/face/src/HeadPoseEstimate.h"
#include "vision/modules/face/src/PredictorContainer.h"

namespace vorpa {
namespace face2 {
namespace align {

namespace {

constexpr uint64_t kLandmarkBits = 0x97f;
constexpr uint64_t kStillBits = 0x40000 | 0x80000;
constexpr uint64_t kModeBits = 0x300000;

bool Still(uint64_t flags) { return (flags & kStillBits) != 0; }
bool Fast(uint64_t flags) { return (flags & kModeBits) == kModeBits; }

// The most a track's transform may change its scale from one video frame to
// the next.  A real face does not grow or shrink by more between two frames;
// a landmark network whose points miss the anchors does, and would otherwise
// blow the track up (or down) frame by frame until the face is lost.
constexpr float kMaxScaleStep = 1.15f;

// Scale of a 2 x 3 similarity (the square root of its linear part's
// determinant); 0 for a matrix that is not one.
float ScaleOf(const cv::Mat& m) {
    if (m.rows != 2 || m.cols != 3 || m.type() != CV_32F) return 0.0f;
    const float det = m.at<float>(0, 0) * m.at<float>(1, 1) - m.at<float>(0, 1) * m.at<float>(1, 0);
    return std::isfinite(det) ? std::sqrt(std::fabs(det)) : 0.0f;
}

// True when the step from `before` to `after` stays within the bound (or
// there is nothing to compare with).
bool ScaleStepWithin(const cv::Mat& before, const cv::Mat& after) {
    const float a = ScaleOf(before), b = ScaleOf(after);
    if (a <= 0.0f) return true;
    return b > 0.0f && b <= a * kMaxScaleStep && b * kMaxScaleStep >= a;
}

// Columns of the aligned matrix and the refinement points they take.
struct Span {
    int column, point, count;
};
constexpr Span kRefineLayout[] = {{0, 0, 106}, {106, 196, 22}, {128, 218, 22}, {150, 170, 13}, {163, 183, 13},
                                  {176, 106, 64}};

// Copies the small square `box` of crop into a side x side buffer: as it is
// when it already has that size, else resized nearest.
void SquareInto(const cv::Mat& crop, const cv::Rect& box, int side, cv::Mat& out, bool cloneWhenFits) {
    const cv::Rect inside = box & cv::Rect(0, 0, crop.cols, crop.rows);
    if (inside.empty()) {
        out.setTo(0);
        return;
    }
    const cv::Mat part = crop(inside);
    if (inside.width == side && inside.height == side) {
        if (cloneWhenFits)
            part.copyTo(out);
        else
            part.copyTo(out);
    } else {
        cv::resize(part, out, cv::Size(side, side), 0, 0, cv::INTER_NEAREST);
    }
}

}  // namespace

void PreProcessor::init(int w, int h) {
    m_gray = cv::Mat::zeros(h, w, CV_8UC1);
    m_bgr = cv::Mat::zeros(h, w, CV_8UC3);
    m_bgra = cv::Mat::zeros(h, w, CV_8UC4);
    m_warped3 = cv::Mat::zeros(h, w, CV_8UC3);
}

const cv::Mat& PreProcessor::ProcessWarpImage(const cv::Mat& image, int format, ImageTransformNewAlign& transform,
                                              int w, int h) {
    const cv::Size size(w, h);
    switch (image.channels()) {
        case 1:
            if (format == kPixelFormat_GRAY) {
                transform.warpImage(image, m_gray, size);
                cv::cvtColor(m_gray, m_bgr, cv::COLOR_GRAY2BGR);
            }
            break;
        case 3:
            if (format == kPixelFormat_BGR888) {
                transform.warpImage(image, m_bgr, size);
            } else if (format == kPixelFormat_RGB888) {
                transform.warpImage(image, m_warped3, size);
                cv::cvtColor(m_warped3, m_bgr, cv::COLOR_RGB2BGR);
            }
            break;
        case 4:
            if (format == kPixelFormat_RGBA8888 || format == kPixelFormat_BGRA8888) {
                transform.warpImage(image, m_bgra, size);
                cv::cvtColor(m_bgra, m_bgr, format == kPixelFormat_RGBA8888 ? cv::COLOR_RGBA2BGR : cv::COLOR_BGRA2BGR);
            }
            break;
        default:
            break;
    }
    return m_bgr;
}

const cv::Mat& PreProcessor::ProcessDetectionImage(const cv::Mat& image, cv::Rect_<float>& box, int w, int h) {
    if (image.type() != CV_8UC3) return m_bgr;
    cv::Mat source = image.isContinuous() ? image : image.clone();
    if (!Utils::CropObjectRegion(source, box, m_crop, m_memory, BasicCfg::ScaleEnlarge)) return m_bgr;
    cv::resize(m_crop, m_bgr, cv::Size(w, h), 0, 0, cv::INTER_NEAREST);
    return m_bgr;
}

AlignAlgo::AlignAlgo(PredictorContainer* container, int size)
    : m_container(container),
      m_size(size),
      m_anchors(0.5f * size, 0.357142857f * size, 0.5f * size, 0.642857143f * size) {
    for (auto& f : m_avg) f.setAlpha(0.2f);
    m_pre.init(size, size);
    m_eye = cv::Mat::zeros(NetSize::Eye, NetSize::Eye, CV_8UC3);
    m_brow = cv::Mat::zeros(NetSize::EyeBrow, NetSize::EyeBrow, CV_8UC3);
    m_mouth_crop = cv::Mat::zeros(NetSize::Mouth, NetSize::Mouth, CV_8UC3);
    m_iris = cv::Mat::zeros(NetSize::Iris, NetSize::Iris, CV_8UC3);
    m_pout = cv::Mat::zeros(NetSize::Pout, NetSize::Pout, CV_8UC3);
    m_buf4 = cv::Mat::zeros(BasicCfg::NormalSize, BasicCfg::NormalSize, CV_8UC4);
    m_buf3 = cv::Mat::zeros(BasicCfg::NormalSize, BasicCfg::NormalSize, CV_8UC3);
    m_aligned = cv::Mat::zeros(2, BasicCfg::NumLandmarks, CV_32F);
    m_last = cv::Mat::zeros(2, BasicCfg::NumLandmarks, CV_32F);
    m_refined = cv::Mat::zeros(2, 240, CV_32F);
    m_visibility.assign(BasicCfg::NumLandmarks, false);
    m_points68.reserve(68);
    m_work_in.reserve(280);
    m_work_out.reserve(280);
}

bool AlignAlgo::Init() {
    if (m_container == nullptr) return false;
    m_aligned.setTo(0);
    m_last.setTo(0);
    m_visibility.assign(BasicCfg::NumLandmarks, false);
    m_iris_result = cv::Mat::zeros(2, 20, CV_32F);
    m_ones = cv::Mat::ones(3, 20, CV_32F);
    m_inited = true;
    return true;
}

bool AlignAlgo::InitExtra(uint64_t flags) {
    if (!m_inited) return false;
    if (flags & 0x100) {
        if (Fast(flags)) {
            m_fast_mouth = cv::Mat::zeros(224, 224, CV_8UC1);
            m_fast_teeth = cv::Mat::zeros(224, 224, CV_8UC1);
            m_fast_masks = true;
        } else {
            m_mouth = cv::Mat::zeros(256, 256, CV_8UC1);
            m_teeth = cv::Mat::zeros(256, 256, CV_8UC1);
            m_normal_masks = true;
        }
        m_face = cv::Mat::zeros(256, 256, CV_8UC1);
    }
    m_mask_matrix = cv::Mat::zeros(2, 3, CV_32F);
    m_extra_inited = true;
    return true;
}

bool AlignAlgo::Refuse(uint64_t flags) const { return !m_inited || ((flags & 0x100) && !m_extra_inited); }

void AlignAlgo::FirstPoints(const cv::Mat& m, int count, std::vector<cv::Point2f>& out) const {
    out.clear();
    for (int i = 0; i < count && i < m.cols; ++i) out.emplace_back(m.at<float>(0, i), m.at<float>(1, i));
}

void AlignAlgo::ToLandmarkVector(const cv::Mat& m, int count, LandmarkVector& out) const {
    out.clear();
    for (int i = 0; i < count && i < m.cols; ++i) {
        out.push_back(m.at<float>(0, i));
        out.push_back(m.at<float>(1, i));
    }
}

void AlignAlgo::ScaledMean(const std::vector<float>& table, float scale, int points, LandmarkVector& out) const {
    out.clear();
    for (int i = 0; i < 2 * points && i < static_cast<int>(table.size()); ++i) out.push_back(table[i] * scale);
}

void AlignAlgo::convertMatToPoints(const cv::Mat& m, std::vector<cv::Point2f>& points, uint64_t flags) {
    const int n = std::min((flags & 0x900) ? 280 : 106, m.cols);
    for (int i = 0; i < n; ++i) points.emplace_back(m.at<float>(0, i), m.at<float>(1, i));
}

void AlignAlgo::convertPointsToMat(const std::vector<cv::Point2f>& points, cv::Mat& m) {
    const int n = std::min(static_cast<int>(points.size()), m.cols);
    for (int i = 0; i < n; ++i) {
        m.at<float>(0, i) = points[i].x;
        m.at<float>(1, i) = points[i].y;
    }
}

int AlignAlgo::FaceAlignment(const cv::Mat& image, cv::Rect_<float>& box, std::vector<cv::Point2f>& points,
                             std::vector<bool>& visibility, const InputParameter& param) {
    if (Refuse(param.config)) return VORPA_ERR_EMPTY;
    points.clear();
    const cv::Mat& crop = m_pre.ProcessDetectionImage(image, box, m_size, m_size);
    if (crop.rows != m_size || crop.cols != m_size) return -1;
    const float s1 = static_cast<float>(m_size - 1);
    m_image_transform.setCanonicalAnchors(cv::Vec4f(0, 0, s1, s1));
    m_image_transform.computeTransformForResize(
        cv::Vec4f(box.x, box.y, box.x + box.width - 1, box.y + box.height - 1));
    face::ProbOutput prob;
    bool e1 = false, e2 = false, pout = false;
    float pitch = 0, yaw = 0;
    if (!doCnnAlignmentNewPhase2(image, crop, m_aligned, param.config, true, prob, param.pixel_format, false, e1, e2,
                                 pout, pitch, yaw))
        return VORPA_ERR_EMPTY;
    m_image_transform.tranformPoints2OriginalImage(m_aligned, m_tmp);
    m_tmp.copyTo(m_last);
    // Only the base points are known here; the rest of the 280-point form
    // is zero until the tracking pass of the same frame replaces it.
    m_last.colRange(BasicCfg::NumLandmarksInStage1, BasicCfg::NumLandmarks).setTo(0);
    Utils::RotateLandmarks(m_last, BasicCfg::NumLandmarksInStage1, image.cols, image.rows, param.orientation);
    const bool turned = param.orientation == 1 || param.orientation == 3;
    m_last_rows = turned ? image.cols : image.rows;
    m_last_cols = turned ? image.rows : image.cols;

    m_image_transform.setCanonicalAnchors(m_anchors);
    float a[4];
    Utils::GetTransformLandmarks(m_last, a);
    const cv::Vec4f anchors(a[0], a[1], a[2], a[3]);
    m_image_transform.computeTransformForRotation(anchors);
    m_image_transform.setLastAnchors(anchors);

    convertMatToPoints(m_last, points, param.config);
    visibility = m_visibility;
    FirstPoints(m_last, 106, m_work_in);
    m_avg[4].init(m_work_in, 0, 106, m_last_rows, m_last_cols, 3, 106);
    m_just_detected = true;
    return 0;
}

bool AlignAlgo::ClassifyEyesAndMouth(const cv::Mat& crop, uint64_t flags, bool& eye1, bool& eye2, bool& pout) {
    eye1 = eye2 = pout = false;
    const float* x = m_aligned.ptr<float>(0);
    const float* y = m_aligned.ptr<float>(1);
    if (flags & 0x2) {
        const int side = m_size == 120 ? 30 : 40;
        const int corners[2][2] = {{52, 55}, {58, 61}};
        for (int e = 0; e < 2; ++e) {
            const cv::Point2f c((x[corners[e][0]] + x[corners[e][1]]) / 2, (y[corners[e][0]] + y[corners[e][1]]) / 2);
            const cv::Rect box = Utils::GetBoxFromCenter(c, side, crop.cols, crop.rows);
            SquareInto(crop, box, NetSize::Eye, m_eye, false);
            (e == 0 ? eye1 : eye2) = m_container->EyeClosedPredict(m_eye);
        }
    }
    if (flags & 0x40) {
        const int side = static_cast<int>(static_cast<float>(m_size * 0.00625) * 56);
        const cv::Point2f c((x[84] + x[90]) / 2, (y[84] + y[90]) / 2);
        const cv::Rect box = Utils::GetBoxFromCenter(c, side, crop.cols, crop.rows);
        SquareInto(crop, box, NetSize::Pout, m_pout, true);
        pout = m_container->PoutPredict(m_pout);
    }
    return true;
}

bool AlignAlgo::doCnnAlignmentNewPhase2(const cv::Mat& image, const cv::Mat& crop, cv::Mat& landmarks, uint64_t flags,
                                        bool detect, face::ProbOutput& prob, int pixelFormat, bool partFace,
                                        bool& eye1Closed, bool& eye2Closed, bool& pout, float& pitch, float& yaw) {
    if ((flags & kLandmarkBits) == 0) return false;
    m_want_mouth = (flags & 0x100) && (flags & 0x200);
    m_want_face = (flags & 0x100) && (flags & 0x400);
    cv::Mat predicted;
    if (detect) {
        if (!m_container->BasePredictDet(crop, predicted, prob, pitch, yaw)) return false;
        predicted.copyTo(landmarks);
        m_image_transform.tranformPoints2OriginalImage(landmarks, m_tmp2);
        FirstPoints(m_tmp2, 106, m_work_in);
        m_avg[3].init(m_work_in, 0, 106, image.rows, image.cols, 3, 106);
        return true;
    }
    if (partFace) {
        if (!m_container->BasePredictPartface(crop, predicted, prob, pitch, yaw)) return false;
        predicted.copyTo(landmarks);
    } else {
        if (!m_container->BasePredict(crop, predicted, prob, pitch, yaw)) return false;
        predicted.copyTo(landmarks);
        const std::vector<float>& mean = m_container->landmarks().Base120MeanFace;
        const int n = std::min<int>(106, static_cast<int>(mean.size() / 2));
        for (int i = 0; i < n; ++i) {
            landmarks.at<float>(0, i) += 0.46875f * mean[2 * i];
            landmarks.at<float>(1, i) += 0.46875f * mean[2 * i + 1];
        }
    }
    ClassifyEyesAndMouth(crop, flags, eye1Closed, eye2Closed, pout);
    if (m_size == 160 && (flags & 0x900)) {
        if (flags & 0x100) PredictExtraInfo(image, pixelFormat, Fast(flags), m_track, landmarks, flags);
        if (flags & 0x800) PredictIris(image, pixelFormat, m_track, landmarks);
    }
    return true;
}

bool AlignAlgo::ScaleToImage(const cv::Mat& image) {
    bool rescaled = false;
    if (m_last_rows > 0 && m_last_cols > 0 && (m_last_rows != image.rows || m_last_cols != image.cols)) {
        const float sx = static_cast<float>(image.cols) / m_last_cols;
        const float sy = static_cast<float>(image.rows) / m_last_rows;
        m_last.row(0) *= sx;
        m_last.row(1) *= sy;
        rescaled = true;
    }
    m_last_rows = image.rows;
    m_last_cols = image.cols;
    return rescaled;
}

int AlignAlgo::FaceAlignment(const cv::Mat& image, std::vector<cv::Point2f>& points, std::vector<bool>& visibility,
                             bool partFace, const InputParameter& param, face::AlignmentOutput& out) {
    const uint64_t flags = param.config;
    if (Refuse(flags)) return VORPA_ERR_EMPTY;
    const bool rescaled = ScaleToImage(image);
    const bool still = Still(flags);
    if (!still) {
        FirstPoints(m_last, 106, m_work_in);
        m_avg[4].GetCurrentPostition(m_work_in, m_work_out);
        convertPointsToMat(m_work_out, m_last);
    }
    // Frames since the track's transform changed kind: the detection's
    // anchor transform is taken over, then refitted to the tracking network's
    // points (base or part-face), which may change the scale once.
    if (m_just_detected) {
        m_fits_of_kind = 0;
    } else if (partFace != m_last_part_face) {
        m_fits_of_kind = 1;
    } else if (m_fits_of_kind < 2) {
        ++m_fits_of_kind;
    }
    m_last_part_face = partFace;
    if (m_just_detected) {
        m_just_detected = false;
        m_track.setTransform(m_image_transform.forward(), m_image_transform.inverse());
    } else if (partFace) {
        m_image_transform.setCanonicalAnchors(m_anchors);
        float a[4];
        Utils::GetTransformLandmarks(m_last, a);
        const cv::Vec4f anchors(a[0], a[1], a[2], a[3]);
        if (still || m_image_transform.checkNeedTransform(anchors)) m_image_transform.computeTransformForRotation(anchors);
        m_image_transform.setLastAnchors(anchors);
        m_track.setTransform(m_image_transform.forward(), m_image_transform.inverse());
    } else {
        ToLandmarkVector(m_last, 106, m_lv);
        if (still || m_track.checkNeedTransform(m_lv, 55, 58, 84, 90, 0.1f)) {
            ScaledMean(m_container->landmarks().Base120MeanFace, 0.46875f, 106, m_mean_lv);
            m_track.setMeanFace(m_mean_lv);
            m_track.computeTransform(m_lv);
        }
    }
    points.clear();
    // Between two video frames of one size the track's scale moves within
    // the bound; beyond it the face goes back to detection.  A new detection
    // and the first fit after it (or after a change between the base and the
    // part-face network), a still image or a new frame size have no previous
    // scale to hold to.
    if (m_fits_of_kind >= 2 && !still && !rescaled && !ScaleStepWithin(m_track_forward, m_track.forward())) {
        VorpaLog("AlignAlgo: track scale changed by more than %.2f in one frame; the face is detected again\n",
                 static_cast<double>(kMaxScaleStep));
        m_track_forward.release();
        m_track_inverse.release();
        return -1;
    }
    m_track.forward().copyTo(m_track_forward);
    m_track.inverse().copyTo(m_track_inverse);

    const cv::Mat& crop = m_pre.ProcessWarpImage(image, param.pixel_format, m_track, m_size, m_size);
    if (crop.rows != m_size || crop.cols != m_size) return -1;
    face::ProbOutput prob;
    bool e1 = false, e2 = false, pout = false;
    float pitch = 0, yaw = 0;
    if (!doCnnAlignmentNewPhase2(image, crop, m_aligned, flags, false, prob, param.pixel_format, partFace, e1, e2,
                                 pout, pitch, yaw))
        return -1;
    out.prob = prob;
    calFrontal3dPose(m_aligned, param, crop.rows, crop.cols, e1, e2, pout, pitch, yaw, out);
    m_track.tranformPoints2OriginalImage(m_aligned, m_tmp);
    m_tmp.copyTo(m_last);
    if (m_size == 120 && (flags & 0x900)) {
        FirstPoints(m_last, 280, m_work_in);
        FaceAlignmentStage2(image, m_work_in, param, points);
    } else {
        convertMatToPoints(m_last, points, m_size == 160 ? flags : 0);
    }
    get_mask_output(out.masks);
    visibility = m_visibility;
    m_last_flags = flags;
    return 0;
}

int AlignAlgo::FaceAlignmentStage2(const cv::Mat& image, const std::vector<cv::Point2f>& points,
                                   const InputParameter& param, std::vector<cv::Point2f>& out) {
    const uint64_t flags = param.config;
    const Landmark& tables = m_container->landmarks();
    m_first_points.create(2, 106, CV_32F);
    cv::Mat& first = m_first_points;
    for (int i = 0; i < 106 && i < static_cast<int>(points.size()); ++i) {
        first.at<float>(0, i) = points[i].x;
        first.at<float>(1, i) = points[i].y;
    }
    ToLandmarkVector(first, 106, m_lv);
    ScaledMean(tables.PartFaceMeanFace, 0.625f, 106, m_mean_lv);
    m_stage2.setMeanFace(m_mean_lv);
    m_stage2.computeTransform(m_lv);
    m_stage2.tranformPoints2WarpedImage(first, m_tmp106);
    if (m_tmp106.cols == 106) m_tmp106.copyTo(m_aligned.colRange(0, 106));
    if (flags & 0x100) PredictExtraInfo(image, param.pixel_format, Fast(flags) && !m_want_face, m_stage2, m_aligned, flags);
    if (flags & 0x800) PredictIris(image, param.pixel_format, m_stage2, m_aligned);
    m_stage2.tranformPoints2OriginalImage(m_aligned, m_tmp);
    m_tmp.copyTo(m_last);

    // The refit against the refinement mean face and its correction table.
    ToLandmarkVector(m_last, 106, m_lv);
    ScaledMean(tables.ExtraInfoMeanFace, 1.0f, 106, m_mean_lv);
    m_refit.setMeanFace(m_mean_lv);
    m_refit.computeTransform(m_lv);
    m_refit.tranformPoints2WarpedImage(m_last, m_tmp);
    const std::vector<float>& map = tables.ExtraInfoMapping2;
    if (map.size() >= 480 && m_tmp.cols == 280) {
        const int spans[4][3] = {{0, 0, 106}, {106, 196, 44}, {150, 170, 26}, {176, 106, 64}};
        for (const auto& s : spans)
            for (int k = 0; k < s[2]; ++k) {
                m_tmp.at<float>(0, s[0] + k) -= map[2 * (s[1] + k)];
                m_tmp.at<float>(1, s[0] + k) -= map[2 * (s[1] + k) + 1];
            }
    }
    m_refit.tranformPoints2OriginalImage(m_tmp, m_tmp2);
    out.clear();
    convertMatToPoints(m_tmp2, out, 0x900);
    return 0;
}

void AlignAlgo::calFrontal3dPose(const cv::Mat& landmarks, const InputParameter& param, int, int, bool& eye1Closed,
                                 bool& eye2Closed, bool& pout, float pitch, float yaw, face::AlignmentOutput& out) {
    FirstPoints(landmarks, 106, m_work_in);
    face::HeadPoseEstimate::projectFrom3dMean_pnp(m_work_in, m_points68, 0, 0);
    out.yaw = -yaw;
    out.pitch = -pitch;
    out.roll = -1;
    m_move.MoveDetect(m_points68, cv::Vec3d(out.pitch, out.yaw, 0), eye1Closed, eye2Closed, pout, out.actions,
                      param.orientation);
}

void AlignAlgo::get_mask_output(face::MaskEntry masks[3]) {
    float* matrix = m_mask_matrix.empty() ? nullptr : m_mask_matrix.ptr<float>();
    masks[0] = masks[1] = masks[2] = face::MaskEntry();
    if (m_want_mouth && !m_masks.mouth.empty() && !m_masks.teeth.empty()) {
        masks[0] = {m_masks.mouth.data, m_masks.mouth.rows, matrix};
        masks[1] = {m_masks.teeth.data, m_masks.teeth.rows, matrix};
    }
    // A face mask the network could not make (fast mode) is not handed out.
    if (m_want_face && m_face_written) masks[2] = {m_masks.face.data, m_masks.face.rows, matrix};
}

int AlignAlgo::PredictExtraInfo(const cv::Mat& image, int pixelFormat, bool fast, ImageTransformNewAlign& transform,
                                cv::Mat& landmarks, uint64_t flags) {
    const Landmark& tables = m_container->landmarks();
    transform.tranformPoints2OriginalImage(landmarks, m_tmp);
    const bool steady = (flags & (0x1000 | kStillBits)) != 0;
    if (!steady && m_tmp.cols >= 106) {
        FirstPoints(m_tmp, 106, m_work_in);
        m_avg[3].GetCurrentPostitionNew(m_work_in, m_lv);
        for (int i = 0; i < 106 && 2 * i + 1 < static_cast<int>(m_lv.size()); ++i) {
            m_tmp.at<float>(0, i) = m_lv[2 * i];
            m_tmp.at<float>(1, i) = m_lv[2 * i + 1];
        }
    }
    ToLandmarkVector(m_tmp, 106, m_lv);
    ScaledMean(tables.ExtraInfoMeanFace, fast ? 0.875f : 1.0f, 106, m_mean_lv);
    if (steady || flags != m_last_flags || !m_refine.computed() ||
        m_refine.checkNeedTransform(m_lv, 55, 58, 84, 90, 0.01f)) {
        m_refine.setMeanFace(m_mean_lv);
        m_refine.computeTransform(m_lv);
    }
    int n;
    if (fast) {
        m_masks.mouth = m_fast_mouth;
        m_masks.teeth = m_fast_teeth;
        n = 224;
    } else {
        if (m_mouth.empty()) m_mouth = cv::Mat::zeros(256, 256, CV_8UC1);
        if (m_teeth.empty()) m_teeth = cv::Mat::zeros(256, 256, CV_8UC1);
        m_normal_masks = true;
        m_masks.mouth = m_mouth;
        m_masks.teeth = m_teeth;
        n = 256;
    }
    m_masks.face = m_face;
    m_refine.warpImage(image, m_refine_crop, cv::Size(n, n));
    if (ImgProc::ConvertToBGR(m_refine_crop, pixelFormat, m_refine_bgr) != 0 || m_refine_bgr.empty())
        m_refine_bgr = cv::Mat::zeros(n, n, CV_8UC3);
    std::fill(m_refined.ptr<float>(), m_refined.ptr<float>() + m_refined.total(), 0.0f);
    m_face_written = false;
    if (m_container->ExtraInfoPredict(m_refine_bgr, m_refined, m_masks, fast, m_want_mouth, m_want_face))
        m_face_written = m_want_face;
    const float scale = n / 256.0f;
    const int mean_points = std::min<int>(240, static_cast<int>(tables.ExtraInfoMeanFace.size() / 2));
    for (int i = 0; i < mean_points; ++i) {
        m_refined.at<float>(0, i) += scale * tables.ExtraInfoMeanFace[2 * i];
        m_refined.at<float>(1, i) += scale * tables.ExtraInfoMeanFace[2 * i + 1];
    }
    if (m_want_mouth && !m_masks.mouth.empty()) m_mouth_smoother.Smooth_by_flow(m_masks.mouth, m_masks.teeth, m_refined, m_refine_bgr);
    if (m_want_face && m_face_written) m_face_smoother.Smooth(m_masks.face, m_refined, m_refine_bgr, m_face_smooth_off);
    if (m_want_mouth || m_want_face) m_refine.forward().copyTo(m_mask_matrix);

    m_refine.tranformPoints2OriginalImage(m_refined, m_tmp240);
    transform.tranformPoints2WarpedImage(m_tmp240, m_tmp240b);
    if (m_tmp240b.cols == 240)
        for (const Span& span : kRefineLayout)
            m_tmp240b.colRange(span.point, span.point + span.count)
                .copyTo(landmarks.colRange(span.column, span.column + span.count));
    return 0;
}

int AlignAlgo::PredictIris(const cv::Mat& image, int pixelFormat, ImageTransformNewAlign& transform,
                           cv::Mat& landmarks) {
    const auto P = [&](int i) { return cv::Point2f(landmarks.at<float>(0, i), landmarks.at<float>(1, i)); };
    const cv::Mat first = PredictIrisSingle(image, pixelFormat, P(52), P(55), transform, false);
    const cv::Mat second = PredictIrisSingle(image, pixelFormat, P(58), P(61), transform, true);
    for (int i = 0; i < 20; ++i) {
        landmarks.at<float>(0, 240 + i) = first.at<float>(0, i);
        landmarks.at<float>(1, 240 + i) = first.at<float>(1, i);
        const int column = i < 2 ? 260 + i : 260 + (21 - i);
        landmarks.at<float>(0, column) = second.at<float>(0, i);
        landmarks.at<float>(1, column) = second.at<float>(1, i);
    }
    // An iris point is visible when the eye contour crosses its horizontal
    // line on both sides of it.
    for (int eye = 0; eye < 2; ++eye) {
        const int contour = eye == 0 ? 106 : 128;
        for (int k = 0; k < 20; ++k) {
            const int column = 240 + 20 * eye + k;
            const cv::Point2f p = P(column);
            bool left = false, right = false;
            for (int e = 0; e < 22 && !(left && right); ++e) {
                const cv::Point2f a = P(contour + e), b = P(contour + (e + 1) % 22);
                if ((a.y - p.y) * (b.y - p.y) >= 0) continue;
                const float x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
                (x <= p.x ? left : right) = true;
            }
            m_visibility[column] = left && right;
        }
    }
    return 0;
}

cv::Mat AlignAlgo::PredictIrisSingle(const cv::Mat& image, int pixelFormat, const cv::Point2f& corner1,
                                     const cv::Point2f& corner2, ImageTransformNewAlign& transform, bool mirror) {
    const float m = static_cast<float>(static_cast<int>(0.15 * BasicCfg::NormalSize));  // 24
    const float N = static_cast<float>(NetSize::Iris);
    const cv::Point2f c = (corner1 + corner2) * 0.5f;
    const float T0[6] = {1, 0, m / 2 - c.x, 0, 1, m / 2 - c.y};
    const cv::Point2f from[2] = {corner1, corner2}, to[2] = {cv::Point2f(0, 100), cv::Point2f(100, 100)};
    float S[6];
    SolveAffine(from, to, 2, S);
    const float det = S[0] * S[4] - S[1] * S[3];
    // Coinciding corners leave the least-squares system without a unique
    // answer: test them directly rather than trusting a tiny determinant.
    if (corner1 != corner2 && det > 0.0f && std::isfinite(det)) {
        const float root = std::sqrt(det);
        for (int i : {0, 1, 3, 4}) S[i] /= root;
    } else {
        // Coinciding corners give no direction: the crop stays unrotated.
        const float identity[6] = {1, 0, 0, 0, 1, 0};
        std::copy(identity, identity + 6, S);
    }
    const float px = m / 2, py = m / 2;
    S[2] = px - (S[0] * px + S[1] * py);
    S[5] = py - (S[3] * px + S[4] * py);
    float T[6];
    MergeAffine(S, T0, T);
    for (float& v : T) v *= N / m;  // 2: exact
    if (mirror) {
        T[0] = -T[0];
        T[1] = -T[1];
        T[2] = N - 1 - T[2];
    }
    float outer[6], F[6];
    const cv::Mat& forward = transform.forward();
    for (int i = 0; i < 6; ++i)
        outer[i] = forward.depth() == CV_64F ? static_cast<float>(forward.at<double>(i / 3, i % 3))
                                             : forward.at<float>(i / 3, i % 3);
    MergeAffine(T, outer, F);
    cv::warpAffine(image, m_iris_crop, cv::Mat(2, 3, CV_32F, F), cv::Size(NetSize::Iris, NetSize::Iris),
                   cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    if (ImgProc::ConvertToBGR(m_iris_crop, pixelFormat, m_iris_bgr) != 0 || m_iris_bgr.empty())
        m_iris_bgr = cv::Mat::zeros(NetSize::Iris, NetSize::Iris, CV_8UC3);
    if (!m_container->IrisPredict(m_iris_bgr, m_iris_points)) {
        m_iris_points.create(2, 20, CV_32F);
        m_iris_points.setTo(cv::Scalar::all(0));
    }
    float inverse[6];
    cv::Mat inverse_view(2, 3, CV_32F, inverse);
    cv::invertAffineTransform(cv::Mat(2, 3, CV_32F, T), inverse_view);
    // Each eye has its result buffer; one that a caller still holds is left
    // to it and replaced.
    cv::Mat& result = m_iris_eye[mirror ? 1 : 0];
    if (result.empty() || result.u == nullptr || result.u->refcount != 1) result = cv::Mat(2, 20, CV_32F);
    for (int i = 0; i < 20; ++i) {
        const float x = m_iris_points.at<float>(0, i), y = m_iris_points.at<float>(1, i);
        result.at<float>(0, i) = inverse[0] * x + inverse[1] * y + inverse[2];
        result.at<float>(1, i) = inverse[3] * x + inverse[4] * y + inverse[5];
    }
    return result;
}

bool AlignAlgo::SolveAffine(const cv::Point2f* from, const cv::Point2f* to, int n, float out[6]) {
    // Small systems live on the stack; the solver's own work space does too.
    constexpr int kStackPoints = 8;
    float a_stack[2 * kStackPoints * 4], b_stack[2 * kStackPoints];
    std::vector<float> a_heap, b_heap;
    float* a = a_stack;
    float* b = b_stack;
    if (n > kStackPoints) {
        a_heap.resize(static_cast<size_t>(8) * n);
        b_heap.resize(static_cast<size_t>(2) * n);
        a = a_heap.data();
        b = b_heap.data();
    }
    for (int i = 0; i < n; ++i) {
        const float rows[2][5] = {{from[i].x, from[i].y, 1, 0, to[i].x}, {from[i].y, -from[i].x, 0, 1, to[i].y}};
        for (int r = 0; r < 2; ++r) {
            for (int k = 0; k < 4; ++k) a[(2 * i + r) * 4 + k] = rows[r][k];
            b[2 * i + r] = rows[r][4];
        }
    }
    float x[4];
    cv::Mat solution(4, 1, CV_32F, x);
    if (n == 0 || !cv::solve(cv::Mat(2 * n, 4, CV_32F, a), cv::Mat(2 * n, 1, CV_32F, b), solution, cv::DECOMP_SVD)) {
        std::fill(out, out + 6, 0.0f);
        return false;
    }
    const float values[6] = {x[0], x[1], x[2], -x[1], x[0], x[3]};
    std::copy(values, values + 6, out);
    return true;
}

void AlignAlgo::MergeAffine(const float A[6], const float B[6], float out[6]) {
    for (int r = 0; r < 2; ++r) {
        const float* a = A + 3 * r;
        for (int k = 0; k < 2; ++k) out[3 * r + k] = a[0] * B[k] + a[1] * B[3 + k];
        out[3 * r + 2] = a[0] * B[2] + a[1] * B[5] + a[2];
    }
}

cv::Mat AlignAlgo::SolveAffineMat(const std::vector<cv::Point2f>& from, const std::vector<cv::Point2f>& to) {
    const int n = static_cast<int>(std::min(from.size(), to.size()));
    cv::Mat out(2, 3, CV_32F);
    SolveAffine(from.data(), to.data(), n, out.ptr<float>());
    return out;
}

cv::Mat AlignAlgo::MergeAffineMats(const cv::Mat& outer, const cv::Mat& inner) {
    cv::Mat A, B;
    outer.convertTo(A, CV_32F);
    inner.convertTo(B, CV_32F);
    float a[6], b[6];
    for (int i = 0; i < 6; ++i) {
        a[i] = A.at<float>(i / 3, i % 3);
        b[i] = B.at<float>(i / 3, i % 3);
    }
    cv::Mat out(2, 3, CV_32F);
    MergeAffine(a, b, out.ptr<float>());
    return out;
}

}  // namespace align
}  // namespace face2
}  // namespace vorpa
