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
    // Crop of `frame` resized (nearest) to w x h and made BGR into `out`.
    bool PrepareCrop(const cv::Mat& frame, const cv::Rect& crop, int w, int h, unsigned format, cv::Mat& out);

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

    // Working images kept between frames so a steady frame allocates nothing.
    cv::Mat m_crop, m_resized, m_bgr, m_flipped, m_kpInput, m_lrInput;
    std::vector<float> m_values, m_p, m_q;
};

}  // namespace hand
}  // namespace vorpa
