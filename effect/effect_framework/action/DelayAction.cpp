#include "effect/effect_framework/action/DelayAction.h"

#include "foundation/log/VQELog.h"

namespace VQE {

VRC::SharePtr<DelayAction> DelayAction::create(Action* action, float delayMs) {
    VRC::SharePtr<DelayAction> delay(new DelayAction());
    if (!delay->init(action, delayMs)) return nullptr;
    return delay;
}

bool DelayAction::init(Action* action, float delayMs) {
    if (!action || !(delayMs >= 0.0f)) {
        VQE_LOGW("Action: DelayAction init fail, action %p, delay %f", static_cast<void*>(action),
                 static_cast<double>(delayMs));
        return false;
    }
    m_action = action;
    m_delay = delayMs;
    reset();
    return true;
}

void DelayAction::elapse(float dt) {
    if (m_elapsed > m_delay) m_started = true;
    if (!m_started) return;
    m_action->step(dt);
    if (m_action->isDone()) done();
}

void DelayAction::onStart() {
    if (m_action) m_action->start();
}
void DelayAction::onPause() {
    if (m_started && m_action) m_action->pause();
}
void DelayAction::onResume() {
    if (m_started && m_action) m_action->resume();
}
void DelayAction::onStop() {
    if (m_action) m_action->stop();
}
void DelayAction::onReset() {
    m_started = false;
    if (m_action) m_action->reset();
}

}  // namespace VQE
