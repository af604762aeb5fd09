#include "effect/effect_framework/action/SequenceAction.h"

namespace VQE {

VRC::SharePtr<SequenceAction> SequenceAction::create(Action* first, Action* second) {
    VRC::SharePtr<SequenceAction> sequence(new SequenceAction());
    sequence->init({first, second});
    return sequence;
}

void SequenceAction::elapse(float dt) {
    if (m_actions.empty()) {
        done();
        return;
    }
    if (m_current < 0) m_current = 0;
    Action* current = m_actions[static_cast<size_t>(m_current)].get();
    current->step(dt);
    if (!current->isDone()) return;
    if (static_cast<size_t>(m_current) + 1 >= m_actions.size()) {
        m_current = -1;
        done();
    } else {
        ++m_current;
    }
}

void SequenceAction::onPause() {
    if (m_current >= 0) m_actions[static_cast<size_t>(m_current)]->pause();
}
void SequenceAction::onResume() {
    if (m_current >= 0) m_actions[static_cast<size_t>(m_current)]->resume();
}
void SequenceAction::onReset() {
    m_current = -1;
    CompositeAction::onReset();
}

}  // namespace VQE
