#pragma once
// A scene: a flat list of entities, an ordered list of named systems and a
// list of layers.
//
// Design rules: the scene owns its entities and holds its systems (created by
// name through the registry, in the order given; unknown names are skipped,
// equal names give two systems).  Every system is updated once per layer and
// frame.  Destruction deletes the entities first (their component removals
// reach the still-living systems), then releases the systems through the
// registry.  Frame thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "render_core/core/Name.h"
#include "render_core/core/Referenced.h"
#include "render_core/core/SharePtr.h"
#include "second_engine/System.h"

namespace QuorEngine {

class Entity;
class Component;

class Scene : public VRC::Referenced {
public:
    // A new scene at reference count 0 with the content version.
    static Scene* create(const std::vector<VRC::Name>& systemNames, int version);
    explicit Scene(const std::vector<VRC::Name>& systemNames);
    ~Scene() override;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Pre-update of every system, then every layer x system, then post-update.
    void onUpdate(double deltaTime);

    void onNotifyComponentAdded(Component* component);
    void onNotifyComponentRemoved(Component* component);

    Entity* createEntity(const VRC::Name& name);
    // Named after its guid.
    Entity* createEntity();
    bool removeEntity(Entity* entity);
    // Index of the entity, or the count when absent.
    size_t findEntity(const Entity* entity) const;
    void removeAllEntity();
    Entity* findEntityBy(const VRC::Name& name) const;
    Entity* findEntityBy(const VRC::Name& name, Entity* root) const;
    Entity* findEntityBy(unsigned long guid) const;
    bool findEntitiesBy(unsigned int mask, std::vector<Entity*>& out) const;
    const std::vector<std::unique_ptr<Entity>>& getEntities() const { return m_entities; }

    System* getSystem(const VRC::Name& className) const;
    template <class T>
    T* getSystem() const {
        return static_cast<T*>(getSystem(T::classTypeStatic()));
    }
    const std::vector<VRC::SharePtr<System>>& getSystems() const { return m_systems; }

    void addLayer(unsigned int layer);
    // Layer 0 stays.
    void removeLayer(unsigned int layer);
    const std::vector<uint32_t>& getLayers() const { return m_layers; }

    // A deep copy of the entity and its transform subtree.
    Entity* cloneEntityFrom(const Entity* source);

    int getVersion() const { return m_version; }

    std::vector<std::unique_ptr<Entity>> m_entities;
    std::vector<VRC::SharePtr<System>> m_systems;
    int32_t m_version = 0;
    std::vector<uint32_t> m_layers;
};

}  // namespace QuorEngine
