#include "effect/effect_framework/action/RepeatAction.h"

#include "foundation/log/VQELog.h"

namespace VQE {

VRC::SharePtr<RepeatAction> RepeatAction::create(Action* action, unsigned int times) {
    VRC::SharePtr<RepeatAction> repeat(new RepeatAction());
    if (!repeat->init(action, false, times)) return nullptr;
    return repeat;
}

VRC::SharePtr<RepeatAction> RepeatAction::createForever(Action* action) {
    VRC::SharePtr<RepeatAction> repeat(new RepeatAction());
    if (!repeat->init(action, true, 0)) return nullptr;
    return repeat;
}

bool RepeatAction::init(Action* action, bool forever, unsigned int times) {
    if (!action || (times == 0 && !forever)) {
        VQE_LOGI("Action: Error!!! RepeatAction init fail !!! nullptr == action？%d, repeatForever: %d, repeatTime: %d",
                 action ? 0 : 1, forever ? 1 : 0, times);
        return false;
    }
    reset();
    m_repeatTime = times;
    m_repeatForever = forever;
    m_action = action;
    return true;
}

void RepeatAction::elapse(float dt) {
    m_action->step(dt);
    if (m_action->isDone()) {
        m_action->reset();
        ++m_repeatCount;
    }
    if (!m_repeatForever && m_repeatCount >= static_cast<int64_t>(m_repeatTime)) done();
}

void RepeatAction::onStart() {
    if (m_action) m_action->start();
}
void RepeatAction::onPause() {
    if (m_action) m_action->pause();
}
void RepeatAction::onResume() {
    if (m_action) m_action->resume();
}
void RepeatAction::onStop() {
    if (m_action) m_action->stop();
}
void RepeatAction::onReset() { m_repeatCount = 0; }

}  // namespace VQE
