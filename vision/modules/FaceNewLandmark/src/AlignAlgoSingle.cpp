#include "vision/modules/FaceNewLandmark/src/AlignAlgoSingle.h"

#include "vision/core/VisionCommon.h"
#include "vision/modules/FaceNewLandmark/src/PartPredictor.h"
#include "vision/modules/face/src/FaceImage.h"

namespace vorpa {
namespace module {
namespace FaceNewLandmark {

namespace {
constexpr int kCrop = 120;
constexpr int kPoints = FACE_NEW_LANDMARK_POINTS;
constexpr int kOutline = FACE_NEW_LANDMARK_OUTLINE_POINTS;
}  // namespace

AlignAlgoSingle::AlignAlgoSingle(std::shared_ptr<PartPredictor> predictor, int strength)
    : m_predictor(std::move(predictor)), m_strength(strength) {}

AlignAlgoSingle::~AlignAlgoSingle() = default;

void AlignAlgoSingle::Init() {
    m_outline_crop = cv::Mat::zeros(2, kPoints, CV_32F);
    m_outline_frame = cv::Mat::zeros(2, kPoints, CV_32F);
    m_points.clear();
    m_smoothed.clear();
}

int AlignAlgoSingle::DoPredict(const cv::Mat& frame, const FaceBaseInfo_St& face, int pixelFormat) {
    std::vector<float> landmarks(212);
    for (int i = 0; i < 106; ++i) {
        landmarks[2 * i] = face.points[i].x;
        landmarks[2 * i + 1] = face.points[i].y;
    }
    m_align.setMeanFace(OutlineMeanFace());
    // Landmarks without spread allow no transform; the slot keeps its points.
    if (!m_align.computeTransform(landmarks)) return VORPA_ERR_INVALID_ARG;
    m_align.warpImage(frame, m_crop, cv::Size(kCrop, kCrop));
    if (face2::ImgProc::ConvertToBGR(m_crop, pixelFormat, m_bgr_crop) != 0) return VORPA_ERR_PIXEL_FORMAT;
    if (!m_bgr_crop.isContinuous()) m_bgr_crop = m_bgr_crop.clone();
    if (const int rc = m_predictor->Predict(m_bgr_crop)) return rc;
    cv::Mat offsets;
    if (const int rc = m_predictor->GetLandmark(offsets)) return rc;
    const std::vector<float>& mean = MeanOutline();
    for (int k = 0; k < kOutline; ++k) {
        m_outline_crop.at<float>(0, k) = mean[2 * k] + offsets.at<float>(0, k);
        m_outline_crop.at<float>(1, k) = mean[2 * k + 1] + offsets.at<float>(1, k);
    }
    m_align.tranformPoints2OriginalImage(m_outline_crop, m_outline_frame);
    m_points.resize(kPoints);
    for (int k = 0; k < kPoints; ++k) {
        if (k >= kOutline) {
            for (cv::Mat* m : {&m_outline_crop, &m_outline_frame}) {
                m->at<float>(0, k) = -1.0f;
                m->at<float>(1, k) = -1.0f;
            }
        }
        m_points[k] = cv::Point2f(m_outline_frame.at<float>(0, k), m_outline_frame.at<float>(1, k));
    }
    return 0;
}

void AlignAlgoSingle::SmoothResult(int rows, int cols) {
    // The tracker may still hold an earlier face of this slot: a face whose
    // first frames gave no points starts it afresh as a new one would.
    if (m_is_new || m_restart || m_smoothed.size() != m_points.size()) {
        m_tracker.init(m_points, 0, kPoints, rows, cols, m_strength, kPoints);
        m_smoothed = m_points;
        m_restart = false;
        return;
    }
    std::vector<cv::Point2f> out;
    m_tracker.GetCurrentPostition(m_points, out);
    m_tracker.motionless_smooth(m_points, out, 0, kPoints, 1);
    m_smoothed = out.size() == m_points.size() ? out : m_points;
    // The fixed trailing points stay fixed whatever the filter does.
    for (int k = kOutline; k < kPoints; ++k) m_smoothed[k] = cv::Point2f(-1.0f, -1.0f);
}

void AlignAlgoSingle::FillUnknown() {
    m_points.assign(kPoints, cv::Point2f(-1.0f, -1.0f));
    m_smoothed = m_points;
    m_restart = true;
}

}  // namespace FaceNewLandmark
}  // namespace module
}  // namespace vorpa
