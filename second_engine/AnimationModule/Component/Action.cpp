#include "second_engine/AnimationModule/Component/Action.h"

#include <algorithm>

#include "second_engine/QuorRegistry.h"

namespace QuorEngine {

Component* ActionEventContainer::clone() { return QuorRegistry::create<ActionEventContainer>(); }

void ActionEventContainer::addActionEvent(ActionEvent* action) {
    if (action) m_actionEvents.emplace_back(action);
}

void ActionEventContainer::removeActionEvent(size_t index) {
    if (index >= m_actionEvents.size()) return;
    // The running entry goes first: the list entry may be the last reference.
    ActionEvent* action = m_actionEvents[index].get();
    auto running = std::find(m_running.begin(), m_running.end(), action);
    if (running != m_running.end()) m_running.erase(running);
    m_actionEvents.erase(m_actionEvents.begin() + static_cast<std::ptrdiff_t>(index));
}

void ActionEventContainer::onStarted() {
    m_running.clear();
    // A copy holding references: an onStart may change the list.
    const std::vector<VRC::SharePtr<ActionEvent>> actions = m_actionEvents;
    for (const VRC::SharePtr<ActionEvent>& action : actions) {
        m_running.push_back(action.get());
        action->onStart(this);
    }
}

void ActionEventContainer::onAction(float seconds) {
    if (m_running.empty()) return;
    const std::vector<ActionEvent*> walk = m_running;
    std::vector<ActionEvent*> done;
    for (ActionEvent* raw : walk) {
        // Skip an action removed by an earlier callback of this walk.
        if (std::find(m_running.begin(), m_running.end(), raw) == m_running.end()) continue;
        VRC::SharePtr<ActionEvent> hold(raw);
        if (!raw->onUpdate(this, seconds)) {
            raw->onFinish(this);
            done.push_back(raw);
        }
    }
    for (ActionEvent* action : done) {
        auto it = std::find(m_running.begin(), m_running.end(), action);
        if (it != m_running.end()) m_running.erase(it);
    }
}

bool ActionSystem::isListed(const ActionEventContainer* container) const {
    return std::find(m_containers.begin(), m_containers.end(), container) != m_containers.end();
}

void ActionSystem::onUpdate(unsigned int layer, double deltaTime) {
    if (m_state == kStopped) return;
    const std::vector<ActionEventContainer*> containers = m_containers;
    if (containers.empty()) return;
    if (m_state == kStartRequested) {
        for (ActionEventContainer* container : containers) {
            if (isListed(container) && container->isActiveOn(layer)) container->onStarted();
        }
        m_state = kRunning;
    } else if (m_state != kRunning) {
        return;
    }
    for (ActionEventContainer* container : containers) {
        if (isListed(container) && container->isActiveOn(layer))
            container->onAction(static_cast<float>(deltaTime));
    }
}

void ActionSystem::onNotifyComponentAdded(Component* component) {
    if (!component || component->getClassType() != ActionEventContainer::classTypeStatic()) return;
    auto* container = static_cast<ActionEventContainer*>(component);
    if (!isListed(container)) m_containers.push_back(container);
}

void ActionSystem::onNotifyComponentRemoved(Component* component) {
    if (!component || component->getClassType() != ActionEventContainer::classTypeStatic()) return;
    auto it = std::find(m_containers.begin(), m_containers.end(), component);
    if (it != m_containers.end()) m_containers.erase(it);
}

}  // namespace QuorEngine
