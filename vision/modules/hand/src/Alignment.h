#pragma once
// The per-hand tracker: one per hand slot, driven once per tracked hand and
// frame by the hand pipeline on its thread.  It follows the hand from its
// previous box into the new frame (box-regression network on a square crop),
// then runs the per-hand networks the frame asks for: gesture, 2D key points,
// left/right, and derives the hand scale and angle from the key points.
//
// The networks belong to the pipeline; the tracker only holds pointers (null
// when a network is absent).  Network outputs are read only within their
// views: a view that is missing or falls short is treated as a missing output.

#include <set>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/Rotator.h"
#include "vision/core/VisionCommon.h"

namespace brevalto {
class Thrustor;
}
namespace cv {
class DISOpticalFlow;
}

namespace vorpa {
namespace hand {

struct AlignmentOutput {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    float score = 0.0f;
};

// Key points of one hand: 0 wrist, then five chains of four points from
// thumb to little finger, 21 the palm centre (midpoint of 0 and 9).
constexpr int kHandKeyPoints = 22;
constexpr int kGestureUnknown = 19;
constexpr int kGestureRunnerUp = 47;

// Overlap of two integer boxes over their union (no pixel-edge counting).
float GetIou(const cv::Rect& a, const cv::Rect& b);

// values[i] = (values[i] * a + b)^power for i < n; the last value written,
// or a when nothing was written.
float post_power(float* values, float a, float b, float power, int n);

class Alignment {
public:
    Alignment(brevalto::Thrustor* boxRegression, brevalto::Thrustor* gesture, brevalto::Thrustor* keyPoints,
              brevalto::Thrustor* segmentation, brevalto::Thrustor* keyPoints3d, brevalto::Thrustor* leftRight,
              brevalto::Thrustor* ringBackbone, brevalto::Thrustor* ringRegressor);
    ~Alignment();
    Alignment(const Alignment&) = delete;
    Alignment& operator=(const Alignment&) = delete;

    int init();
    void release() {}

    // Follows box `index` of `rects` into `frame`: 0 with `out` written, or
    // -1 (hand lost, `out` untouched except by the size gate).
    int Tracking(const cv::Mat& frame, const std::vector<cv::Rect>& rects, int index, const InputParameter& param,
                 float cropScale, bool keepOtherHand, AlignmentOutput& out);
    bool is_DoFillOtherHnad(const std::vector<cv::Rect>& rects, int index, const InputParameter& param) const;

    // Blends a new box with the previous one: a strongly overlapping box keeps
    // the previous one, a moved box replaces it.
    static void GetTrackingBBox(const cv::Rect& now, const cv::Rect& previous, cv::Rect& out);
    // Maps a box of the turned detection image (w x h) back into the frame.
    static int TransBbox(const cv::Rect2f& in, int w, int h, cv::Rect2f& out, int orientation);

    int GetClsResult(const cv::Mat& frame, const cv::Rect& r, const InputParameter& param, int& gestureClass,
                     std::vector<int>& history, float factor);
    void GetKpResult(const cv::Mat& frame, const cv::Rect& r, const InputParameter& param,
                     std::vector<cv::Point2f>& keyPoints, float& leftProbability, std::vector<float>& scores);
    void SmoothKeyPoints();
    void GetHandScaleFromKpts(const std::vector<cv::Point2f>& keyPoints, float& handScale) const;
    float GetHandAngle();

    // 21 3D points lifted from the 2D key points, blended with the previous
    // ones: 0, or -101 (21 zero triples for bad key points or box; the
    // previous triples when the network gives nothing).
    int GetHand3dResult(const std::vector<cv::Point2f>& keyPoints, const cv::Rect& r, const cv::Mat& frame,
                        std::vector<std::vector<float>>& points3d, const float& leftProbability);
    // The hand's frame-sized segmentation mask (0 or 255).
    void GetHandSegResult(const cv::Mat& frame, const cv::Rect& r, const InputParameter& param, cv::Mat& mask);
    // The finger-ring path: key points, 96 joint-rotation values and a
    // binary hand mask of maskRows x maskCols.
    void GetRingResult(const cv::Mat& frame, const cv::Rect& r, const InputParameter& param,
                       std::vector<cv::Point2f>& keyPoints, float& leftProbability, std::vector<float>& scores,
                       std::vector<float>& ring, const std::vector<float>& unused, cv::Mat& ringMask, int maskRows,
                       int maskCols);
    void SmoothKeyPointsForRing();
    // Ring position 1..5 (thumb to little finger) or 6 (wrist).
    void GetRingScaleFromKpts(const std::vector<cv::Point2f>& keyPoints, float& ringScale, int position) const;

