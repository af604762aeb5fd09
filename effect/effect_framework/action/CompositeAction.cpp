#include "effect/effect_framework/action/CompositeAction.h"

namespace VQE {

bool CompositeAction::init(const std::vector<Action*>& actions) {
    m_actions.clear();
    for (Action* a : actions)
        if (a) m_actions.emplace_back(a);
    reset();
    if (m_actions.empty()) done();
    return true;
}

void CompositeAction::onStart() {
    for (auto& a : m_actions) a->start();
}
void CompositeAction::onStop() {
    for (auto& a : m_actions) a->stop();
}
void CompositeAction::onReset() {
    for (auto& a : m_actions) a->reset();
}

}  // namespace VQE
