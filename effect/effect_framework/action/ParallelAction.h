#pragma once
// Runs its actions together, each stepped with the frame's time; done when all are.

#include "effect/effect_framework/action/CompositeAction.h"

namespace VQE {

class ParallelAction : public CompositeAction {
public:
    static VRC::SharePtr<ParallelAction> create(Action* first, Action* second);

    // Appends a further action; a null one is ignored.
    void addAction(Action* action);

protected:
    void elapse(float dt) override;
    void onPause() override;
    void onResume() override;
};

}  // namespace VQE
