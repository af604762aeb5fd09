#pragma once
// Composes an action step by step: each step wraps the action built so far
// (delay, repeat, run with, after, before).  build() puts the tag and group
// tag on the outermost action, the one to register with the manager.
//
// A refused step (negative delay, zero or negative runs, a null action) leaves
// the builder without an action; every later step keeps it that way, so the
// caller sees a null result instead of a silently different composition.

#include <string>

#include "effect/effect_framework/action/Action.h"

namespace VQE {

class ActionBuilder {
public:
    ActionBuilder& setAction(const VRC::SharePtr<Action>& action);
    ActionBuilder& setTag(const std::string& tag);
    ActionBuilder& setGroupTag(const std::string& tag);
    ActionBuilder& setInterpolator(const VRC::SharePtr<Interpolator>& interpolator);
    ActionBuilder& setDelay(long delayMs);
    ActionBuilder& setRepeatForver();
    ActionBuilder& setRepeatTime(int times);
    // Runs b together with the current action (added to it when it already is a parallel action).
    ActionBuilder& runWith(const VRC::SharePtr<Action>& b);
    // Runs b after the current action.
    ActionBuilder& afterWith(const VRC::SharePtr<Action>& b);
    // Runs b before the current action.
    ActionBuilder& beforeWith(const VRC::SharePtr<Action>& b);
    ActionBuilder& build();

    const VRC::SharePtr<Action>& getAction() const { return m_action; }

    VRC::SharePtr<Action> m_action;
    std::string m_groupTag;
    std::string m_tag;

private:
    bool m_failed = false;
    ActionBuilder& fail();
};

}  // namespace VQE
