#pragma once
// A fixed-duration action that animates one to four floats through key frames.
// On every update it finds the key frames around the progress, interpolates
// between them (with the easing of the key frame ending the stretch) and hands
// the values to onValueUpdate.  Key frames are sorted by fraction when the
// action starts.  Before the first key frame its values hold, past the last
// one the last one's values hold; without key frames nothing is handed on.
// Neighbouring key frames with different numbers of values hand on an empty
// vector, which every concrete value action must accept.

#include <vector>

#include "effect/effect_framework/action/FixedDurationAction.h"
#include "effect/effect_framework/action/ValueKeyFrame.h"

namespace VQE {

class ValueAction : public FixedDurationAction {
public:
    void setBeginValue(float v1, FractionInterpolator easing = nullptr);
    void setBeginValue(float v1, float v2, FractionInterpolator easing = nullptr);
    void setBeginValue(float v1, float v2, float v3, FractionInterpolator easing = nullptr);
    void setBeginValue(float v1, float v2, float v3, float v4, FractionInterpolator easing = nullptr);
    void setEndValue(float v1, FractionInterpolator easing = nullptr);
    void setEndValue(float v1, float v2, FractionInterpolator easing = nullptr);
    void setEndValue(float v1, float v2, float v3, FractionInterpolator easing = nullptr);
    void setEndValue(float v1, float v2, float v3, float v4, FractionInterpolator easing = nullptr);
    void addKeyFrame(float fraction, float v1, FractionInterpolator easing = nullptr);
    void addKeyFrame(float fraction, float v1, float v2, FractionInterpolator easing = nullptr);
    void addKeyFrame(float fraction, float v1, float v2, float v3, FractionInterpolator easing = nullptr);
    void addKeyFrame(float fraction, float v1, float v2, float v3, float v4, FractionInterpolator easing = nullptr);
    void addKeyFrame(const ValueKeyFrame& keyFrame);

    const std::vector<ValueKeyFrame>& getKeyFrames() const { return m_keyFrames; }

protected:
    void onStart() override;
    void onUpdate(float progress) override;
    virtual void onValueUpdate(const std::vector<float>& values) = 0;

    std::vector<ValueKeyFrame> m_keyFrames;
};

}  // namespace VQE
