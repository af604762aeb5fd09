#include "scene_engine/Runtime/Engine/LustrinFramework/TransformSystem.h"

#include "scene_engine/Runtime/Engine/LustrinFramework/Entity.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Transform.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(TransformSystem, System, "TransformSystem", "LustrinEngine::TransformSystem")

void TransformSystem::onNotifyComponentAdded(Component* component) {
    if (!component || !component->isInstanceOfRTTI(Transform::getRTTIStatic())) return;
    m_transforms.pushBack(Variant(component));
    m_changed = true;
}

void TransformSystem::onNotifyComponentRemoved(Component* component) {
    if (!component || !component->isInstanceOfRTTI(Transform::getRTTIStatic())) return;
    if (Entity* e = component->getEntity()) {
        if (e->getTransformCache() == component) e->setTransformCache(nullptr);
    }
    m_transforms.erase(Variant(component));
    m_changed = true;
}

void TransformSystem::onUpdate(double) {
    if (!m_changed) return;
    Vector copy = m_transforms.copy();
    for (int i = 0; i < copy.size(); ++i) {
        Transform* t = static_cast<Transform*>(copy[i].getObject());
        Entity* e = t ? t->getEntity() : nullptr;
        if (!e) continue;
        e->setTransformCache(t);
        e->updateInheritedVisible(e->isInheritedVisible() && e->isSelfVisible());
    }
    m_changed = false;
}

}  // namespace LustrinEngine
