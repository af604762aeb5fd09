#include "vision/modules/petface/src/Alignment.h"

#include <opencv2/imgproc.hpp>

#include "inference/core/Thrustor.h"
#include "vision/core/ImageConvert.h"
#include "vision/modules/internal/AnimalFaceUtils.h"

namespace vorpa {
namespace petface {

const char* const AlignmentConfig::net_out_name[2] = {"prob", "fc6_landmark_part"};

namespace {

constexpr int kSide = 160;
constexpr int kColumns = AlignmentConfig::num_landmarks;
constexpr int kCatPoints = animalface::kCatMeanValues / 2;
constexpr int kDogPoints = animalface::kDogMeanValues / 2;
const cv::Vec4f kFaceAnchors(0.5f * kSide, 0.2857143f * kSide, 0.5f * kSide, 0.75f * kSide);

// A kind's mean shape in crop pixels, the target of the refit.
std::vector<float> Scaled(const float* mean, int values) {
    std::vector<float> out(mean, mean + values);
    for (float& v : out) v *= kSide;
    return out;
}

}  // namespace

void getTransformLandmarksCat(const cv::Mat& landmarks, cv::Vec4f& anchors) {
    animalface::getTransformLandmarks(landmarks, anchors);
}

bool Alignment::init(brevalto::Thrustor* pet, brevalto::Thrustor* cat, brevalto::Thrustor* dog) {
    m_pet = pet;
    m_cat = cat;
    m_dog = dog;
    return true;
}

bool Alignment::Decode(brevalto::Thrustor* net, cv::Mat& landmarks, const float* mean, int mean_points) {
    const brevalto::LayerOutput offsets = net->Extract("fc6_landmark_part");
    const int64_t n = animalface::ElementCount(offsets) / 2;
    if (n < mean_points) return false;
    const int used = static_cast<int>(std::min<int64_t>(n, kColumns));
    std::vector<float> v;
    if (!animalface::ReadValues(offsets, 2 * used, v)) return false;
    landmarks.create(2, kColumns, CV_32F);
    // Columns past the kind's mean shape carry no meaning; they get the raw
    // value (or 0 when the network has none).
    for (int i = 0; i < kColumns; ++i) {
        const float mx = i < mean_points ? mean[2 * i] * kSide : 0.0f;
        const float my = i < mean_points ? mean[2 * i + 1] * kSide : 0.0f;
        landmarks.at<float>(0, i) = (i < used ? v[2 * i] : 0.0f) + mx;
        landmarks.at<float>(1, i) = (i < used ? v[2 * i + 1] : 0.0f) + my;
    }
    return true;
}

bool Alignment::doCnnPredictPet(const cv::Mat& input, cv::Mat& landmarks, int& kind) {
    if (!m_pet) return false;
    const brevalto::LayerOutput data = m_pet->Extract("data");
    if (!data.data || !animalface::WriteInput(data, input, 16)) return false;
    if (m_pet->Inference() != 0) return false;
    std::vector<float> p;
    if (!animalface::ReadValues(m_pet->Extract("prob"), 3, p)) return false;
    if (p[1] > 0.9f) {
        kind = -1;
        return false;
    }
    kind = p[2] > p[0] ? 1 : 0;
    m_score = 1.0f - p[1];
    return Decode(m_pet, landmarks, AlignmentConfig::mean_landmarks_cat_82, kCatPoints);
}

bool Alignment::RunLandmarkNet(brevalto::Thrustor* net, const cv::Mat& input, cv::Mat& landmarks, const float* mean,
                               int mean_points) {
    if (!net) return false;
    const brevalto::LayerOutput data = net->Extract("data");
    if (!data.data || !animalface::WriteInput(data, input, 16)) return false;
    if (net->Inference() != 0) return false;
    std::vector<float> p;
    if (!animalface::ReadValues(net->Extract("prob"), 1, p)) return false;
    m_score = p[0];
    if (p[0] < 0.1f) return false;
    return Decode(net, landmarks, mean, mean_points);
}

bool Alignment::doCnnPredictCat(const cv::Mat& input, cv::Mat& landmarks) {
    return RunLandmarkNet(m_cat, input, landmarks, AlignmentConfig::mean_landmarks_cat_82, kCatPoints);
}

bool Alignment::doCnnPredictDog(const cv::Mat& input, cv::Mat& landmarks) {
    return RunLandmarkNet(m_dog, input, landmarks, AlignmentConfig::mean_landmarks_dog_76, kDogPoints);
}

int Alignment::alignment(const cv::Mat& image, const cv::Rect_<float>& box, std::vector<cv::Point2f>& points,
                         float& score, int& tracking_count, int& kind, int orientation) {
    points.clear();
    if (!(box.width * box.height > 0.0f)) return -1;
    // A box one pixel wide or high is no face.
    if (box.width == 1.0f || box.height == 1.0f) {
        m_count = tracking_count = 0;
        kind = -99;
        return -1;
    }
    if (m_input.empty()) m_input.create(kSide, kSide, CV_8UC3);
    // The network sees the 1.4x crop around the box (clipped to the frame):
    // the transform maps that crop's corners onto the input's.  Without a
    // crop or a crop scale nothing can be aligned.
    const cv::Rect region = CropImageRect(image, box, 1.4f);
    if (region.empty() ||
        !m_transform.updateTransform(cv::Vec4f(0, 0, kSide - 1, kSide - 1),
                                     cv::Vec4f(static_cast<float>(region.x), static_cast<float>(region.y),
                                               static_cast<float>(region.x + region.width - 1),
                                               static_cast<float>(region.y + region.height - 1)))) {
        m_count = tracking_count = 0;
        kind = -99;
        return -1;
    }
    image(region).copyTo(m_crop);
    cv::resize(m_crop, m_input, cv::Size(kSide, kSide), 0, 0, cv::INTER_NEAREST);
    if (!doCnnPredictPet(m_input, m_raw, kind)) {
        m_count = tracking_count = 0;
        kind = -99;
        return -1;
    }
    score = m_score;
    m_count = tracking_count = 1;
    m_transform.tranformPoints2OriginalImage(m_raw, m_frame);
    animalface::UndoQuarterTurn(m_frame, orientation, image.cols, image.rows);
    animalface::MatToPoints(m_frame, points);
    m_rotation.setCanonicalAnchors(kFaceAnchors);
    getTransformLandmarksCat(m_frame, m_anchors);
    m_rotation.computeTransformForRotation(m_anchors);
    m_rotation.setLastAnchors(m_anchors);
    m_transform.setTranformMatrix2WarpedImage(m_rotation.forward());
    m_transform.setTranformMatrix2OriginalImage(m_rotation.inverse());
    return 0;
}

int Alignment::alignment(const cv::Mat& image, const InputParameter& frame, std::vector<cv::Point2f>& points,
                         int is_dog, float& score, int& tracking_count) {
    points.clear();
    if (image.empty()) return -1;
    m_transform.warpImage(image, m_crop, cv::Size(kSide, kSide));
    if (m_crop.channels() == 3 && frame.format == kPixelFormat_RGB888)
        cv::cvtColor(m_crop, m_input, cv::COLOR_RGB2BGR);
    else if (m_crop.channels() == 3 && frame.format == kPixelFormat_BGR888)
        m_crop.copyTo(m_input);
    else if (m_crop.channels() == 4 && frame.format == kPixelFormat_RGBA8888)
        cv::cvtColor(m_crop, m_input, cv::COLOR_RGBA2BGR);
    else if (m_crop.channels() == 4 && frame.format == kPixelFormat_BGRA8888)
        cv::cvtColor(m_crop, m_input, cv::COLOR_BGRA2BGR);
    const bool ok = is_dog ? doCnnPredictDog(m_input, m_raw) : doCnnPredictCat(m_input, m_raw);
    if (!ok) {
        m_count = tracking_count = 0;
        return -1;
    }
    score = m_score;
    m_count = m_count > 9999 ? 100 : m_count + 1;
    tracking_count = m_count;
    m_transform.tranformPoints2OriginalImage(m_raw, m_frame);
    animalface::MatToPoints(m_frame, points);
    static const std::vector<float> kCat = Scaled(AlignmentConfig::mean_landmarks_cat_82, animalface::kCatMeanValues);
    static const std::vector<float> kDog = Scaled(AlignmentConfig::mean_landmarks_dog_76, animalface::kDogMeanValues);
    const std::vector<float>& canonical = is_dog ? kDog : kCat;
    const int count = static_cast<int>(canonical.size());
    std::vector<float> flat(static_cast<size_t>(count));
    for (int i = 0; i < count / 2; ++i) {
        flat[2 * i] = points[i].x;
        flat[2 * i + 1] = points[i].y;
    }
    if (!m_transform.updateTransform(canonical.data(), flat, count)) {
        points.clear();
        m_count = tracking_count = 0;
        return -1;
    }
    return 0;
}

}  // namespace petface
}  // namespace vorpa
