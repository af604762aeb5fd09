#include "curve_engine/src/foundation2D/Entity2D.h"

#include "curve_engine/src/foundation2D/CurveRegistry.h"
#include "curve_engine/src/foundation2D/Scene2D.h"
#include "curve_engine/src/foundation2D/Transform2D.h"
#include "curve_engine/src/foundation2D/component/BoundingBox2D.h"
#include "foundation/log/VQELog.h"

namespace CurveEngine {

Entity2D::Entity2D() { addBuiltInComponents(); }

Entity2D::Entity2D(const VRC::Name& name) : VRC::Resource(name.getName()) { addBuiltInComponents(); }

Entity2D::~Entity2D() {
    // Detached in reverse order, so the transform the others follow goes last;
    // the list is emptied first, so a detaching component that removes another
    // finds nothing left to change.
    std::vector<VRC::SharePtr<Component2D>> components;
    components.swap(m_components);
    for (auto it = components.rbegin(); it != components.rend(); ++it) (*it)->onDetachToEntity(this);
}

void Entity2D::addBuiltInComponents() {
    m_transform = addComponent(Transform2D::classTypeStatic());
    addComponent(BoundingBox2D::classTypeStatic());
}

Component2D* Entity2D::addComponent(const VRC::Name& className) {
    if (Component2D* existing = getComponent(className)) return existing;
    auto* created = static_cast<Component2D*>(CurveRegistry::create(className));
    if (!created) return nullptr;
    VRC::SharePtr<Component2D> keep(created);
    created->onAttachToEntity(this);
    m_components.push_back(keep);
    return created;
}

Component2D* Entity2D::getComponent(const VRC::Name& className) const {
    for (const auto& c : m_components)
        if (c->getClassType() == className) return c.get();
    return nullptr;
}

bool Entity2D::removeComponent(const VRC::Name& className) {
    if (className == Transform2D::classTypeStatic() || className == BoundingBox2D::classTypeStatic())
        return false;
    for (auto it = m_components.begin(); it != m_components.end(); ++it) {
        if ((*it)->getClassType() != className) continue;
        VRC::SharePtr<Component2D> keep = *it;
        keep->onDetachToEntity(this);
        // Detaching may have changed the list (an animation removes its overlay).
        for (auto jt = m_components.begin(); jt != m_components.end(); ++jt) {
            if (jt->get() == keep.get()) {
                m_components.erase(jt);
                break;
            }
        }
        return true;
    }
    return false;
}

Transform2D* Entity2D::getTransform() const { return static_cast<Transform2D*>(m_transform.get()); }

Entity2D* Entity2D::getParentEntity() const {
    Transform2D* t = getTransform();
    Transform2D* parent = t ? t->getParent() : nullptr;
    return parent ? parent->getAttachedEntity() : nullptr;
}

void Entity2D::setVisible(bool visible) {
    if (!visible && getName().find("test_invisible") != std::string::npos)
        VQE_LOGE("%s: infosticker set root invisible.", "setVisible");
    m_visible = visible;
}

bool Entity2D::isInheriteVisible() const {
    if (!m_visible) return false;
    Entity2D* parent = getParentEntity();
    return parent ? parent->isInheriteVisible() : true;
}

void Entity2D::setLayer(unsigned layer) {
    if (m_scene) m_scene->addLayer(layer);
    m_layer = layer;
}

unsigned Entity2D::getInheriteLayer() const {
    const Entity2D* e = this;
    while (Entity2D* parent = e->getParentEntity()) e = parent;
    return e->m_layer;
}

int Entity2D::getInheriteOrderInLayer() const {
    int sum = 0;
    const Entity2D* e = this;
    while (Entity2D* parent = e->getParentEntity()) {
        sum += e->m_orderInLayer;
        e = parent;
    }
    return sum + 1000 * e->m_orderInLayer;
}

}  // namespace CurveEngine
