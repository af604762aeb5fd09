#pragma once
// Starts an action once its own elapsed time is above a delay.  The delayed
// action's first step is in the first frame past the delay.

#include "effect/effect_framework/action/Action.h"

namespace VQE {

class DelayAction : public Action {
public:
    // Null for a null action or a negative delay.
    static VRC::SharePtr<DelayAction> create(Action* action, float delayMs);

    bool init(Action* action, float delayMs);

    Actor* getActor() override { return m_action ? m_action->getActor() : nullptr; }
    void setActor(Actor* actor) override {
        if (m_action) m_action->setActor(actor);
    }
    bool isStarted() const { return m_started; }
    Action* getInnerAction() const { return m_action.get(); }

protected:
    void elapse(float dt) override;
    void onStart() override;
    void onPause() override;
    void onResume() override;
    void onStop() override;
    void onReset() override;

    VRC::SharePtr<Action> m_action;
    float m_delay = 0.0f;
    bool m_started = false;
};

}  // namespace VQE