    // Mask stabilisation over time by dense optical flow.
    int init_optflow(int rows, int cols);
    float getTrackingV(const cv::Mat& crop);
    int fixAlphaByTracking();

    // Networks loaded later reach existing trackers through this; the
    // tracker's state stays.
    void SetNetworks(brevalto::Thrustor* boxRegression, brevalto::Thrustor* gesture, brevalto::Thrustor* keyPoints,
                     brevalto::Thrustor* segmentation, brevalto::Thrustor* keyPoints3d, brevalto::Thrustor* leftRight,
                     brevalto::Thrustor* ringBackbone, brevalto::Thrustor* ringRegressor);
    int FrameWidth() const { return m_width; }
    int FrameHeight() const { return m_height; }

    // Settings the pipeline copies in.
    void SetBoxRegression(brevalto::Thrustor* net, int inputWidth, int inputHeight);
    void SetAllowedGestures(const std::set<int>& allowed) { m_allowedGestures = allowed; }
    void Set3dSmoothing(float alpha) { m_alpha3d = alpha; }
    void SetKeyPointSmoothing(float alpha) { m_alphaKp = alpha; }

    // Read-outs.
    const std::vector<cv::Point2f>& CurrentKeyPoints() const { return m_current; }
    float HandAngle() const { return m_angle; }
    int LastGesture() const { return m_lastGesture; }
    std::vector<float>& ClassListA() { return m_classA; }
    std::vector<float>& ClassListB() { return m_classB; }

private:
    // Updates the left-hand probability from the crop; false when the
    // left/right network gives no output (the caller then stops).
    bool UpdateLeftRight(const cv::Mat& frame, const cv::Rect& crop, const InputParameter& param, bool mirror,
                         float& leftProbability);
    // Sets the fresh-mask flag unless the crop barely moved since the last
    // mask run.
    void MotionGate(const cv::Mat& crop);
    // Crop of `frame` resized (nearest) to w x h and made BGR into `out`.
    // Each network keeps its own pair of working images, so that a steady
    // frame re-creates none of them.
    static bool PrepareCrop(const cv::Mat& frame, const cv::Rect& crop, int w, int h, unsigned format, cv::Mat& resized,
                            cv::Mat& out);

    std::vector<cv::Point2f> m_current;
    std::vector<cv::Point2f> m_previous;
    float m_angle = 0.0f;
    std::vector<float> m_classA;
    std::vector<float> m_classB;
    int32_t m_width = 0;
    int32_t m_height = 0;

    brevalto::Thrustor* m_boxNet;
    brevalto::Thrustor* m_gestureNet;
    brevalto::Thrustor* m_kpNet;
    brevalto::Thrustor* m_kp3dNet;
    brevalto::Thrustor* m_segNet;
    brevalto::Thrustor* m_lrNet;
    brevalto::Thrustor* m_ringBackboneNet;
    brevalto::Thrustor* m_ringRegressorNet;

    int32_t m_referenceSize = 0;
    int32_t m_lastGesture = -1;
    utils::Rotator m_rotator;
    int m_gestureW = 128, m_gestureH = 128;
    int m_boxW = 160, m_boxH = 160;

    std::set<int> m_allowedGestures;
    float m_alpha3d = 0.5f;
    float m_alphaKp = 1.0f;

    int m_ringW = 0, m_ringH = 0;
    int m_segW = 0, m_segH = 0;

    cv::Ptr<cv::DISOpticalFlow> m_flow;
    cv::Mat m_grid, m_map, m_grey, m_prevGrey, m_mask, m_prevMask, m_warped, m_sqFlow, m_flowField;
    bool m_hasPrevMask = false;
    bool m_freshMask = false;
    bool m_flowReady = false;

    // Working images kept between frames so a steady frame allocates nothing.
    cv::Mat m_boxResized, m_boxBgr, m_gestureResized, m_gestureBgr, m_kpResized, m_kpBgr, m_kpFlipped, m_kpInput;
    cv::Mat m_lrResized, m_lrInput, m_lrFlipped, m_segResized, m_segBgr, m_ringResized, m_ringBgr, m_ringFlipped;
    cv::Mat m_square, m_squareSmall;
    std::vector<float> m_values, m_p, m_q, m_state, m_regIn;
    std::vector<cv::Point2f> m_points;
};

}  // namespace hand
}  // namespace vorpa
