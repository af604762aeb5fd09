#pragma once
// Runs its actions together, each stepped with the frame's time; done when all are.

#include <vector>

#include "effect/effect_framework/action/Action.h"

namespace VQE {

class ParallelAction : public Action {
public:
    static VRC::SharePtr<ParallelAction> create(Action* first, Action* second);

    // Takes the non-null actions in order; without any the action is done at once.
    bool init(const std::vector<Action*>& actions);
    // Appends a further action; a null one is ignored.
    void addAction(Action* action);

    size_t size() const { return m_actions.size(); }

protected:
    void elapse(float dt) override;
    void onStart() override;
    void onPause() override;
    void onResume() override;
    void onStop() override;
    void onReset() override;

    std::vector<VRC::SharePtr<Action>> m_actions;
};

}  // namespace VQE
