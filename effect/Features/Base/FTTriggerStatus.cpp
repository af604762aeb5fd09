#include "effect/Features/Base/FTTriggerStatus.h"

#include <algorithm>

namespace VQE {

void FTTriggerStatus::setTriggerItem(vqe_ft_trigger_st* item) {
    m_triggerItem = item;
    calcLinearAnimationValue();
}

void FTTriggerStatus::calcLinearAnimationValue() {
    if (!m_triggerItem || m_triggerItem->animationLength <= 0) return;
    const auto& values = m_triggerItem->keyValues;
    const auto& times = m_triggerItem->keyTimes;
    if (values.size() < 2 || times.size() < 2) return;
    const size_t keys = std::min(values.size(), times.size());
    for (size_t k = 1; k < keys; ++k) {
        const int32_t d = static_cast<int32_t>(times[k]) - static_cast<int32_t>(times[k - 1]);
        if (d <= 0) continue;
        const float from = static_cast<float>(values[k - 1]);
        const float step = (static_cast<float>(values[k]) - from) / static_cast<float>(d);
        for (int32_t j = 0; j < d; ++j) m_animValues.push_back(from + step * static_cast<float>(j));
    }
}

float FTTriggerStatus::calculateAnimationValue() const {
    if (m_animIndex >= 0 && static_cast<size_t>(m_animIndex) < m_animValues.size()) return m_animValues[m_animIndex];
    return 1.0f;
}

void FTTriggerStatus::resetStatus() {
    m_status = FT_TRIGGER_IDLE;
    m_delayFrames = 0;
    m_cycleCount = 0;
    m_animIndex = 0;
    m_finished = false;
}

void FTTriggerStatus::switchTiggerStatus(int32_t actions) {
    if (!m_triggerItem) return;
    const vqe_ft_trigger_st& item = *m_triggerItem;
    const bool hit = hitAcition(actions, item.actionMask);
    const FTTiggerStatus afterFadeIn = item.autoReverse ? FT_TRIGGER_FADING_OUT : FT_TRIGGER_CYCLE_END;
    FTTiggerStatus state = m_status;
    // Every transition either returns or moves to another state; a state is
    // entered at most once per call except delaying, which always returns.
    for (;;) {
        switch (state) {
            case FT_TRIGGER_IDLE:
                if (m_finished || !hit) {
                    m_status = FT_TRIGGER_IDLE;
                    return;
                }
                state = FT_TRIGGER_DELAYING;
                break;
            case FT_TRIGGER_DELAYING:
                if (m_delayFrames != item.delay) {
                    ++m_delayFrames;
                    m_status = FT_TRIGGER_DELAYING;
                    return;
                }
                m_delayFrames = 0;
                if (item.animation) {
                    m_animIndex = 0;
                    state = FT_TRIGGER_FADING_IN;
                } else {
                    state = FT_TRIGGER_CYCLE_END;
                }
                break;
            case FT_TRIGGER_FADING_IN: {
                const int32_t next = m_animIndex + 1;
                m_animIndex = std::min(next, item.animationLength);
                if (next >= item.animationLength) {
                    state = afterFadeIn;
                    break;
                }
                m_status = FT_TRIGGER_FADING_IN;
                return;
            }
            case FT_TRIGGER_FADING_OUT:
                m_animIndex = std::max(m_animIndex - 1, 0);
                if (m_animIndex == 0) {
                    state = FT_TRIGGER_CYCLE_END;
                    break;
                }
                m_status = FT_TRIGGER_FADING_OUT;
                return;
            case FT_TRIGGER_CYCLE_END:
            default:
                if (m_finished) {
                    m_status = FT_TRIGGER_CYCLE_END;
                    return;
                }
                ++m_cycleCount;
                if (item.stopWithoutAction && !hit) {
                    if (item.once) m_finished = true;
                    m_cycleCount = 0;
                    if (item.keep) {
                        m_status = FT_TRIGGER_CYCLE_END;
                    } else {
                        m_animIndex = 0;
                        m_status = FT_TRIGGER_IDLE;
                    }
                    return;
                }
                if (item.loopCount == 0 || m_cycleCount < item.loopCount) {
                    m_animIndex = 0;
                    m_status = FT_TRIGGER_DELAYING;
                    return;
                }
                m_cycleCount = 0;
                if (item.once) {
                    m_finished = true;
                    if (!item.keep) m_animIndex = 0;
                    m_status = FT_TRIGGER_IDLE;
                } else if (!item.keep) {
                    m_animIndex = 0;
                    m_status = FT_TRIGGER_IDLE;
                } else if (hit) {
                    m_animIndex = 0;
                    m_status = FT_TRIGGER_DELAYING;
                } else {
                    m_status = FT_TRIGGER_IDLE;
                }
                return;
        }
    }
}

}  // namespace VQE
