#pragma once
// The object behind a teeth handle: the landmark network, the state of the
// face being processed and one point tracker per face slot.  One thread at a
// time; the slot state carries over between calls.

#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/AlignTransform.h"
#include "vision/core/LandmarkFilters.h"
#include "vision/modules/teeth/src/Teeth.h"
#include "vision/modules/teeth/src/TeethPredictor.h"

namespace vorpa {
namespace package {
class ModelPackage;
}
namespace teeth {

// The 106-point mean face of the 112 x 112 mouth crop (x0, y0, x1, y1, ...).
const std::vector<float>& TeethMeanFace();
// The 8-point mean teeth shape the network's offsets are added to.
const std::vector<float>& TeethMeanShape();

constexpr int kCropSize = 112;
constexpr int kOcclusionRejected = -111;

class TeethObj {
public:
    TeethObj();
    ~TeethObj();

    // Builds the network on the first successful load and zeroes the state.
    // 0; -103 when the predictor cannot be allocated; -5 when the package
    // has no usable "teeth8pts" network (the handle stays without one).
    int InitTeethModel(package::ModelPackage& package);
    bool loaded() const { return m_predictor && m_predictor->ready(); }

    // The whole frame; the caller has checked the input record.
    int DoPredictAll(const TeethInput& input, TeethOutput& output);
    // One face into the points list; the list is left as it was on failure.
    int DoPredict(const TeethInput& input, const TeethFaceInfo& face);
    // Checks the teeth in the crop against the inner lips: 0 accepted
    // (possibly moved), -111 rejected (the points list holds the last
    // accepted teeth).
    int Check_occlusion(const TeethFaceInfo& face, ImageTransformNewAlign transform);
    bool IsPartFace(const TeethFaceInfo& face, int width, int height, int slot) const;

    void setSmooth(int strength) { m_smooth = strength; }
    int smooth() const { return m_smooth; }
    const std::vector<cv::Point2f>& points() const { return m_points; }
    cv::Mat& teethInCrop() { return m_teeth_in_crop; }
    const cv::Mat& bgrCrop() const { return m_bgr_crop; }
    PartPredictor* predictor() const { return m_predictor.get(); }
    const cv::Mat& lastTeeth() const { return m_last_teeth; }
    int partFaceCount(int slot) const { return m_part_face_count[slot]; }
    bool firstFrame(int slot) const { return m_first_frame[slot]; }

private:
    void Smooth(int slot, int width, int height);
    void RestoreLastTeeth();

    std::vector<cv::Point2f> m_points;
    std::vector<cv::Point2f> m_smoothed;
    bool m_first_frame[TEETH_MAX_FACE_NUM];
    int m_part_face_count[TEETH_MAX_FACE_NUM];
    int m_smooth = 1;
    std::unique_ptr<PartPredictor> m_predictor;
    ImageTransformNewAlign m_transform;
    cv::Mat m_crop;
    cv::Mat m_bgr_crop;
    cv::Mat m_frame;
    cv::Mat m_face_in_crop;
    cv::Mat m_face_in_frame;
    cv::Mat m_teeth_in_crop;
    cv::Mat m_last_teeth;
    AvgFilterTracking m_trackers[TEETH_MAX_FACE_NUM];
};

}  // namespace teeth
}  // namespace vorpa
