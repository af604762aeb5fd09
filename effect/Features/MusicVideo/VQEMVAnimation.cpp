#include "effect/Features/MusicVideo/VQEMVAnimation.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace VQE {

namespace {

float linear(float p) { return p; }
float easeInQuad(float p) { return p * p; }
float easeOutQuad(float p) { return p * (2.f - p); }
float easeInOutQuad(float p) { return p < 0.5f ? 2.f * p * p : -1.f + (4.f - 2.f * p) * p; }

// The cubic curves and the bounce run in double and are rounded once at the end.
float easeInCubic(float p) {
    const double d = p;
    return static_cast<float>(d * d * d);
}
float easeOutCubic(float p) {
    const double d = static_cast<double>(p) - 1.0;
    return static_cast<float>(d * d * d + 1.0);
}
float easeInOutCubic(float p) {
    const double d = p;
    if (p < 0.5f) return static_cast<float>(4.0 * d * d * d);
    const double e = 2.0 * d - 2.0;
    return static_cast<float>((d - 1.0) * e * e + 1.0);
}

// Thresholds and offsets are single-precision constants; the arithmetic is double.
double bounce(double p) {
    constexpr float k1 = 4.f / 11.f;
    constexpr float k2 = 8.f / 11.f;
    constexpr float k3 = 10.f / 11.f;
    constexpr float o1 = 6.f / 11.f;
    constexpr float o2 = 9.f / 11.f;
    constexpr float o3 = 21.f / 22.f;
    if (p < k1) return 7.5625 * p * p;
    if (p < k2) {
        const double d = p - o1;
        return 7.5625 * d * d + 0.75;
    }
    if (p < k3) {
        const double d = p - o2;
        return 7.5625 * d * d + 0.9375;
    }
    const double d = p - o3;
    return 7.5625 * d * d + 0.984375;
}
float easeInBounce(float p) { return static_cast<float>(1.0 - bounce(1.0 - static_cast<double>(p))); }
float easeOutBounce(float p) { return static_cast<float>(bounce(p)); }

using Easing = float (*)(float);
constexpr std::array<Easing, 9> kEasings = {linear,       easeInQuad,     easeOutQuad,
                                            easeInOutQuad, easeInCubic,    easeOutCubic,
                                            easeInOutCubic, easeInBounce,  easeOutBounce};

}  // namespace

void VQEMVAnimation::addKeyframe(const VQEMVKeyframe_st& keyframe) {
    auto at = std::upper_bound(m_keyframes.begin(), m_keyframes.end(), keyframe.time,
                               [](float t, const VQEMVKeyframe_st& k) { return t < k.time; });
    m_keyframes.insert(at, keyframe);
}

void VQEMVAnimation::addKeyframe(float time, const std::vector<float>& values, int32_t curve) {
    VQEMVKeyframe_st keyframe;
    keyframe.time = time;
    keyframe.values = values;
    keyframe.curve = curve;
    addKeyframe(keyframe);
}

size_t VQEMVAnimation::indexOfkeyframeAfterTime(float t) const {
    for (size_t i = 0; i < m_keyframes.size(); ++i) {
        if (m_keyframes[i].time > t) return i;
    }
    return m_keyframes.size();
}

std::vector<float> VQEMVAnimation::valuesAtTime(float t) const {
    if (m_keyframes.empty()) return {};
    const size_t i = indexOfkeyframeAfterTime(t);
    if (i == 0) return m_keyframes.front().values;
    if (i == m_keyframes.size()) return m_keyframes.back().values;

    const VQEMVKeyframe_st& a = m_keyframes[i - 1];
    const VQEMVKeyframe_st& b = m_keyframes[i];
    std::vector<float> out(a.values.size());
    if (a.curve == VQE_MV_CURVE_CUBIC_BEZIER) {
        const CurveFunction easing = bezierCurve(a.x1, a.y1, a.x2, a.y2);
        float value;
        const float pa = a.point;
        const float pb = b.point;
        if (pb != pa) {
            const float d = b.time - a.time;
            const float start = b.time - pb * d / (pb - pa);
            const float end = start + d / (pb - pa);
            value = caculateProgress(start, end, t, easing);
        } else {
            // A constant point: the easing of that point for the whole segment
            // (the general formula divides by pb - pa).
            value = easing(pa);
        }
        std::fill(out.begin(), out.end(), value);
        return out;
    }
    CurveFunction easing = getCurveFunction(a.curve);
    if (!easing) easing = linear;
    const float progress = caculateProgress(a.time, b.time, t, easing);
    for (size_t j = 0; j < out.size(); ++j) {
        const float to = j < b.values.size() ? b.values[j] : a.values[j];
        out[j] = interpolateFloatWithProgress(a.values[j], to, progress);
    }
    return out;
}

float VQEMVAnimation::caculateProgress(float start, float end, float t, const CurveFunction& curve) {
    if (end == start || !curve) return 0.f;
    return curve((t - start) / (end - start));
}

VQEMVAnimation::CurveFunction VQEMVAnimation::getCurveFunction(int32_t curve) {
    if (curve < 1 || curve > static_cast<int32_t>(kEasings.size())) return {};
    return kEasings[static_cast<size_t>(curve - 1)];
}

double VQEMVAnimation::bezierCoordinate(double s, double c1, double c2) {
    return 3.0 * c1 * s + (3.0 * c2 - 6.0 * c1) * s * s + (1.0 + 3.0 * c1 - 3.0 * c2) * s * s * s;
}

float VQEMVAnimation::bezierSolve(float x, float x1, float x2) {
    float lo = 0.f;
    float hi = 1.f;
    float mid = 0.5f;
    for (int step = 0; step < 10; ++step) {
        mid = lo + (hi - lo) * 0.5f;
        const double diff = bezierCoordinate(mid, x1, x2) - x;
        if (std::fabs(static_cast<float>(diff)) <= 1e-7f) break;
        if (diff > 0) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return mid;
}

VQEMVAnimation::CurveFunction VQEMVAnimation::bezierCurve(float x1, float y1, float x2, float y2) {
    if (x1 == y1 && x2 == y2) return linear;
    return [x1, y1, x2, y2](float p) {
        return static_cast<float>(bezierCoordinate(bezierSolve(p, x1, x2), y1, y2));
    };
}

}  // namespace VQE
