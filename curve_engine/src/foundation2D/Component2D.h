#pragma once
// Data and per-entity behaviour attached to one Entity2D; at most one per
// class on an entity.  The entity link is not counted: the entity owns its
// components.

#include "curve_engine/src/foundation2D/CurveClass.h"

namespace CurveEngine {

class Entity2D;
class Transform2D;

class Component2D : public CurveClass {
public:
    // Attaches to `entity` unless already attached (false, nothing changes).
    bool onAttachToEntity(Entity2D* entity);
    // Detaches when attached; the argument is not compared with the entity.
    bool onDetachToEntity(Entity2D* entity);

    virtual void onNotifyAttachedToEntity() {}
    virtual void onNotifyDetachedToEntity() {}

    // The attached entity's transform; null when detached.
    Transform2D* getTransform() const;
    Entity2D* getAttachedEntity() const { return m_entity; }
    void setEnable(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    bool isInheritedEnabled() const { return m_enabled; }

protected:
    Entity2D* m_entity = nullptr;
    bool m_enabled = true;
};

}  // namespace CurveEngine
