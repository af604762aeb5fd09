#pragma once
// A named collection of actions over an action manager: a feature keeps its
// actions here under their tags (one per tag) and starts, pauses, resumes or
// stops them by tag.  Tags not in the set are ignored.  Destroying the set stops
// its actions and removes them from the manager, which must outlive the set.

#include <string>
#include <unordered_map>

#include "effect/effect_framework/action/Action.h"

namespace VQE {

class ActionManager;

class ActionSet : public VRC::Referenced {
public:
    // Null without a manager.
    static VRC::SharePtr<ActionSet> create(ActionManager* manager);
    ~ActionSet() override;

    void attachActionManager(ActionManager* manager) { m_manager = manager; }

    // Stores the action under its tag, replacing (and unregistering, without stopping) an earlier one.
    void addAction(Action* action);
    void startAction(const std::string& tag);
    void pauseAction(const std::string& tag);
    void resumeAction(const std::string& tag);
    void stopAction(const std::string& tag);
    void removeAction(const std::string& tag);
    // As startAction for every action: stopped or done ones begin again, running ones keep running.
    void startAllAction();
    void stopAllAction();
    void pauseAllAction();
    void resumeAllAction();

    Action* getAction(const std::string& tag) const;
    size_t size() const { return m_actions.size(); }

private:
    explicit ActionSet(ActionManager* manager) : m_manager(manager) {}

    std::unordered_map<std::string, VRC::SharePtr<Action>> m_actions;
    ActionManager* m_manager = nullptr;  // not owned
};

}  // namespace VQE
