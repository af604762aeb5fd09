#pragma once
// Observer of an action's life.  Every hook is optional (empty by default).

#include "render_core/core/Referenced.h"

namespace VQE {

class Action;

class ActionListener : public VRC::Referenced {
public:
    virtual void onActionStart(Action* /*action*/, float /*dt*/) {}
    virtual void onActionPause(Action* /*action*/) {}
    virtual void onActionResume(Action* /*action*/) {}
    virtual void onActionUpdate(Action* /*action*/, float /*progress*/, float /*elapsed*/) {}
    virtual void onActionDone(Action* /*action*/) {}
    virtual void onActionStop(Action* /*action*/) {}
};

}  // namespace VQE
