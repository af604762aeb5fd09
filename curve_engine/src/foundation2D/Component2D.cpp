#include "curve_engine/src/foundation2D/Component2D.h"

#include "curve_engine/src/foundation2D/Entity2D.h"

namespace CurveEngine {

bool Component2D::onAttachToEntity(Entity2D* entity) {
    if (m_entity || !entity) return false;
    m_entity = entity;
    onNotifyAttachedToEntity();
    return true;
}

bool Component2D::onDetachToEntity(Entity2D*) {
    if (!m_entity) return false;
    onNotifyDetachedToEntity();
    m_entity = nullptr;
    return true;
}

Transform2D* Component2D::getTransform() const { return m_entity ? m_entity->getTransform() : nullptr; }

}  // namespace CurveEngine
