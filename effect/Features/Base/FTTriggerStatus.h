#pragma once
// Per-filter trigger state machine of the older face-distortion and overlay
// features: a detected action (bits of an action mask) starts a cycle that
// waits some frames, fades the strength in over a sampled curve, optionally
// fades it out again and repeats; the trigger may stop when the action is
// gone, hold its last strength, and fire only once until reset.
// Frame thread only; the configuration is owned by the filter.

#include <cstdint>
#include <vector>

namespace VQE {

struct vqe_ft_trigger_st {
    int32_t actionMask = 0;        // "triggerType"; 0: no action needed
    int32_t delay = 0;             // "triggerDelay", frames
    int32_t loopCount = 0;         // "triggerLoop"; 0: without limit
    bool stopWithoutAction = false;  // "triggerStop"
    bool keep = false;             // "triggerKeep"
    bool once = false;             // "disableOnceTrigger"
    bool animation = false;        // "animationEnabale"
    bool autoReverse = false;      // "animationAutoReverse"
    int32_t animationLength = 0;   // "animationDuration", frames
    std::vector<double> keyValues;  // "animationKeyValues"
    std::vector<double> keyTimes;   // "animationKeyTimes", frames

    // A key time as a frame number (NaN and values past the int range clamped).
    static int64_t keyFrame(double time);
    // Frames between the first and last key of both lists (the values an
    // animation table holds); -1, with a refusal line, past the budget.
    int64_t animationFrames() const;
};

enum FTTiggerStatus : int32_t {
    FT_TRIGGER_IDLE = 0,
    FT_TRIGGER_DELAYING = 1,
    FT_TRIGGER_FADING_IN = 2,
    FT_TRIGGER_FADING_OUT = 3,
    FT_TRIGGER_CYCLE_END = 4,
    // The same values as the big-mouth machine names them.
    FT_TRIGGER_DELAY = FT_TRIGGER_DELAYING,
    FT_TRIGGER_ANIMATING = FT_TRIGGER_FADING_IN,
    FT_TRIGGER_REVERSING = FT_TRIGGER_FADING_OUT,
    FT_TRIGGER_ACTIVE = FT_TRIGGER_CYCLE_END,
};

class FTTriggerStatus {
public:
    void setTriggerItem(vqe_ft_trigger_st* item);
    // Appends the curve, sampled once per frame, to the table.
    void calcLinearAnimationValue();
    // The strength factor of the current frame: 1 outside the table.
    float calculateAnimationValue() const;
    void resetStatus();
    void switchTiggerStatus(int32_t actions);
    static bool hitAcition(int32_t actions, int32_t mask) { return mask == 0 || (actions & mask) != 0; }

    FTTiggerStatus getStatus() const { return m_status; }
    int32_t getDelayFrames() const { return m_delayFrames; }
    int32_t getCycleCount() const { return m_cycleCount; }
    int32_t getAnimIndex() const { return m_animIndex; }
    bool isFinished() const { return m_finished; }
    const std::vector<float>& getAnimValues() const { return m_animValues; }

private:
    vqe_ft_trigger_st* m_triggerItem = nullptr;
    int32_t m_delayFrames = 0;
    int32_t m_cycleCount = 0;
    int32_t m_animIndex = 0;
    bool m_finished = false;
    FTTiggerStatus m_status = FT_TRIGGER_IDLE;
    std::vector<float> m_animValues;
};

}  // namespace VQE
