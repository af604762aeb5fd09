#include "second_engine/Scene.h"

#include <algorithm>

#include "render_core/core/ToString.h"
#include "second_engine/Entity.h"
#include "second_engine/QuorRegistry.h"

namespace QuorEngine {

Scene* Scene::create(const std::vector<VRC::Name>& systemNames, int version) {
    auto* scene = new Scene(systemNames);
    scene->m_version = version;
    return scene;
}

Scene::Scene(const std::vector<VRC::Name>& systemNames) {
    for (const VRC::Name& name : systemNames) {
        auto* system = static_cast<System*>(QuorRegistry::create(name));
        if (!system) continue;
        system->m_scene = this;
        m_systems.emplace_back(system);
    }
    m_layers.push_back(0);
}

Scene::~Scene() {
    removeAllEntity();
    for (const auto& system : m_systems) QuorRegistry::destroy(system.get());
    m_systems.clear();
}

void Scene::onUpdate(double deltaTime) {
    for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->onPreUpdate(deltaTime);
    for (size_t l = 0; l < m_layers.size(); ++l) {
        const uint32_t layer = m_layers[l];
        for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->onUpdate(layer, deltaTime);
    }
    for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->onPostUpdate(deltaTime);
}

void Scene::onNotifyComponentAdded(Component* component) {
    for (const auto& system : m_systems) system->onNotifyComponentAdded(component);
}

void Scene::onNotifyComponentRemoved(Component* component) {
    for (const auto& system : m_systems) system->onNotifyComponentRemoved(component);
}

Entity* Scene::createEntity(const VRC::Name& name) {
    auto entity = std::make_unique<Entity>(name);
    entity->m_scene = this;
    m_entities.push_back(std::move(entity));
    return m_entities.back().get();
}

Entity* Scene::createEntity() {
    Entity* entity = createEntity(VRC::Name());
    entity->m_name = VRC::Name(VRC::ToString(entity->m_guid));
    return entity;
}

size_t Scene::findEntity(const Entity* entity) const {
    for (size_t i = 0; i < m_entities.size(); ++i) {
        if (m_entities[i].get() == entity) return i;
    }
    return m_entities.size();
}

bool Scene::removeEntity(Entity* entity) {
    const size_t i = findEntity(entity);
    if (!entity || i == m_entities.size()) return false;
    // Out of the list before it is deleted, so lookups made by systems while
    // its components are removed no longer find it.
    std::unique_ptr<Entity> doomed = std::move(m_entities[i]);
    m_entities.erase(m_entities.begin() + static_cast<std::ptrdiff_t>(i));
    doomed.reset();
    return true;
}

void Scene::removeAllEntity() {
    // In creation order; an entity deleted meanwhile (by a component's
    // teardown) is simply gone from the list.
    while (!m_entities.empty()) {
        std::unique_ptr<Entity> doomed = std::move(m_entities.front());
        m_entities.erase(m_entities.begin());
        doomed.reset();
    }
}

Entity* Scene::findEntityBy(const VRC::Name& name) const {
    for (const auto& entity : m_entities) {
        if (entity->m_name == name) return entity.get();
    }
    return nullptr;
}

Entity* Scene::findEntityBy(const VRC::Name& name, Entity* root) const {
    if (!root) return nullptr;
    if (root->m_name == name) return root;
    for (Transform* child : root->getTransform().getChildren()) {
        if (Entity* found = findEntityBy(name, child->getEntity())) return found;
    }
    return nullptr;
}

Entity* Scene::findEntityBy(unsigned long guid) const {
    for (const auto& entity : m_entities) {
        if (entity->m_guid == guid) return entity.get();
    }
    return nullptr;
}

bool Scene::findEntitiesBy(unsigned int mask, std::vector<Entity*>& out) const {
    for (const auto& entity : m_entities) {
        if (entity->m_tagMask & mask) out.push_back(entity.get());
    }
    return true;
}

System* Scene::getSystem(const VRC::Name& className) const {
    for (const auto& system : m_systems) {
        if (system->getClassType() == className) return system.get();
    }
    return nullptr;
}

void Scene::addLayer(unsigned int layer) {
    if (std::find(m_layers.begin(), m_layers.end(), layer) == m_layers.end())
        m_layers.push_back(layer);
}

void Scene::removeLayer(unsigned int layer) {
    if (layer == 0) return;
    auto it = std::find(m_layers.begin(), m_layers.end(), layer);
    if (it != m_layers.end()) m_layers.erase(it);
}

Entity* Scene::cloneEntityFrom(const Entity* source) {
    if (!source) return nullptr;
    Entity* entity = createEntity();
    for (Transform* child : source->getTransform().getChildren()) {
        Entity* childClone = cloneEntityFrom(child->getEntity());
        if (childClone) entity->getTransform().addTransform(&childClone->getTransform());
    }
    source->cloneTo(entity);
    return entity;
}

}  // namespace QuorEngine
