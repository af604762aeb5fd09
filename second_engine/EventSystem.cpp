#include "second_engine/EventSystem.h"

#include "render_core/core/SharePtr.h"
#include "second_engine/EventComponent.h"

namespace QuorEngine {

EventSystem::Queue& EventSystem::queueOf(unsigned int layer) {
    std::unique_ptr<Queue>& queue = m_eventQueues[layer];
    if (!queue) queue = std::make_unique<Queue>();
    return *queue;
}

bool EventSystem::sendEvent(unsigned int layer, const Event& event) {
    queueOf(layer).push(event);
    return true;
}

size_t EventSystem::pendingEvents(unsigned int layer) const {
    auto it = m_eventQueues.find(layer);
    return it == m_eventQueues.end() ? 0 : it->second->size();
}

void EventSystem::onUpdate(unsigned int layer, double deltaTime) {
    Queue& queue = queueOf(layer);
    if (queue.empty()) return;
    const FrameContext context{deltaTime, m_scene};
    while (!queue.empty()) {
        // Stays valid while handlers queue more (ring slots and the overflow's
        // elements do not move).
        const Event& event = queue.front();
        const bool accepted = m_behaviors.forEachUntil([&](BehaviorComponent* behavior) {
            if (!behavior->isActiveOn(layer)) return false;
            // Kept alive across the call: the behaviour may remove itself.
            VRC::SharePtr<Component> keep(behavior);
            return behavior->onEvent(event, context);
        });
        if (!accepted) {
            m_eventComponents.forEachUntil([&](EventComponent* component) {
                if (!component->isActiveOn(layer) || !component->m_eventHandler) return false;
                VRC::SharePtr<Component> keep(component);
                // A copy: the handler may replace or drop itself.
                EventComponent::Handler handler = component->m_eventHandler;
                return handler(event, context);
            });
        }
        queue.pop();
    }
}

void EventSystem::onNotifyComponentAdded(Component* component) {
    if (!component) return;
    if (component->getBaseClassType() == BehaviorComponent::classTypeStatic())
        m_behaviors.add(static_cast<BehaviorComponent*>(component));
    else if (component->getClassType() == EventComponent::classTypeStatic())
        m_eventComponents.add(static_cast<EventComponent*>(component));
}

void EventSystem::onNotifyComponentRemoved(Component* component) {
    if (!component) return;
    if (component->getBaseClassType() == BehaviorComponent::classTypeStatic())
        m_behaviors.remove(static_cast<BehaviorComponent*>(component));
    else if (component->getClassType() == EventComponent::classTypeStatic())
        m_eventComponents.remove(static_cast<EventComponent*>(component));
}

}  // namespace QuorEngine
