#pragma once
// One face slot of the outline module: aligns the frame to the mean face,
// runs the shared network on the 120 x 120 crop, maps the outline back and
// smooths it with the slot's own tracker.

#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/AlignTransform.h"
#include "vision/core/LandmarkFilters.h"
#include "vision/modules/FaceNewLandmark/src/FaceNewLandmark.h"

namespace vorpa {
namespace module {
namespace FaceNewLandmark {

class PartPredictor;

class AlignAlgoSingle {
public:
    AlignAlgoSingle(std::shared_ptr<PartPredictor> predictor, int strength);
    virtual ~AlignAlgoSingle();

    void Init();
    // The face's 92 points into `points`: 0, or a failure code with the
    // points left as they were.
    int DoPredict(const cv::Mat& frame, const FaceBaseInfo_St& face, int pixelFormat);
    // Starts the tracker for a new face, else smooths against it.
    void SmoothResult(int rows, int cols);
    // A face that has no points of its own yet answers (-1, -1) everywhere;
    // its first real points then restart the tracker.
    void FillUnknown();

    void setFace(int id, bool isNew) {
        m_face_id = id;
        m_is_new = isNew;
    }
    void setStrength(int strength) { m_strength = strength; }
    const std::vector<cv::Point2f>& points() const { return m_points; }
    const std::vector<cv::Point2f>& smoothed() const { return m_smoothed; }
    const cv::Mat& bgrCrop() const { return m_bgr_crop; }
    bool isNew() const { return m_is_new; }

private:
    std::vector<cv::Point2f> m_points;
    std::vector<cv::Point2f> m_smoothed;
    int m_face_id = -1;
    bool m_is_new = true;
    bool m_restart = true;
    std::shared_ptr<PartPredictor> m_predictor;
    AvgFilterTracking m_tracker;
    ImageTransformNewAlign m_align;
    cv::Mat m_crop;
    cv::Mat m_bgr_crop;
    cv::Mat m_outline_crop;
    cv::Mat m_outline_frame;
    int m_strength = 10;
};

}  // namespace FaceNewLandmark
}  // namespace module
}  // namespace vorpa
