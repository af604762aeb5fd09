#include "effect/effect_framework/action/ActionSet.h"

#include <vector>

#include "effect/effect_framework/action/ActionManager.h"

namespace VQE {

VRC::SharePtr<ActionSet> ActionSet::create(ActionManager* manager) {
    if (!manager) return nullptr;
    return VRC::SharePtr<ActionSet>(new ActionSet(manager));
}

ActionSet::~ActionSet() {
    for (auto& entry : m_actions) {
        entry.second->stop();
        if (m_manager) m_manager->removeAction(entry.second.get());
    }
    m_actions.clear();
}

Action* ActionSet::getAction(const std::string& tag) const {
    auto found = m_actions.find(tag);
    return found == m_actions.end() ? nullptr : found->second.get();
}

void ActionSet::addAction(Action* action) {
    if (!action) return;
    VRC::SharePtr<Action> keep(action);  // the old entry may be the only other owner
    auto found = m_actions.find(action->getTag());
    if (found != m_actions.end()) {
        if (m_manager && found->second.get() != action) m_manager->removeAction(found->second.get());
        found->second = keep;
        return;
    }
    m_actions.emplace(action->getTag(), keep);
}

void ActionSet::startAction(const std::string& tag) {
    Action* action = getAction(tag);
    if (!action) return;
    action->start();
    if (m_manager) m_manager->addAction(action);
}

void ActionSet::pauseAction(const std::string& tag) {
    if (Action* action = getAction(tag)) action->pause();
}

void ActionSet::resumeAction(const std::string& tag) {
    if (Action* action = getAction(tag)) action->resume();
}

void ActionSet::stopAction(const std::string& tag) {
    if (Action* action = getAction(tag)) action->stop();
}

void ActionSet::removeAction(const std::string& tag) {
    auto found = m_actions.find(tag);
    if (found == m_actions.end()) return;
    VRC::SharePtr<Action> action = found->second;
    m_actions.erase(found);
    action->stop();
    if (m_manager) m_manager->removeAction(action.get());
}

void ActionSet::startAllAction() {
    for (auto& entry : m_actions) {
        entry.second->start();
        if (m_manager) m_manager->addAction(entry.second.get());
    }
}

void ActionSet::stopAllAction() {
    for (auto& entry : m_actions) entry.second->stop();
}

void ActionSet::pauseAllAction() {
    for (auto& entry : m_actions) entry.second->pause();
}

void ActionSet::resumeAllAction() {
    for (auto& entry : m_actions) entry.second->resume();
}

}  // namespace VQE
