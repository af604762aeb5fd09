#pragma once
// The base of everything attached to an entity.  An entity holds its
// components by reference; a component points back without one, so dropping
// the entity's list element frees a component nobody else holds.  Frame
// thread only.

#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Guid.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"

namespace LustrinEngine {

class Entity;
class Transform;
class EffectNode;
class Prefab;

// Listener events of a component.
enum LTGComponentEventId {
    COMPONENT_EVENT_ENABLED = 0,
    COMPONENT_EVENT_DISABLED = 1,
};

class Component : public Object {
    LTG_DECLARE_RTTI(Component)
public:
    Component();

    // When true an entity keeps at most one component of this class through
    // addComponentBy and cloneComponentOf.
    virtual bool isUniqueInEntity() const { return true; }
    virtual void onNotifyAttachedToEntity() {}
    virtual void onNotifyDetachedToEntity() {}
    virtual void setEnable(bool enable);
    // A new unattached component of the same class with the cloned properties copied.
    virtual Component* instantiate();

    // False (nothing changes) when the component already belongs to an entity.
    bool onAttachToEntity(Entity* entity);
    bool onDetachToEntity(Entity* entity);

    bool isEnabled() const { return m_enabled; }
    // Enabled and, when attached, on a visible entity.
    bool isInheritedEnabled() const;
    Entity* getEntity() const { return m_entity; }
    Transform* getTransform() const;
    // The effect node of the hierarchy's root entity; none until effect nodes exist.
    EffectNode* getEffectNode() const;
    Component* getPrefabObject() const;

    // The prefab the component was made from.
    Prefab* getPrefab() const { return m_prefab.get(); }
    void setPrefab(Prefab* prefab);
    const Guid& getPrefabObjectGuid() const { return m_prefabObjectGuid; }
    void setPrefabObjectGuid(const Guid& guid) { m_prefabObjectGuid = guid; }

protected:
    ~Component() override;

private:
    friend class ComponentRTTI;
    SharePtr<Prefab> m_prefab;
    Guid m_prefabObjectGuid;
    Entity* m_entity = nullptr;
    bool m_enabled = true;
};

}  // namespace LustrinEngine
