#pragma once
// Runs an action a number of times, or forever.  Between two runs the inner
// action gets one restarting step (its first step) whose time does not count.

#include "effect/effect_framework/action/Action.h"

namespace VQE {

class RepeatAction : public Action {
public:
    // Null (and a log line) for a null action or zero runs.
    static VRC::SharePtr<RepeatAction> create(Action* action, unsigned int times);
    static VRC::SharePtr<RepeatAction> createForever(Action* action);

    bool init(Action* action, bool forever, unsigned int times);

    int32_t getRepeatCount() const { return m_repeatCount; }
    Action* getInnerAction() const { return m_action.get(); }

protected:
    void elapse(float dt) override;
    void onStart() override;
    void onPause() override;
    void onResume() override;
    void onStop() override;
    void onReset() override;

    bool m_repeatForever = false;
    uint32_t m_repeatTime = 0;
    int32_t m_repeatCount = 0;
    VRC::SharePtr<Action> m_action;
};

}  // namespace VQE
