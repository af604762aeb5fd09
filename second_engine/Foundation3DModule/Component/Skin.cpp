#include "second_engine/Foundation3DModule/Component/Skin.h"

#include "second_engine/Foundation3DModule/Component/Mesh.h"
#include "second_engine/QuorRegistry.h"

namespace QuorEngine {

const VRC::Mat4& Joint::getJointMatrix(const VRC::Mat4& unboundMatrix) const {
    Entity* entity = m_bindingEntity.follow("Joint");
    m_jointMatrix = entity ? entity->getTransform().getWorldMatrix() * m_inverseBindMatrix : unboundMatrix;
    return m_jointMatrix;
}

Joint* Joint::clone() const {
    Entity* entity = m_bindingEntity.get();
    auto* copy = new Joint(entity ? entity->getName() : m_name);
    copy->m_inverseBindMatrix = m_inverseBindMatrix;
    copy->m_boundingBox = m_boundingBox;
    return copy;
}

const VRC::MatrixPtr* Skin::getJointMatrixPalette(const VRC::Mat4& unboundMatrix) const {
    if (!m_palette || m_palette->size() != m_joints.size())
        m_palette = new VRC::MatrixPtr(m_joints.size());
    for (size_t i = 0; i < m_joints.size(); ++i) (*m_palette)[i] = m_joints[i]->getJointMatrix(unboundMatrix);
    return m_palette.get();
}

Skin* Skin::clone() const {
    auto* copy = new Skin();
    for (const auto& joint : m_joints) copy->addJoint(joint->clone());
    return copy;
}

Component* Skeleton::clone() { return QuorRegistry::create<Skeleton>(); }

namespace {

void collect(Entity* entity, std::vector<Entity*>& entities, std::vector<Mesh*>& meshes) {
    entities.push_back(entity);
    if (auto* mesh = entity->getComponent<Mesh>()) meshes.push_back(mesh);
    for (Transform* child : entity->getTransform().getChildren())
        if (child && child->getEntity()) collect(child->getEntity(), entities, meshes);
}

// True when the nearest skeleton at or above `entity` is `skeleton`, or when
// there is none up to the root.
bool ownedBy(Entity* entity, const Skeleton* skeleton) {
    for (Transform* t = &entity->getTransform(); t; t = t->getParent()) {
        Entity* e = t->getEntity();
        if (!e) continue;
        if (auto* found = e->getComponent<Skeleton>()) return found == skeleton;
    }
    return true;
}

}  // namespace

void Skeleton::onNotifyAttachedToEntity() {
    // Rebuilt at each attachment: entities removed since the last one must
    // not be compared.
    m_entities.clear();
    if (!m_entity) return;
    std::vector<Mesh*> meshes;
    collect(m_entity, m_entities, meshes);
    for (Mesh* mesh : meshes) {
        Skin* skin = mesh->getSkin();
        if (!skin) continue;
        for (size_t j = 0; j < skin->getJointCount(); ++j) {
            Joint* joint = skin->getJoint(j);
            if (joint->getBindingEntity()) continue;
            std::vector<Entity*> candidates;
            for (Entity* e : m_entities)
                if (e->getName() == joint->m_name) candidates.push_back(e);
            Entity* chosen = nullptr;
            if (candidates.size() == 1) {
                chosen = candidates[0];
            } else {
                for (Entity* e : candidates)
                    if (ownedBy(e, this)) {
                        chosen = e;
                        break;
                    }
            }
            if (chosen) joint->setBindingEntity(chosen);
        }
    }
}

}  // namespace QuorEngine
