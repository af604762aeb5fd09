#include "scene_engine/Runtime/Engine/LustrinFramework/BehaviorComponent.h"

#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(FrameContext, Object, "FrameContext", "LustrinEngine::FrameContext")
LTG_CLASS_RTTI(RenderContext, Object, "RenderContext", "LustrinEngine::RenderContext")
LTG_CLASS_RTTI(BehaviorComponent, Component, "BehaviorComponent", "LustrinEngine::BehaviorComponent")
LTG_CLASS_RTTI(BehaviorSystem, System, "BehaviorSystem", "LustrinEngine::BehaviorSystem")

namespace {
bool isBehavior(Component* c) { return c && c->isInstanceOfRTTI(BehaviorComponent::getRTTIStatic()); }
}  // namespace

BehaviorSystem::BehaviorSystem() : m_context(new FrameContext()) {}

void BehaviorSystem::onNotifyComponentAdded(Component* component) {
    if (isBehavior(component)) m_behaviors.pushBack(Variant(component));
}

void BehaviorSystem::onNotifyComponentRemoved(Component* component) {
    if (isBehavior(component)) m_behaviors.erase(Variant(component));
}

void BehaviorSystem::onStart() {
    m_context->frameTime = 0.0;
    m_context->scene = getScene();
    Vector copy = m_behaviors.copy();
    for (int i = 0; i < copy.size(); ++i) {
        BehaviorComponent* b = static_cast<BehaviorComponent*>(copy[i].getObject());
        if (!b || b->isStarted()) continue;
        b->onStarted(m_context);
        b->setStarted(true);
    }
}

void BehaviorSystem::onUpdate(double dt) {
    m_context->frameTime = dt;
    m_context->scene = getScene();
    Vector copy = m_behaviors.copy();
    for (int i = 0; i < copy.size(); ++i) {
        BehaviorComponent* b = static_cast<BehaviorComponent*>(copy[i].getObject());
        if (b && b->isInheritedEnabled()) b->onUpdate(m_context);
    }
}

}  // namespace LustrinEngine
