#include "second_engine/Entity.h"

#include <algorithm>

#include "foundation/log/VQELog.h"
#include "second_engine/QuorRegistry.h"
#include "second_engine/Scene.h"

namespace QuorEngine {

Entity::Entity() : Entity(VRC::Name()) {}

Entity::Entity(const VRC::Name& name)
    : m_name(name),
      m_transform(this),
      m_guid(reinterpret_cast<uintptr_t>(this)),
      m_alive(std::make_shared<const bool>(true)) {}

Entity::~Entity() {
    // Followers see the entity gone before anything of it is torn down.
    m_alive.reset();
    removeAllComponents();
    if (Transform* parent = m_transform.getParent()) parent->removeTransform(&m_transform);
    // The transform's destructor leaves the children as roots.
}

bool Entity::isInheritedVisible() const {
    for (const Transform* t = &m_transform; t; t = t->getParent()) {
        const Entity* e = t->getEntity();
        if (e && !e->m_visible) return false;
    }
    return true;
}

size_t Entity::findComponent(const VRC::Name& className) const {
    for (size_t i = 0; i < m_components.size(); ++i) {
        if (m_components[i]->getClassType() == className) return i;
    }
    return m_components.size();
}

Component* Entity::getComponent(const VRC::Name& className) const {
    const size_t i = findComponent(className);
    return i == m_components.size() ? nullptr : m_components[i].get();
}

Component* Entity::addComponent(const VRC::Name& className) {
    if (Component* existing = getComponent(className)) return existing;
    auto* component = static_cast<Component*>(QuorRegistry::create(className));
    if (!component) return nullptr;
    component->onAttachToEntity(this);
    if (m_scene) m_scene->onNotifyComponentAdded(component);
    m_components.emplace_back(component);
    return component;
}

bool Entity::removeComponent(const VRC::Name& className) {
    const size_t i = findComponent(className);
    if (i == m_components.size()) return false;
    // Held across the calls below: the registry may drop its reference last.
    VRC::SharePtr<Component> component = m_components[i];
    if (m_scene) m_scene->onNotifyComponentRemoved(component.get());
    component->onDetachToEntity(this);
    m_components.erase(m_components.begin() + static_cast<std::ptrdiff_t>(i));
    QuorRegistry::destroy(component.get());
    return true;
}

void Entity::removeAllComponents() {
    // Taken out first, so a system told of a removal finds a consistent entity.
    std::vector<VRC::SharePtr<Component>> components;
    components.swap(m_components);
    for (const auto& component : components) {
        if (m_scene) m_scene->onNotifyComponentRemoved(component.get());
        component->onDetachToEntity(this);
        QuorRegistry::destroy(component.get());
    }
}

Component* Entity::cloneComponentOf(Component* source) {
    if (!source || getComponent(source->getClassType())) return nullptr;
    Component* component = source->clone();
    if (!component) return nullptr;
    component->onAttachToEntity(this);
    if (m_scene) m_scene->onNotifyComponentAdded(component);
    m_components.emplace_back(component);
    return component;
}

void Entity::cloneTo(Entity* target) const {
    if (!target || target == this) return;
    target->m_name = m_name;
    target->m_transform.setLocalMatrix(m_transform.getLocalMatrix());
    for (const auto& component : m_components) target->cloneComponentOf(component.get());
}

void EntityRef::reset(Entity* entity) {
    m_entity = entity;
    m_life = entity ? std::weak_ptr<const bool>(entity->lifeToken()) : std::weak_ptr<const bool>();
}

Entity* EntityRef::follow(const char* follower) {
    if (!m_entity) return nullptr;
    if (!m_life.expired()) return m_entity;
    VQE_LOG(5, "%s: the followed entity was removed; it is no longer followed",
            follower ? follower : "follower");
    m_entity = nullptr;
    m_life.reset();
    return nullptr;
}

}  // namespace QuorEngine
