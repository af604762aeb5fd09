#pragma once
// One pet face slot's landmark aligner: a new box is classified (cat or dog)
// and given cat-layout landmarks by the initialising network; a followed
// face is re-aligned by its kind's network on the slot's crop, and the crop
// transform is refitted to the new landmarks on every frame.  The three
// networks belong to the module and are shared by all slots.

#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/AlignTransform.h"
#include "vision/core/LandmarkFilters.h"
#include "vision/core/VisionTypes.h"
#include "vision/modules/internal/AnimalFaceMeanShapes.h"
#include "vision/modules/petface/src/PetTransform.h"

namespace brevalto {
class Thrustor;
}

namespace vorpa {
namespace petface {

struct AlignmentConfig {
    static constexpr int num_landmarks = 90;
    static constexpr int cat_face_anchor1 = 23;
    static constexpr int cat_face_anchor2 = 19;
    static constexpr int cat_face_anchor3 = 52;
    static constexpr int cat_face_anchor4 = 60;
    static constexpr const float* mean_landmarks_cat_82 = animalface::kCatMeanShape;
    static constexpr const float* mean_landmarks_dog_76 = animalface::kDogMeanShape;
    static const char* const net_out_name[2];
};

// The pet module's frame description.
struct InputParameter {
    int height = 0;
    int width = 0;
    int stride = 0;  // bytes
    PixelFormatType format = kPixelFormat_RGBA8888;
    int orientation = 0;  // quarter turns 0..3; other values mean upright
};

void getTransformLandmarksCat(const cv::Mat& landmarks, cv::Vec4f& anchors);

class Alignment : public AvgFilterTracking {
public:
    using AvgFilterTracking::init;
    // Always true.
    bool init(brevalto::Thrustor* pet, brevalto::Thrustor* cat, brevalto::Thrustor* dog);

    // kind: 0 cat, 1 dog, -1 not a pet face (false).
    bool doCnnPredictPet(const cv::Mat& input, cv::Mat& landmarks, int& kind);
    bool doCnnPredictCat(const cv::Mat& input, cv::Mat& landmarks);
    bool doCnnPredictDog(const cv::Mat& input, cv::Mat& landmarks);

    // From a box of the upright work image; kind -99 when the box is not
    // accepted.  0 or -1.
    int alignment(const cv::Mat& image, const cv::Rect_<float>& box, std::vector<cv::Point2f>& points, float& score,
                  int& tracking_count, int& kind, int orientation);
    // From the slot's transform on the caller's frame.  -1 also when the
    // new landmarks allow no refit (the slot is then dropped).
    int alignment(const cv::Mat& image, const InputParameter& frame, std::vector<cv::Point2f>& points, int is_dog,
                  float& score, int& tracking_count);

    PetTransform& transform() { return m_transform; }
    int trackingCount() const { return m_count; }
    void setTrackingCount(int count) { m_count = count; }

private:
    bool Decode(brevalto::Thrustor* net, cv::Mat& landmarks, const float* mean, int mean_points);
    bool RunLandmarkNet(brevalto::Thrustor* net, const cv::Mat& input, cv::Mat& landmarks, const float* mean,
                        int mean_points);

    PetTransform m_transform;
    ImageTransform m_rotation;
    cv::Vec4f m_anchors;
    int m_count = 0;
    brevalto::Thrustor* m_pet = nullptr;
    brevalto::Thrustor* m_cat = nullptr;
    brevalto::Thrustor* m_dog = nullptr;
    cv::Mat m_input;
    cv::Mat m_crop;
    float m_score = 0.0f;
    cv::Mat m_raw = cv::Mat::zeros(2, AlignmentConfig::num_landmarks, CV_32F);
    cv::Mat m_frame = cv::Mat::zeros(2, AlignmentConfig::num_landmarks, CV_32F);
};

}  // namespace petface
}  // namespace vorpa
