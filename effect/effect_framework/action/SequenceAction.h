#pragma once
// Runs its actions one after the other.  The next action gets its first step in
// the frame after the previous one finished.

#include <vector>

#include "effect/effect_framework/action/Action.h"

namespace VQE {

class SequenceAction : public Action {
public:
    static VRC::SharePtr<SequenceAction> create(Action* first, Action* second);

    // Takes the non-null actions in order; without any the sequence is done at once.
    bool init(const std::vector<Action*>& actions);

    int32_t getCurrent() const { return m_current; }
    size_t size() const { return m_actions.size(); }

protected:
    void elapse(float dt) override;
    void onStart() override;
    void onPause() override;
    void onResume() override;
    void onStop() override;
    void onReset() override;

    std::vector<VRC::SharePtr<Action>> m_actions;
    int32_t m_current = -1;
};

}  // namespace VQE
