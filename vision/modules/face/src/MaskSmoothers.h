#pragma once
// Temporal smoothing of the refinement network's masks: the previous
// frame's masks are carried along by dense optical flow (DIS, fastest
// preset) between small grey images and blended with the current ones, a
// still pixel keeping 80 % of the previous value and a moving one at most
// 50 %.  Large motion of the face's points skips the blend for that frame.
// One smoother of each kind per alignment instance; one thread at a time.

#include <opencv2/core.hpp>
#include <opencv2/video/tracking.hpp>

namespace vorpa {

// Weight of the current value for a pixel whose flow is (fx, fy).
float MaskFlowWeight(float fx, float fy);

class MouthMaskSmoother {
public:
    MouthMaskSmoother();

    // Masks of the refinement frame (side 224 or 256, taken from the crop
    // height), smoothed in place inside the mouth window; points are the
    // 240 refinement points (2 x 240 float), image the BGR refinement crop.
    void Smooth_by_flow(cv::Mat& mouth, cv::Mat& teeth, cv::Mat& points, cv::Mat& image);
    bool started() const { return m_started; }

private:
    void Store(const cv::Mat& mouth, const cv::Mat& teeth, const cv::Mat& points);

    bool m_started = false;
    cv::Mat m_mouth, m_teeth, m_points, m_grey, m_current_grey, m_flow;
    cv::Ptr<cv::DISOpticalFlow> m_dis;
};

class FaceMaskSmoother {
public:
    FaceMaskSmoother();

    // Smooths the 256 x 256 face mask in place unless skip is nonzero or
    // the crop is not 256 wide or high.
    void Smooth(cv::Mat& face, cv::Mat& points, const cv::Mat& image, int skip);
    bool started() const { return m_started; }

private:
    void Store(const cv::Mat& face, const cv::Mat& points);

    bool m_started = false;
    cv::Mat m_face, m_points, m_reduced;
    cv::Ptr<cv::DISOpticalFlow> m_dis;
    cv::Mat m_flow, m_flow_full, m_grey, m_current_reduced;
};

}  // namespace vorpa
