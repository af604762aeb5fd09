#pragma once
// A 2D scene: its systems (fixed at creation), its entities, its layers and
// its clock.  A view or the host holds it; it owns its entities and systems.

#include <string>
#include <vector>

#include "curve_engine/src/foundation2D/Entity2D.h"
#include "curve_engine/src/foundation2D/System2D.h"
#include "render_core/core/Name.h"
#include "render_core/core/Referenced.h"
#include "render_core/core/SharePtr.h"

namespace CurveEngine {

class Scene2D : public VRC::Referenced {
public:
    // A new scene (count 0) with the systems named, in that order; names no
    // class registered are skipped silently.
    static Scene2D* create(const std::vector<VRC::Name>& systemNames);
    ~Scene2D() override;

    void onPause() { m_paused = true; }
    void onResume() { m_paused = false; }
    bool isPaused() const { return m_paused; }
    void onUpdate(double dt);
    void onSeek(double time);
    double getTime() const { return m_time; }

    Entity2D* createEntity(const VRC::Name& name);
    Entity2D* getEntity(const VRC::Name& name) const;
    void removeEntity(const VRC::Name& name);
    void removeEntity(Entity2D* entity);
    void removeAll();
    const std::vector<VRC::SharePtr<Entity2D>>& getEntities() const { return m_entities; }

    System2D* getSystem(const VRC::Name& className) const;
    template <class T>
    T* getSystem() const {
        return static_cast<T*>(getSystem(T::classTypeStatic()));
    }
    const std::vector<VRC::SharePtr<System2D>>& getSystems() const { return m_systems; }

    void addLayer(unsigned layer);
    void removeLayer(unsigned layer);
    const std::vector<unsigned>& getLayers() const { return m_layers; }

private:
    Scene2D() = default;
    void updateSystems();
    void removeAt(size_t index);

    std::vector<VRC::SharePtr<System2D>> m_systems;
    std::vector<VRC::SharePtr<Entity2D>> m_entities;
    std::vector<unsigned> m_layers{0};
    double m_time = 0.0;
    bool m_paused = false;
};

}  // namespace CurveEngine
