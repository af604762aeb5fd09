#pragma once
// Keeps the registered timed actions alive and steps each once per frame with
// the milliseconds since the previous frame; drops them once done.  Groups
// actions by actor so all actions of one actor can be paused, resumed or removed
// together.  Frame thread only; no locks.
//
// Time spent paused or stopped is never handed to the actions: the first update
// after start, resume or stop steps with 0 ms.  An action that completes during
// a step stays registered until the next update, which removes it unstepped.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/effect_framework/action/Action.h"

namespace VQE {

struct ActionRegistInfo {
    VRC::SharePtr<Action> m_action;  // the registration keeps the action alive
    Actor* m_actor = nullptr;        // the action's actor when it was registered
};

struct ActorRegistInfo {
    std::vector<Action*> m_actions;  // registered actions, in registration order
};

enum ActionManagerState : int32_t {
    ACTION_MANAGER_INITING = 0,
    ACTION_MANAGER_PAUSED = 1,
    ACTION_MANAGER_RUNNING = 2,
    ACTION_MANAGER_STOPPED = 3,
};

class ActionManager {
public:
    ActionManager() = default;
    ~ActionManager() = default;
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // nowMs: the wall-clock time in milliseconds.
    void update(long long nowMs);

    // Registers and starts an action (a stopped or done one begins again); one already registered is left as it is.
    void addAction(Action* action);
    void removeAction(Action* action);
    void removeAction(Actor* actor);
    void removeActionByCondition(const std::function<bool(ActionRegistInfo*)>& condition);
    void removeActionByTag(const std::string& tag);
    void removeActionByGroupTag(const std::string& tag);

    void pauseAction(Action* action);
    void resumeAction(Action* action);
    void pauseActor(Actor* actor);
    void resumeActor(Actor* actor);

    void start();
    void stop();
    void pause();
    void resume();
    bool isRuning() const { return m_state == ACTION_MANAGER_RUNNING; }
    bool isPaused() const { return m_state == ACTION_MANAGER_PAUSED; }
    bool isStopped() const { return m_state == ACTION_MANAGER_STOPPED; }

    bool isRegistered(const Action* action) const;
    size_t actionCount() const { return m_actions.size(); }
    // Actions of an actor in registration order; null when the actor has no entry.
    const ActorRegistInfo* actorInfo(Actor* actor) const;

private:
    std::unordered_map<Action*, std::unique_ptr<ActionRegistInfo>> m_actions;
    std::unordered_map<Actor*, std::unique_ptr<ActorRegistInfo>> m_actors;
    long long m_lastTime = 0;
    int32_t m_state = ACTION_MANAGER_INITING;
};

}  // namespace VQE
