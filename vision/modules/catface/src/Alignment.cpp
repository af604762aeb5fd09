#include "vision/modules/catface/src/Alignment.h"

#include <opencv2/imgproc.hpp>

#include "inference/core/Thrustor.h"
#include "vision/core/ImageConvert.h"
#include "vision/core/VisionTypes.h"
#include "vision/modules/internal/AnimalFaceUtils.h"

namespace vorpa {
namespace catface {

const char* const AlignmentConfig::net_out_name[2] = {"prob", "fc6_landmark_part"};

namespace {

constexpr int kSide = AlignmentConfig::input_size_360;
constexpr int kPoints = AlignmentConfig::num_landmarks;
// The crop's canonical anchors of a face: the brow-line midpoint and the
// mouth centre.
const cv::Vec4f kFaceAnchors(0.5f * kSide, 0.2857143f * kSide, 0.5f * kSide, 0.75f * kSide);

}  // namespace

bool Alignment::init(brevalto::Thrustor* net30, brevalto::Thrustor* net360) {
    m_net30 = net30;
    m_net360 = net360;
    m_raw = cv::Mat::zeros(2, kPoints, CV_32F);
    m_frame = cv::Mat::zeros(2, kPoints, CV_32F);
    return true;
}

bool Alignment::doCnnPredict(const cv::Mat& input, cv::Mat& landmarks, bool use360) {
    brevalto::Thrustor* net = use360 ? m_net360 : m_net30;
    if (!net) return false;
    const int bits = use360 ? 8 : m_bits30;
    if (!animalface::WriteInput(net->Extract("data"), input, bits)) return false;
    if (net->Inference() != 0) return false;
    std::vector<float> prob;
    if (!animalface::ReadValues(net->Extract("prob"), 2, prob)) return false;
    m_score = prob[0];
    if (prob[0] < prob[1]) return false;
    const brevalto::LayerOutput offsets = net->Extract("fc6_landmark_part");
    if (animalface::ElementCount(offsets) / 2 < kPoints) return false;
    std::vector<float> v;
    if (!animalface::ReadValues(offsets, 2 * kPoints, v)) return false;
    landmarks.create(2, kPoints, CV_32F);
    const float* mean = AlignmentConfig::mean_landmarks_locations;
    for (int i = 0; i < kPoints; ++i) {
        landmarks.at<float>(0, i) = v[2 * i] + mean[2 * i] * kSide;
        landmarks.at<float>(1, i) = v[2 * i + 1] + mean[2 * i + 1] * kSide;
    }
    return true;
}

void Alignment::MapToFrame() { m_transform.tranformPoints2OriginalImage(m_raw, m_frame); }

int Alignment::alignment(const cv::Mat& image, const cv::Rect_<float>& box, std::vector<cv::Point2f>& points,
                         float& score, int& tracking_count, int orientation_degrees) {
    points.clear();
    if (!(box.width * box.height > 0.0f)) return -1;
    // A box one pixel wide or high is no face.
    if (box.width == 1.0f || box.height == 1.0f) return -1;
    // The network sees the 1.4x crop around the box (clipped to the frame),
    // so its corners are what the transform maps onto the input's; a crop
    // one pixel wide or high has no scale to map it with.
    const cv::Rect region = CropImageRect(image, box, 1.4f);
    if (region.width < 2 || region.height < 2) return -1;
    const cv::Vec4f corners(static_cast<float>(region.x), static_cast<float>(region.y),
                            static_cast<float>(region.x + region.width - 1),
                            static_cast<float>(region.y + region.height - 1));
    image(region).copyTo(m_crop);
    cv::resize(m_crop, m_input, cv::Size(kSide, kSide), 0, 0, cv::INTER_NEAREST);
    m_transform.setCanonicalAnchors(cv::Vec4f(0, 0, kSide - 1, kSide - 1));
    m_transform.computeTransformForResize(corners);
    if (!doCnnPredict(m_input, m_raw, true)) {
        m_count = 0;
        tracking_count = 0;
        return -1;
    }
    score = m_score;
    m_count = 1;
    tracking_count = m_count;
    MapToFrame();
    animalface::UndoQuarterTurn(m_frame, orientation_degrees / 90, image.cols, image.rows);
    m_transform.setCanonicalAnchors(kFaceAnchors);
    animalface::getTransformLandmarks(m_frame, m_anchors);
    m_transform.computeTransformForRotation(m_anchors);
    m_transform.setLastAnchors(m_anchors);
    MatToPoints(m_frame, points);
    return 0;
}

int Alignment::alignment(const cv::Mat& image, std::vector<cv::Point2f>& points, float& score, int& tracking_count,
                         unsigned format) {
    points.clear();
    if (image.empty()) return -1;
    m_transform.warpImage(image, m_crop, cv::Size(kSide, kSide));
    if (m_crop.channels() == 4) {
        cv::cvtColor(m_crop, m_input, cv::COLOR_RGBA2BGR);
    } else if (m_crop.channels() == 3) {
        if (format == kPixelFormat_RGB888)
            cv::cvtColor(m_crop, m_input, cv::COLOR_RGB2BGR);
        else
            m_crop.copyTo(m_input);
    }
    const cv::Mat forward = m_transform.forward().clone();
    const cv::Mat inverse = m_transform.inverse().clone();
    if (!doCnnPredict(m_input, m_raw, false)) {
        m_count = 0;
        tracking_count = 0;
        return -1;
    }
    score = m_score;
    m_count = m_count > 9999 ? 10 : m_count + 1;
    tracking_count = m_count;
    MapToFrame();
    m_transform.setCanonicalAnchors(kFaceAnchors);
    animalface::getTransformLandmarks(m_frame, m_anchors);
    if (m_transform.checkNeedTransform(m_anchors)) {
        m_transform.computeTransformForRotation(m_anchors);
        m_transform.setLastAnchors(m_anchors);
    } else {
        m_transform.setForward(forward);
        m_transform.setInverse(inverse);
    }
    MatToPoints(m_frame, points);
    return 0;
}

void Alignment::MatToPoints(const cv::Mat& landmarks, std::vector<cv::Point2f>& points) {
    animalface::MatToPoints(landmarks, points);
}

}  // namespace catface
}  // namespace vorpa
