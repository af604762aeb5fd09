#pragma once
// Trigger state machine of the big-mouth feature. A face action (bits of the
// trigger's mask) starts a run: wait the delay frames, play the animation
// curve forward, then loop, hold, stop or play it back. One call per frame
// may pass through several states; the state it stops in is kept.
// Frame thread only; the trigger record is borrowed from the configuration.

#include <cstdint>
#include <vector>

#include "effect/Features/Base/FTTriggerStatus.h"

namespace VQE {

class FTTriggerStatusV2 {
public:
    // Keeps the record (may be null: the machine then does nothing) and builds
    // the per-frame animation values.
    void setTriggerItem(vqe_ft_trigger_st* trigger);
    void calcLinearAnimationValue();
    // values[frame], or 1 when the frame is outside the table.
    float calculateAnimationValue() const;
    void resetStatus();

    void switchTiggerStatus(int32_t action);
    // One frame of the machine from `state`; answers the state it stops in.
    FTTiggerStatus switchTiggerStatus(FTTiggerStatus state, int32_t action, const vqe_ft_trigger_st* trigger);

    static bool hitAcition(int32_t action, int32_t triggerType) {
        return triggerType == 0 || (action & triggerType) != 0;
    }
    static bool needTriggerKeep(int32_t action, const vqe_ft_trigger_st* trigger) {
        return trigger && hitAcition(action, trigger->actionMask) && trigger->keep;
    }

    FTTiggerStatus getStatus() const { return m_status; }
    void setStatus(FTTiggerStatus status) { m_status = status; }
    int32_t getDelayCount() const { return m_delayCount; }
    int32_t getLoopCount() const { return m_loopCount; }
    int32_t getAnimationFrame() const { return m_animationFrame; }
    bool isOnceDone() const { return m_onceDone; }
    const std::vector<float>& getAnimationValues() const { return m_animationValues; }

private:
    vqe_ft_trigger_st* m_trigger = nullptr;
    int32_t m_delayCount = 0;
    int32_t m_loopCount = 0;
    int32_t m_animationFrame = 0;
    bool m_onceDone = false;
    FTTiggerStatus m_status = FT_TRIGGER_IDLE;
    std::vector<float> m_animationValues;
};

}  // namespace VQE
