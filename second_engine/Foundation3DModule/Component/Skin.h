#pragma once
// Skinning data: joints (bone name, inverse bind matrix, box, bound entity),
// the skin a mesh owns, and the skeleton component that binds joints to the
// entities of its subtree by name.
//
// Design rules: a joint follows its entity through an EntityRef, so a joint
// whose entity is removed becomes unbound.  An unbound joint's palette entry
// is the owning mesh's world matrix (handed in by the mesh), which keeps its
// vertices in their bind pose.  Frame thread only.

#include <memory>
#include <vector>

#include "render_core/core/Mat4.h"
#include "render_core/core/MatrixPtr.h"
#include "render_core/core/Name.h"
#include "render_core/core/SharePtr.h"
#include "render_core/framework/spatial/BoundingBox.h"
#include "second_engine/Component.h"
#include "second_engine/Entity.h"

namespace QuorEngine {

class Joint {
public:
    Joint() = default;
    explicit Joint(const VRC::Name& name) : m_name(name) {}
    virtual ~Joint() = default;

    void setBindingEntity(Entity* entity) { m_bindingEntity.reset(entity); }
    // The bound entity, or null when unbound or when it was removed.
    Entity* getBindingEntity() const { return m_bindingEntity.get(); }
    // world(bound entity) x inverse bind; `unboundMatrix` when unbound.
    const VRC::Mat4& getJointMatrix(const VRC::Mat4& unboundMatrix = VRC::Mat4::IDENTITY) const;
    // Named after the bound entity when bound; the clone is unbound.
    virtual Joint* clone() const;

    VRC::Name m_name;
    VRC::Mat4 m_inverseBindMatrix = VRC::Mat4::IDENTITY;
    VRC::BoundingBox m_boundingBox;
    mutable VRC::Mat4 m_jointMatrix = VRC::Mat4::IDENTITY;
    bool m_flag = true;

private:
    mutable EntityRef m_bindingEntity;
};

class Skin {
public:
    virtual ~Skin() = default;

    void addJoint(Joint* joint) { m_joints.emplace_back(joint); }
    Joint* getJoint(size_t index) { return m_joints[index].get(); }
    const Joint* getJoint(size_t index) const { return m_joints[index].get(); }
    size_t getJointCount() const { return m_joints.size(); }
    // One matrix per joint, recomputed; re-created when the joint count changed.
    // `unboundMatrix` is what unbound joints write (the mesh's world matrix).
    const VRC::MatrixPtr* getJointMatrixPalette(
        const VRC::Mat4& unboundMatrix = VRC::Mat4::IDENTITY) const;
    virtual Skin* clone() const;

    VRC::Name m_name;

private:
    std::vector<std::unique_ptr<Joint>> m_joints;
    mutable VRC::SharePtr<VRC::MatrixPtr> m_palette;
};

class Skeleton : public Component {
    QUOR_CLASS_NAMES("Skeleton", "Component")

public:
    Component* clone() override;
    // Binds the unbound joints of the subtree's skinned meshes.
    void onNotifyAttachedToEntity() override;
    const std::vector<Entity*>& getEntities() const { return m_entities; }

private:
    std::vector<Entity*> m_entities;
};

}  // namespace QuorEngine
