#include "second_engine/Component.h"

#include "render_core/framework/spatial/BoundingBox.h"
#include "second_engine/Entity.h"

namespace QuorEngine {

bool Component::onAttachToEntity(Entity* entity) {
    if (m_entity || !entity) return false;
    m_entity = entity;
    onNotifyAttachedToEntity();
    return true;
}

bool Component::onDetachToEntity(Entity* entity) {
    (void)entity;
    if (!m_entity) return false;
    onNotifyDetachedToEntity();
    m_entity = nullptr;
    return true;
}

Transform* Component::getTransform() { return m_entity ? &m_entity->getTransform() : nullptr; }

const Transform* Component::getTransform() const {
    return m_entity ? &m_entity->getTransform() : nullptr;
}

bool Component::isInheritedEnabled() const {
    return m_entity && m_entity->isInheritedVisible() && m_enabled;
}

bool Component::isActiveOn(unsigned int layer) const {
    return m_entity && m_entity->m_layer == layer && isInheritedEnabled();
}

void Component::setEnable(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    if (enabled)
        onNotifyEnabled();
    else
        onNotifyDisabled();
}

}  // namespace QuorEngine
