#include "effect/effect_framework/action/ActionManager.h"

#include <algorithm>

namespace VQE {

void ActionManager::update(long long nowMs) {
    if (m_state != ACTION_MANAGER_RUNNING) return;
    long long dt = m_lastTime == 0 ? 0 : nowMs - m_lastTime;
    // A wall clock set back would run the actions backwards.
    if (dt < 0) dt = 0;
    m_lastTime = nowMs;

    // Steps may add or remove actions (listeners, hooks): walk a snapshot that
    // keeps each action alive and skip what is no longer registered.
    std::vector<VRC::SharePtr<Action>> visit;
    visit.reserve(m_actions.size());
    for (auto& entry : m_actions) visit.push_back(entry.second->m_action);

    std::vector<Action*> finished;
    for (auto& action : visit) {
        if (!isRegistered(action.get())) continue;
        if (action->isDone()) {
            finished.push_back(action.get());
        } else if (!action->isPaused() && !action->isStopped()) {
            action->step(static_cast<float>(dt));
        }
    }
    for (Action* action : finished) removeAction(action);
}

bool ActionManager::isRegistered(const Action* action) const {
    return m_actions.count(const_cast<Action*>(action)) != 0;
}

const ActorRegistInfo* ActionManager::actorInfo(Actor* actor) const {
    auto found = m_actors.find(actor);
    return found == m_actors.end() ? nullptr : found->second.get();
}

void ActionManager::addAction(Action* action) {
    if (!action || isRegistered(action)) return;
    action->start();
    auto info = std::make_unique<ActionRegistInfo>();
    info->m_action = action;
    info->m_actor = action->getActor();
    Actor* actor = info->m_actor;
    m_actions.emplace(action, std::move(info));
    if (actor) {
        auto& entry = m_actors[actor];
        if (!entry) entry = std::make_unique<ActorRegistInfo>();
        entry->m_actions.push_back(action);
    }
}

void ActionManager::removeAction(Action* action) {
    auto found = m_actions.find(action);
    if (found == m_actions.end()) return;
    auto actor = m_actors.find(found->second->m_actor);
    if (actor != m_actors.end()) {
        auto& list = actor->second->m_actions;
        list.erase(std::remove(list.begin(), list.end(), action), list.end());
    }
    // Taking the registration out first: releasing it may destroy the action.
    std::unique_ptr<ActionRegistInfo> info = std::move(found->second);
    m_actions.erase(found);
}

void ActionManager::removeAction(Actor* actor) {
    auto found = m_actors.find(actor);
    if (found == m_actors.end()) return;
    const std::vector<Action*> actions = found->second->m_actions;
    for (Action* action : actions) removeAction(action);
    m_actors.erase(actor);
}

void ActionManager::removeActionByCondition(const std::function<bool(ActionRegistInfo*)>& condition) {
    if (!condition) return;
    std::vector<Action*> selected;
    for (auto& entry : m_actions)
        if (condition(entry.second.get())) selected.push_back(entry.first);
    for (Action* action : selected) removeAction(action);
}

void ActionManager::removeActionByTag(const std::string& tag) {
    removeActionByCondition([&](ActionRegistInfo* info) { return info->m_action->getTag() == tag; });
}

void ActionManager::removeActionByGroupTag(const std::string& tag) {
    removeActionByCondition([&](ActionRegistInfo* info) { return info->m_action->getGroupTag() == tag; });
}

void ActionManager::pauseAction(Action* action) {
    if (action) action->pause();
}

void ActionManager::resumeAction(Action* action) {
    if (action) action->resume();
}

void ActionManager::pauseActor(Actor* actor) {
    auto found = m_actors.find(actor);
    if (found == m_actors.end()) return;
    const std::vector<Action*> actions = found->second->m_actions;  // a hook may change the list
    for (Action* action : actions)
        if (isRegistered(action)) action->pause();
}

void ActionManager::resumeActor(Actor* actor) {
    auto found = m_actors.find(actor);
    if (found == m_actors.end()) return;
    const std::vector<Action*> actions = found->second->m_actions;
    for (Action* action : actions)
        if (isRegistered(action)) action->resume();
}

void ActionManager::start() {
    if (m_state == ACTION_MANAGER_INITING || m_state == ACTION_MANAGER_STOPPED) m_state = ACTION_MANAGER_RUNNING;
}

void ActionManager::pause() {
    if (m_state == ACTION_MANAGER_RUNNING) m_state = ACTION_MANAGER_PAUSED;
}

void ActionManager::resume() {
    if (m_state != ACTION_MANAGER_PAUSED) return;
    m_state = ACTION_MANAGER_RUNNING;
    m_lastTime = 0;
}

void ActionManager::stop() {
    if (m_state == ACTION_MANAGER_STOPPED) return;
    m_state = ACTION_MANAGER_STOPPED;
    m_lastTime = 0;
}

}  // namespace VQE
