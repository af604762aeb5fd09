#include "curve_engine/src/foundation2D/Scene2D.h"

#include <algorithm>

#include "curve_engine/src/foundation2D/CurveRegistry.h"
#include "curve_engine/src/foundation2D/Transform2D.h"

namespace CurveEngine {

Scene2D* Scene2D::create(const std::vector<VRC::Name>& systemNames) {
    auto* scene = new Scene2D();
    for (const VRC::Name& name : systemNames) {
        auto* system = static_cast<System2D*>(CurveRegistry::create(name));
        if (!system) continue;
        system->setScene(scene);
        scene->m_systems.emplace_back(system);
    }
    return scene;
}

Scene2D::~Scene2D() {
    m_entities.clear();
    m_systems.clear();
}

void Scene2D::updateSystems() {
    // Copies: a system may add a layer while it runs.
    const std::vector<unsigned> layers = m_layers;
    for (unsigned layer : layers)
        for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->onUpdate(layer, m_time);
}

void Scene2D::onUpdate(double dt) {
    if (!m_paused) m_time += dt;
    updateSystems();
}

void Scene2D::onSeek(double time) {
    if (!m_paused) m_time = time;
    updateSystems();
}

Entity2D* Scene2D::createEntity(const VRC::Name& name) {
    auto* entity = new Entity2D(name);
    entity->setScene(this);
    m_entities.emplace_back(entity);
    return entity;
}

Entity2D* Scene2D::getEntity(const VRC::Name& name) const {
    for (const auto& e : m_entities)
        if (e->getName() == name.getName()) return e.get();
    return nullptr;
}

void Scene2D::removeAt(size_t index) {
    VRC::SharePtr<Entity2D> keep = m_entities[index];
    m_entities.erase(m_entities.begin() + static_cast<std::ptrdiff_t>(index));
    Transform2D* t = keep->getTransform();
    if (t) {
        for (size_t i = 0; i < t->getChildCount(); ++i) {
            Transform2D* child = t->getChild(i);
            if (child && child->getAttachedEntity()) removeEntity(child->getAttachedEntity());
        }
    }
}

void Scene2D::removeEntity(const VRC::Name& name) {
    for (size_t i = 0; i < m_entities.size(); ++i) {
        if (m_entities[i]->getName() == name.getName()) {
            removeAt(i);
            return;
        }
    }
}

void Scene2D::removeEntity(Entity2D* entity) {
    for (size_t i = 0; i < m_entities.size(); ++i) {
        if (m_entities[i].get() == entity) {
            removeAt(i);
            return;
        }
    }
}

void Scene2D::removeAll() { m_entities.clear(); }

System2D* Scene2D::getSystem(const VRC::Name& className) const {
    for (const auto& s : m_systems)
        if (s->getClassType() == className) return s.get();
    return nullptr;
}

void Scene2D::addLayer(unsigned layer) {
    auto it = std::lower_bound(m_layers.begin(), m_layers.end(), layer);
    if (it != m_layers.end() && *it == layer) return;
    m_layers.insert(it, layer);
}

void Scene2D::removeLayer(unsigned layer) {
    if (layer == 0) return;
    auto it = std::lower_bound(m_layers.begin(), m_layers.end(), layer);
    if (it != m_layers.end() && *it == layer) m_layers.erase(it);
}

}  // namespace CurveEngine
