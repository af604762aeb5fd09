#pragma once
// Components carry the behaviour and data of entities.
//
// Design rules: a component is created by class name through the registry,
// attached to one entity (at most one component of a class per entity),
// reported to every system of the scene, and ends with QuorRegistry::destroy
// after detachment.  A detached component has no transform and is not
// enabled.  Frame thread only.

#include "render_core/core/Name.h"
#include "second_engine/QuorClass.h"

namespace VRC {
class RenderObject;
class BoundingBox;
}  // namespace VRC

namespace QuorEngine {

class Entity;
class Scene;
class Transform;
class Event;
struct RenderContext;

// Handed to behaviour callbacks and event handlers.
struct FrameContext {
    double deltaTime = 0.0;  // seconds since the previous frame
    Scene* scene = nullptr;
};

class Component : public QuorCloneableObject<Component> {
    QUOR_CLASS_NAMES("Component", "Component")

public:
    // True when it attached; false (nothing changed) when already attached.
    bool onAttachToEntity(Entity* entity);
    bool onDetachToEntity(Entity* entity);

    virtual void onNotifyAttachedToEntity() {}
    virtual void onNotifyDetachedToEntity() {}
    virtual void onNotifyEnabled() {}
    virtual void onNotifyDisabled() {}

    Entity* getEntity() const { return m_entity; }
    // The entity's transform; null when detached.
    Transform* getTransform();
    const Transform* getTransform() const;

    // Enabled, attached, and every entity up the transform chain visible.
    bool isInheritedEnabled() const;
    // isInheritedEnabled and on that layer: what every system tests.
    bool isActiveOn(unsigned int layer) const;
    void setEnable(bool enabled);
    bool isEnabled() const { return m_enabled; }

    const VRC::Name& getName() const { return m_name; }
    void setName(const VRC::Name& name) { m_name = name; }

    VRC::Name m_name;
    Entity* m_entity = nullptr;
    bool m_enabled = true;
};

class BehaviorComponent : public Component {
    QUOR_CLASS_NAMES("BehaviorComponent", "Component")

public:
    // A re-attached behaviour starts again.
    void onNotifyAttachedToEntity() override { m_started = false; }

    virtual void onStarted(const FrameContext& context) { (void)context; }
    virtual void onUpdate(const FrameContext& context) { (void)context; }
    virtual void onBeforeRender(const RenderContext& context) { (void)context; }
    virtual void onRender(const RenderContext& context) { (void)context; }
    virtual void onAfterRender(const RenderContext& context) { (void)context; }
    // True when the event is consumed.
    virtual bool onEvent(const Event& event, const FrameContext& context) {
        (void)event;
        (void)context;
        return false;
    }

    bool m_started = false;
};

class RenderableComponent : public Component {
    QUOR_CLASS_NAMES("RenderableComponent", "Component")

public:
    virtual VRC::RenderObject* getRenderObject() = 0;
    virtual VRC::BoundingBox getBoundingBox() = 0;

    bool m_castShadow = false;
};

}  // namespace QuorEngine
