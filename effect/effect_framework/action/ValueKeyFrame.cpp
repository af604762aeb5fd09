#include "effect/effect_framework/action/ValueKeyFrame.h"

#include "foundation/log/VQELog.h"

namespace VQE {

ValueKeyFrame::ValueKeyFrame(float fraction, std::vector<float> values, FractionInterpolator easing)
    : m_fractionInterpolator(std::move(easing)),
      m_fraction(fraction),
      m_valueNum(static_cast<int>(values.size())),
      m_values(std::move(values)) {}

ValueKeyFrame::ValueKeyFrame(float fraction, float v1, FractionInterpolator easing)
    : ValueKeyFrame(fraction, std::vector<float>{v1}, std::move(easing)) {}
ValueKeyFrame::ValueKeyFrame(float fraction, float v1, float v2, FractionInterpolator easing)
    : ValueKeyFrame(fraction, std::vector<float>{v1, v2}, std::move(easing)) {}
ValueKeyFrame::ValueKeyFrame(float fraction, float v1, float v2, float v3, FractionInterpolator easing)
    : ValueKeyFrame(fraction, std::vector<float>{v1, v2, v3}, std::move(easing)) {}
ValueKeyFrame::ValueKeyFrame(float fraction, float v1, float v2, float v3, float v4, FractionInterpolator easing)
    : ValueKeyFrame(fraction, std::vector<float>{v1, v2, v3, v4}, std::move(easing)) {}

std::vector<float> ValueKeyFrame::getInterpolateValues(float x, const ValueKeyFrame& from, const ValueKeyFrame& to,
                                                       const FractionInterpolator& easing) {
    if (from.m_valueNum != to.m_valueNum) {
        VQE_LOGI("ValueKeyFrame: Error !!!, key frame value num %d != %d", from.m_valueNum, to.m_valueNum);
        return {};
    }
    if (x <= from.m_fraction) return from.m_values;
    if (x >= to.m_fraction) return to.m_values;
    const float d = (x - from.m_fraction) / (to.m_fraction - from.m_fraction);
    std::vector<float> values(from.m_values.size());
    for (size_t k = 0; k < values.size(); ++k) {
        const float t = easing ? easing(static_cast<int>(k), d) : d;
        values[k] = from.m_values[k] + t * (to.m_values[k] - from.m_values[k]);
    }
    return values;
}

}  // namespace VQE
