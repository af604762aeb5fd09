#include "effect/effect_framework/action/ValueAction.h"

#include <algorithm>

namespace VQE {

void ValueAction::setBeginValue(float v1, FractionInterpolator e) { addKeyFrame(BEGIN_FRACTION, v1, std::move(e)); }
void ValueAction::setBeginValue(float v1, float v2, FractionInterpolator e) {
    addKeyFrame(BEGIN_FRACTION, v1, v2, std::move(e));
}
void ValueAction::setBeginValue(float v1, float v2, float v3, FractionInterpolator e) {
    addKeyFrame(BEGIN_FRACTION, v1, v2, v3, std::move(e));
}
void ValueAction::setBeginValue(float v1, float v2, float v3, float v4, FractionInterpolator e) {
    addKeyFrame(BEGIN_FRACTION, v1, v2, v3, v4, std::move(e));
}
void ValueAction::setEndValue(float v1, FractionInterpolator e) { addKeyFrame(END_FRACTION, v1, std::move(e)); }
void ValueAction::setEndValue(float v1, float v2, FractionInterpolator e) {
    addKeyFrame(END_FRACTION, v1, v2, std::move(e));
}
void ValueAction::setEndValue(float v1, float v2, float v3, FractionInterpolator e) {
    addKeyFrame(END_FRACTION, v1, v2, v3, std::move(e));
}
void ValueAction::setEndValue(float v1, float v2, float v3, float v4, FractionInterpolator e) {
    addKeyFrame(END_FRACTION, v1, v2, v3, v4, std::move(e));
}
void ValueAction::addKeyFrame(float f, float v1, FractionInterpolator e) {
    m_keyFrames.emplace_back(f, v1, std::move(e));
}
void ValueAction::addKeyFrame(float f, float v1, float v2, FractionInterpolator e) {
    m_keyFrames.emplace_back(f, v1, v2, std::move(e));
}
void ValueAction::addKeyFrame(float f, float v1, float v2, float v3, FractionInterpolator e) {
    m_keyFrames.emplace_back(f, v1, v2, v3, std::move(e));
}
void ValueAction::addKeyFrame(float f, float v1, float v2, float v3, float v4, FractionInterpolator e) {
    m_keyFrames.emplace_back(f, v1, v2, v3, v4, std::move(e));
}
void ValueAction::addKeyFrame(const ValueKeyFrame& keyFrame) { m_keyFrames.push_back(keyFrame); }

void ValueAction::onStart() {
    std::stable_sort(m_keyFrames.begin(), m_keyFrames.end(),
                     [](const ValueKeyFrame& a, const ValueKeyFrame& b) { return a.getFraction() < b.getFraction(); });
}

void ValueAction::onUpdate(float p) {
    if (m_keyFrames.empty()) return;
    if (p <= BEGIN_FRACTION) {
        onValueUpdate(m_keyFrames.front().getValues());
        return;
    }
    if (p >= END_FRACTION) {
        onValueUpdate(m_keyFrames.back().getValues());
        return;
    }
    auto next = std::find_if(m_keyFrames.begin(), m_keyFrames.end(),
                             [p](const ValueKeyFrame& k) { return k.getFraction() > p; });
    if (next == m_keyFrames.end()) {
        // Past the last key frame (which lies below the end): hold its values.
        onValueUpdate(m_keyFrames.back().getValues());
    } else if (next == m_keyFrames.begin()) {
        onValueUpdate(next->getValues());
    } else {
        onValueUpdate(ValueKeyFrame::getInterpolateValues(p, *(next - 1), *next, next->getFractionInterpolator()));
    }
}

}  // namespace VQE
