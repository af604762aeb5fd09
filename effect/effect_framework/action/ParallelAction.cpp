#include "effect/effect_framework/action/ParallelAction.h"

namespace VQE {

VRC::SharePtr<ParallelAction> ParallelAction::create(Action* first, Action* second) {
    VRC::SharePtr<ParallelAction> parallel(new ParallelAction());
    parallel->init({first, second});
    return parallel;
}

void ParallelAction::addAction(Action* action) {
    if (action) m_actions.emplace_back(action);
}

void ParallelAction::elapse(float dt) {
    bool allDone = true;
    for (auto& a : m_actions) {
        a->step(dt);  // a finished item ignores its step
        allDone = allDone && a->isDone();
    }
    if (allDone) done();
}

void ParallelAction::onPause() {
    for (auto& a : m_actions) a->pause();
}
void ParallelAction::onResume() {
    for (auto& a : m_actions) a->resume();
}

}  // namespace VQE
