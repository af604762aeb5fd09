#pragma once
// The base of every per-frame system of a scene.  The scene owns its systems,
// tells them about every component that enters or leaves it once it has
// started, starts each once, updates the enabled ones each frame in its fixed
// order, and the event system hands them the events they subscribed to.
// Frame thread only.

#include <memory>
#include <set>

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"

namespace LustrinEngine {

class Component;
class Event;
class Scene;

// An optional set of event types: none means every type passes, an empty
// set means none does.  Systems and behaviour components both subscribe so.
class EventTypeFilter {
public:
    void addEventType(int type);
    void removeEventType(int type);
    void clearAllEventType();
    void addAllEventType() { m_types.reset(); }
    bool shouldProcessEvent(const Event* event) const;

private:
    std::unique_ptr<std::set<int>> m_types;
};

class System : public Object {
    LTG_DECLARE_RTTI(System)
public:
    System() = default;

    virtual void onNotifyComponentAdded(Component* component) = 0;
    virtual void onNotifyComponentRemoved(Component* component) = 0;
    virtual void onStart() {}
    virtual void onUpdate(double dt) = 0;
    virtual void onEvent(Event*) {}
    virtual void onEnabled() {}
    virtual void onDisabled() {}
    virtual void _removeFromScene() {}

    void enable(bool on);
    bool isEnabled() const { return m_enabled; }
    // Used by the scene's start to switch a system off without the public path.
    void setEnabledFlag(bool on) { m_enabled = on; }
    Scene* getScene() const { return m_scene; }
    void setScene(Scene* scene) { m_scene = scene; }

    void addEventType(int type) { m_filter.addEventType(type); }
    void removeEventType(int type) { m_filter.removeEventType(type); }
    void clearAllEventType() { m_filter.clearAllEventType(); }
    void addAllEventType() { m_filter.addAllEventType(); }
    bool shouldProcessEvent(const Event* event) const { return m_filter.shouldProcessEvent(event); }

protected:
    ~System() override = default;

private:
    Scene* m_scene = nullptr;
    bool m_enabled = true;
    EventTypeFilter m_filter;
};

}  // namespace LustrinEngine
