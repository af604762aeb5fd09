#pragma once
// One key frame of a value action: one to four values at a point of the action's
// progress, with an optional easing for the stretch that ends at this key frame.
// The easing gets the value index and the local fraction (0..1) of the stretch.

#include <functional>
#include <vector>

namespace VQE {

constexpr float BEGIN_FRACTION = 0.0f;
constexpr float END_FRACTION = 1.0f;

using FractionInterpolator = std::function<float(int index, float fraction)>;

class ValueKeyFrame {
public:
    ValueKeyFrame(float fraction, float v1, FractionInterpolator easing = nullptr);
    ValueKeyFrame(float fraction, float v1, float v2, FractionInterpolator easing = nullptr);
    ValueKeyFrame(float fraction, float v1, float v2, float v3, FractionInterpolator easing = nullptr);
    ValueKeyFrame(float fraction, float v1, float v2, float v3, float v4, FractionInterpolator easing = nullptr);

    int getValueNum() const { return m_valueNum; }
    float getFraction() const { return m_fraction; }
    const std::vector<float>& getValues() const { return m_values; }
    const FractionInterpolator& getFractionInterpolator() const { return m_fractionInterpolator; }
    void setFractionInterpolator(FractionInterpolator easing) { m_fractionInterpolator = std::move(easing); }

    // The values at progress x between two key frames; empty (and a log line) when
    // their numbers of values differ.
    static std::vector<float> getInterpolateValues(float x, const ValueKeyFrame& from, const ValueKeyFrame& to,
                                                   const FractionInterpolator& easing);

private:
    ValueKeyFrame(float fraction, std::vector<float> values, FractionInterpolator easing);

    FractionInterpolator m_fractionInterpolator;
    float m_fraction;
    int m_valueNum;
    std::vector<float> m_values;
};

}  // namespace VQE
