#include "effect/Features/Base/FTTriggerStatus.h"

#include <algorithm>
#include <cstdint>

#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

// Frames of one trigger animation (a value each): ten minutes at 30 fps,
// far beyond any fade or pulse a distortion trigger plays.
constexpr int64_t kMaxAnimationFrames = 18000;

}  // namespace

int64_t vqe_ft_trigger_st::keyFrame(double time) {
    if (!(time == time)) return 0;
    return static_cast<int64_t>(std::clamp(time, -2147483648.0, 2147483647.0));
}

// The key times come from the package and every frame between them gets a
// value: the span is summed before anything is made for it.
int64_t vqe_ft_trigger_st::animationFrames() const {
    const size_t keys = std::min(keyValues.size(), keyTimes.size());
    int64_t frames = 0;
    for (size_t k = 1; k < keys; ++k) {
        const int64_t d = keyFrame(keyTimes[k]) - keyFrame(keyTimes[k - 1]);
        if (d > 0) frames += d;
        if (frames > kMaxAnimationFrames) {
            VQE_LOG(6, "trigger animation refused: its key times span more than %lld frames",
                    static_cast<long long>(kMaxAnimationFrames));
            return -1;
        }
    }
    return frames;
}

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
    // Past the budget the animation is left out: the trigger runs at full strength.
    const int64_t frames = m_triggerItem->animationFrames();
    if (frames < 0) return;
    m_animValues.reserve(static_cast<size_t>(frames));
    for (size_t k = 1; k < keys; ++k) {
        const int32_t d = static_cast<int32_t>(vqe_ft_trigger_st::keyFrame(times[k]) -
                                               vqe_ft_trigger_st::keyFrame(times[k - 1]));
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
