#include "second_engine/BehaviorSystem.h"

#include "render_core/core/SharePtr.h"
#include "second_engine/Component.h"

namespace QuorEngine {

template <class Call>
void BehaviorSystem::eachActive(unsigned int layer, Call call) {
    m_behaviors.forEach([&](BehaviorComponent* behavior) {
        if (!behavior->isActiveOn(layer)) return;
        // Kept alive across the call: the behaviour may remove itself.
        VRC::SharePtr<Component> keep(behavior);
        call(behavior);
    });
}

void BehaviorSystem::onUpdate(unsigned int layer, double deltaTime) {
    const FrameContext context{deltaTime, m_scene};
    eachActive(layer, [&](BehaviorComponent* behavior) {
        if (!behavior->m_started) {
            behavior->onStarted(context);
            behavior->m_started = true;
            // onStarted may have detached it.
            if (!behavior->isActiveOn(layer)) return;
        }
        behavior->onUpdate(context);
    });
}

void BehaviorSystem::onBeforeRender(unsigned int layer, const RenderContext& context) {
    eachActive(layer, [&](BehaviorComponent* b) { b->onBeforeRender(context); });
}

void BehaviorSystem::onRender(unsigned int layer, const RenderContext& context) {
    eachActive(layer, [&](BehaviorComponent* b) { b->onRender(context); });
}

void BehaviorSystem::onAfterRender(unsigned int layer, const RenderContext& context) {
    eachActive(layer, [&](BehaviorComponent* b) { b->onAfterRender(context); });
}

void BehaviorSystem::onNotifyComponentAdded(Component* component) {
    if (component && component->getBaseClassType() == BehaviorComponent::classTypeStatic())
        m_behaviors.add(static_cast<BehaviorComponent*>(component));
}

void BehaviorSystem::onNotifyComponentRemoved(Component* component) {
    if (component && component->getBaseClassType() == BehaviorComponent::classTypeStatic())
        m_behaviors.remove(static_cast<BehaviorComponent*>(component));
}

}  // namespace QuorEngine
