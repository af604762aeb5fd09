#include "effect/Features/BigMouth/FTTriggerStatusV2.h"

#include <algorithm>

namespace VQE {

void FTTriggerStatusV2::setTriggerItem(vqe_ft_trigger_st* trigger) {
    m_trigger = trigger;
    calcLinearAnimationValue();
}

void FTTriggerStatusV2::calcLinearAnimationValue() {
    if (!m_trigger) return;
    const std::vector<double>& values = m_trigger->keyValues;
    const std::vector<double>& times = m_trigger->keyTimes;
    if (m_trigger->animationLength < 1 || values.size() < 2 || times.size() < 2) return;
    const size_t n = std::min(values.size(), times.size());
    // Past the budget the animation is left out: the trigger runs at full strength.
    const int64_t frames = m_trigger->animationFrames();
    if (frames < 0) return;
    m_animationValues.reserve(static_cast<size_t>(frames));
    for (size_t i = 1; i < n; ++i) {
        const float a = static_cast<float>(values[i - 1]);
        const float b = static_cast<float>(values[i]);
        // Frame numbers: a falling or flat step contributes no frames.
        const int d =
            static_cast<int>(vqe_ft_trigger_st::keyFrame(times[i]) - vqe_ft_trigger_st::keyFrame(times[i - 1]));
        for (int j = 0; j < d; ++j) {
            m_animationValues.push_back(a + (b - a) / static_cast<float>(d) * static_cast<float>(j));
        }
    }
}

float FTTriggerStatusV2::calculateAnimationValue() const {
    if (m_animationFrame >= 0 && static_cast<size_t>(m_animationFrame) < m_animationValues.size()) {
        return m_animationValues[static_cast<size_t>(m_animationFrame)];
    }
    return 1.0f;
}

void FTTriggerStatusV2::resetStatus() {
    m_status = FT_TRIGGER_IDLE;
    m_delayCount = 0;
    m_loopCount = 0;
    m_animationFrame = 0;
    m_onceDone = false;
}

void FTTriggerStatusV2::switchTiggerStatus(int32_t action) {
    if (!m_trigger) return;
    m_status = switchTiggerStatus(m_status, action, m_trigger);
}

FTTiggerStatus FTTriggerStatusV2::switchTiggerStatus(FTTiggerStatus state, int32_t action,
                                                    const vqe_ft_trigger_st* trigger) {
    if (!trigger) return state;
    const bool hit = hitAcition(action, trigger->actionMask);
    // A negative delay counts as none (a counter never reaches it).
    const int32_t delay = std::max<int32_t>(0, static_cast<int32_t>(trigger->delay));
    // The call that enters the animation shows its frame 0.
    bool entered = false;
    // Every transition marked "same call" continues the loop; every "stays"
    // returns. Each state is entered at most once per call except through
    // ACTIVE -> DELAY, which always returns, so the loop ends.
    for (;;) {
        switch (state) {
        case FT_TRIGGER_IDLE:
            if (m_onceDone || !hit) return FT_TRIGGER_IDLE;
            state = FT_TRIGGER_DELAY;
            break;
        case FT_TRIGGER_DELAY:
            if (m_delayCount < delay) {
                ++m_delayCount;
                return FT_TRIGGER_DELAY;
            }
            m_delayCount = 0;
            if (trigger->animation) {
                m_animationFrame = 0;
                entered = true;
                state = FT_TRIGGER_ANIMATING;
            } else {
                state = FT_TRIGGER_ACTIVE;
            }
            break;
        case FT_TRIGGER_ANIMATING:
            if (entered && trigger->animationLength > 0) return FT_TRIGGER_ANIMATING;
            if (m_animationFrame + 1 < trigger->animationLength) {
                ++m_animationFrame;
                return FT_TRIGGER_ANIMATING;
            }
            m_animationFrame = trigger->animationLength;
            state = FT_TRIGGER_ACTIVE;
            break;
        case FT_TRIGGER_REVERSING:
            if (m_animationFrame - 1 > 0) {
                --m_animationFrame;
                return FT_TRIGGER_REVERSING;
            }
            m_animationFrame = 0;
            state = FT_TRIGGER_IDLE;
            break;
        case FT_TRIGGER_ACTIVE: {
            if (m_onceDone) return FT_TRIGGER_ACTIVE;
            ++m_loopCount;
            if (trigger->stopWithoutAction && trigger->actionMask != 0 && !hit) {
                if (trigger->once) m_onceDone = true;
                m_loopCount = 0;
            } else if (trigger->loopCount == 0 || m_loopCount < trigger->loopCount) {
                // The next run begins with its delay on the next frame.
                m_animationFrame = 0;
                return FT_TRIGGER_DELAY;
            } else {
                if (trigger->once) m_onceDone = true;
                m_loopCount = 0;
                if (hit && trigger->keep && !trigger->once) return FT_TRIGGER_ACTIVE;
            }
            // The reverse run starts on the next frame.
            return trigger->autoReverse ? FT_TRIGGER_REVERSING : FT_TRIGGER_IDLE;
        }
        default:
            // Unknown states are kept as they are.
            return state;
        }
    }
}

}  // namespace VQE
