#pragma once
// What the parallel and sequence actions share: the list of inner actions, its
// setup, and starting, stopping and resetting all of them.  Each subclass
// decides how time and pause/resume reach the inner actions.

#include <vector>

#include "effect/effect_framework/action/Action.h"

namespace VQE {

class CompositeAction : public Action {
public:
    // Takes the non-null actions in order; without any the action is done at once.
    bool init(const std::vector<Action*>& actions);

    size_t size() const { return m_actions.size(); }

protected:
    void onStart() override;
    void onStop() override;
    void onReset() override;

    std::vector<VRC::SharePtr<Action>> m_actions;
};

}  // namespace VQE
