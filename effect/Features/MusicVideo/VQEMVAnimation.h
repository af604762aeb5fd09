#pragma once
// Key-framed float values with easing curves.
//
// An animation is a list of key frames sorted by time (stable for equal
// times).  Each key frame carries the easing used from it to the next one.
// Curves 1 to 9 are fixed easings of the linear progress between two key
// frames; curve 10 is a cubic Bezier driven by each key frame's "point".
// Values are plain data: no thread affinity, no GL.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace VQE {

enum VQEMVAnimationCurve : int32_t {
    VQE_MV_CURVE_LINEAR = 1,
    VQE_MV_CURVE_EASE_IN_QUAD = 2,
    VQE_MV_CURVE_EASE_OUT_QUAD = 3,
    VQE_MV_CURVE_EASE_IN_OUT_QUAD = 4,
    VQE_MV_CURVE_EASE_IN_CUBIC = 5,
    VQE_MV_CURVE_EASE_OUT_CUBIC = 6,
    VQE_MV_CURVE_EASE_IN_OUT_CUBIC = 7,
    VQE_MV_CURVE_EASE_IN_BOUNCE = 8,
    VQE_MV_CURVE_EASE_OUT_BOUNCE = 9,
    VQE_MV_CURVE_CUBIC_BEZIER = 10,
};

struct VQEMVKeyframe_st {
    float time = 0.f;
    std::vector<float> values;
    int32_t curve = VQE_MV_CURVE_LINEAR;
    // Bezier control values of curve 10.
    float x1 = 0.f;
    float x2 = 0.f;
    float y1 = 0.f;
    float y2 = 0.f;
    // Position on the Bezier progress axis (curve 10).
    float point = 0.f;
};

class VQEMVAnimation {
public:
    using CurveFunction = std::function<float(float)>;

    // Inserted before the first key frame with a later time.
    void addKeyframe(const VQEMVKeyframe_st& keyframe);
    void addKeyframe(float time, const std::vector<float>& values, int32_t curve);

    // Index of the first key frame with time > t, or the key-frame count.
    size_t indexOfkeyframeAfterTime(float t) const;
    bool hasKeyframes() const { return !m_keyframes.empty(); }
    // Time of the last key frame; 0 without key frames.
    float maxTime() const { return m_keyframes.empty() ? 0.f : m_keyframes.back().time; }
    const std::vector<VQEMVKeyframe_st>& keyframes() const { return m_keyframes; }
    void clear() { m_keyframes.clear(); }

    // The values at time t: the first key frame's before it, the last one's
    // at or after the last, interpolated in between.  A curve outside 1..10
    // eases linearly; a later key frame with fewer values than the earlier
    // one holds the earlier one's values for the missing positions.
    std::vector<float> valuesAtTime(float t) const;

    // 0 when end equals start (the curve is not called), else
    // curve((t - start) / (end - start)).
    static float caculateProgress(float start, float end, float t, const CurveFunction& curve);
    // The easing of curves 1 to 9; an empty function otherwise.
    static CurveFunction getCurveFunction(int32_t curve);
    static float interpolateFloatWithProgress(float a, float b, float progress) { return a + (b - a) * progress; }

    // Cubic Bezier from 0 to 1 with inner control values c1, c2, in double.
    static double bezierCoordinate(double s, double c1, double c2);
    // The parameter s with bezierCoordinate(s; x1, x2) close to x, by at most
    // ten bisection steps on [0, 1].
    static float bezierSolve(float x, float x1, float x2);
    // The easing p -> y(s(p)); linear when x1 == y1 and x2 == y2.
    static CurveFunction bezierCurve(float x1, float y1, float x2, float y2);

private:
    std::vector<VQEMVKeyframe_st> m_keyframes;
};

}  // namespace VQE
