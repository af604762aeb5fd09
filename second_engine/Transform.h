#pragma once
// An entity's place: position, orientation and scale relative to its parent,
// with lazily rebuilt local and world matrices.
//
// Design rules: the transform belongs to its entity; parent, children and
// listeners are not owned.  A change marks the world matrices of the whole
// subtree stale before any listener hears of it.  Deleting a transform leaves
// its children as roots (their world matrices follow).  Frame thread only.

#include <cstdint>
#include <vector>

#include "render_core/core/Mat4.h"
#include "render_core/core/Quat.h"
#include "render_core/core/Vec3.h"

namespace QuorEngine {

class Entity;

class TransformListener {
public:
    virtual ~TransformListener() = default;
    virtual void onTransformChanged() = 0;
};

class Transform {
public:
    enum DirtyFlags : uint8_t {
        DIRTY_LOCAL_MATRIX = 1,
        DIRTY_WORLD_MATRIX = 2,
        DIRTY_DECOMPOSITION = 4,
    };

    Transform() = default;
    explicit Transform(Entity* entity) : m_entity(entity) {}
    // A copy would share the children and listeners of the original and
    // detach them when it went.
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;
    virtual ~Transform();

    Entity* getEntity() const { return m_entity; }
    Transform* getParent() const { return m_parent; }
    const std::vector<Transform*>& getChildren() const { return m_children; }

    void setPosition(const VRC::Vec3& position);
    void setOrientation(const VRC::Quat& orientation);
    void setScale(const VRC::Vec3& scale);
    const VRC::Vec3& getPosition() const;
    const VRC::Quat& getOrientation() const;
    const VRC::Vec3& getScale() const;

    void setLocalMatrix(const VRC::Mat4& matrix);
    const VRC::Mat4& getLocalMatrix() const;
    const VRC::Mat4& getWorldMatrix() const;

    VRC::Vec3 getWorldPosition() const;
    VRC::Quat getWorldOrientation() const;
    VRC::Vec3 getWorldScale() const;
    void setWorldPosition(const VRC::Vec3& position);
    void setWorldOrientation(const VRC::Quat& orientation);
    void setWorldScale(const VRC::Vec3& scale);

    // False when the child has a parent already or is listed.
    bool addTransform(Transform* child);
    // Index in the children, or the count when absent.
    size_t findTransform(Transform* child) const;
    bool removeTransform(Transform* child);
    void removeAllTransforms();

    // Duplicates allowed; the listener is told at once.
    void addTransformChangedListener(TransformListener* listener);
    // Removes the first registration (if any) and tells the listener.
    void removeTransformChangedListener(TransformListener* listener);

    void onTransformChanged();

    uint8_t getDirtyFlags() const { return m_dirtyFlags; }

private:
    void decompose() const;

    Entity* m_entity = nullptr;
    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
    std::vector<TransformListener*> m_listeners;
    mutable VRC::Vec3 m_position;
    mutable VRC::Quat m_orientation;
    mutable VRC::Vec3 m_scale{1.0f, 1.0f, 1.0f};
    mutable VRC::Mat4 m_localMatrix = VRC::Mat4::IDENTITY;
    mutable VRC::Mat4 m_worldMatrix = VRC::Mat4::IDENTITY;
    mutable uint8_t m_dirtyFlags = DIRTY_LOCAL_MATRIX | DIRTY_WORLD_MATRIX;
};

}  // namespace QuorEngine
