#pragma once
// Landmark smoothing between frames.  AvgFilterTracking pulls each point
// towards its last output in proportion to how little it moved (an
// exponential weight of the running average motion), with refinements for
// groups that barely moved; it also smooths short value sequences (pose
// angles).  AffineFilterTracking first removes the global similarity motion
// of the whole set, smooths the residual per point and maps the result
// back.  Both start in a first-frame state after init; one thread at a time.

#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/AlignTransform.h"
#include "vision/core/AutoVector.h"

namespace vorpa {

class AvgFilterTracking {
public:
    // current points = points[first, end) (clamped to the list); r = radius *
    // min(rows, cols) / 720.  0.
    int init(const std::vector<cv::Point2f>& points, int first, int end, int rows, int cols, int radius, int n);
    // The same over x, y pairs; first and end count points.
    int init(const LandmarkVector& points, int first, int end, int rows, int cols, int radius, int n);

    // The exponential filter.  A list of another length than the stored
    // points restarts the filter as on a first frame (out = in).
    void GetCurrentPostition(const std::vector<cv::Point2f>& in, std::vector<cv::Point2f>& out);
    // Its variant without running average and with a cubic weight.
    void GetCurrentPostitionNew(const std::vector<cv::Point2f>& in, LandmarkVector& out);
    // Refinements of out's points [first, end) (clamped to the stored
    // points and to out) for groups that barely moved, from the filter's
    // current and previous points.
    void motionless_smooth(const std::vector<cv::Point2f>& in, std::vector<cv::Point2f>& out, int first, int end, int);
    void motionless_smooth_v2(const std::vector<cv::Point2f>& in, std::vector<cv::Point2f>& out, int first, int end,
                              int);

    int init_seq(std::vector<float>& seq, int, int, int scale, int n);
    void GetCurrentSeq(const std::vector<float>& in, std::vector<float>& out);

    void setAlpha(float alpha) { m_alpha = alpha; }
    const std::vector<cv::Point2f>& currentPoints() const { return m_current; }
    const std::vector<cv::Point2f>& previousPoints() const { return m_previous; }
    float radiusScale() const { return m_r; }
    bool firstFrame() const { return m_first; }

private:
    // The weights of the motions of this frame; restarts on a count change.
    void Restart(const std::vector<cv::Point2f>& in);
    bool Group(const std::vector<cv::Point2f>& out, int& first, int& end) const;

    std::vector<cv::Point2f> m_current;
    std::vector<cv::Point2f> m_previous;
    std::vector<float> m_avg_x;
    std::vector<float> m_avg_y;
    float m_alpha = 0.2f;
    int m_n = 0;
    float m_r = 0.0f;
    float m_radius = 0.0f;
    int m_rows = 0;
    int m_cols = 0;
    std::vector<float> m_prev_seq;
    std::vector<float> m_avg_seq;
    bool m_first = true;
    // Work lists kept between frames so that a frame does not allocate.
    std::vector<cv::Point2f> m_result;
    std::vector<float> m_result_seq;
};

class AffineFilterTracking {
public:
    // Stores n and the radius, empties the reference, sets the first-frame
    // flag; the points and range are not used.  0.
    int init(const std::vector<cv::Point2f>& points, int first, int end, int radius, int n);
    // Appends the smoothed set to out (passed empty).  First frame: out = in,
    // which becomes the reference.  A reference or input of another count
    // than n leaves out as it was; an input without spread passes through.
    void affine_smooth(const std::vector<cv::Point2f>& in, std::vector<cv::Point2f>& out);

    // The owner stores its chain's final output here after every frame.
    std::vector<cv::Point2f>& referencePoints() { return m_reference; }
    bool firstFrame() const { return m_first; }

private:
    std::vector<cv::Point2f> m_reference;
    float m_radius = 0.0f;
    int m_n = 0;
    bool m_first = true;
    ImageTransformNewAlign m_aligner;
    LandmarkVector m_reference_values, m_point_values;
};

}  // namespace vorpa
