#pragma once
// Runs its actions one after the other.  The next action gets its first step in
// the frame after the previous one finished.

#include "effect/effect_framework/action/CompositeAction.h"

namespace VQE {

class SequenceAction : public CompositeAction {
public:
    static VRC::SharePtr<SequenceAction> create(Action* first, Action* second);

    int32_t getCurrent() const { return m_current; }

protected:
    void elapse(float dt) override;
    void onPause() override;
    void onResume() override;
    void onReset() override;

    int32_t m_current = -1;
};

}  // namespace VQE
