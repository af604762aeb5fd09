#pragma once
// A named node of a scene: one transform and a list of components.
//
// Design rules: an entity is created and deleted by its scene; it owns its
// transform and holds its components (one per class name).  Deleting it
// removes its components (telling the scene's systems) and leaves its child
// entities as roots.  Objects that keep a raw pointer to another entity hold
// an EntityRef, which reads null once that entity is gone.  Frame thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "render_core/core/Name.h"
#include "render_core/core/SharePtr.h"
#include "second_engine/Component.h"
#include "second_engine/Transform.h"

namespace QuorEngine {

class Scene;

class Entity {
public:
    Entity();
    explicit Entity(const VRC::Name& name);
    virtual ~Entity();
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    const VRC::Name& getName() const { return m_name; }
    void setName(const VRC::Name& name) { m_name = name; }
    Transform& getTransform() { return m_transform; }
    const Transform& getTransform() const { return m_transform; }
    Scene* getScene() const { return m_scene; }

    void setVisible(bool visible) { m_visible = visible; }
    bool isVisible() const { return m_visible; }
    // False when this entity or an ancestor is invisible.
    bool isInheritedVisible() const;

    // The component of that class: the existing one, or a new one reported to
    // the scene's systems; null for an unregistered name.
    Component* addComponent(const VRC::Name& className);
    template <class T>
    T* addComponent() {
        return static_cast<T*>(addComponent(T::classTypeStatic()));
    }
    // Index of the component of that class, or the count when absent.
    size_t findComponent(const VRC::Name& className) const;
    Component* getComponent(const VRC::Name& className) const;
    template <class T>
    T* getComponent() const {
        return static_cast<T*>(getComponent(T::classTypeStatic()));
    }
    bool removeComponent(const VRC::Name& className);
    void removeAllComponents();
    const std::vector<VRC::SharePtr<Component>>& getComponents() const { return m_components; }

    // The source's clone, attached and reported; null when a component of that class exists.
    Component* cloneComponentOf(Component* source);
    // Name, local matrix and clones of the components onto `target`.
    void cloneTo(Entity* target) const;

    // Shared with every EntityRef to this entity; expires with it.
    const std::shared_ptr<const bool>& lifeToken() const { return m_alive; }

    VRC::Name m_name;
    Transform m_transform;
    std::vector<VRC::SharePtr<Component>> m_components;
    bool m_visible = true;
    uint32_t m_tagMask = 0;
    uint64_t m_guid;
    uint32_t m_layer = 0;
    Scene* m_scene = nullptr;

private:
    std::shared_ptr<const bool> m_alive;
};

// A follower's handle on another entity: reads null once that entity is
// deleted, so a follower never touches a removed entity.
class EntityRef {
public:
    EntityRef() = default;
    explicit EntityRef(Entity* entity) { reset(entity); }

    void reset(Entity* entity = nullptr);
    // The entity, or null when none is set or it is gone.
    Entity* get() const { return m_life.expired() ? nullptr : m_entity; }
    // True when an entity was set and has been deleted since.
    bool expired() const { return m_entity && m_life.expired(); }
    // For followers: the entity, or null when it is gone, after which the
    // handle drops it and logs once, naming the follower.
    Entity* follow(const char* follower);

private:
    Entity* m_entity = nullptr;
    std::weak_ptr<const bool> m_life;
};

}  // namespace QuorEngine
