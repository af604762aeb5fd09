#pragma once
// A loaded script instance as the engine sees it: its load state, its scene,
// its event-type and component-class filters, and the listener records that
// route engine object notifications into script functions.  When a script
// dies it unregisters every record from a target that is still alive, so no
// notification can reach a dead script or record.

#include <memory>
#include <unordered_set>

#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/System.h"

namespace LustrinEngine {

class Component;
class Event;
class Scene;
class Script;

enum LTGScriptLoadState {
    SCRIPT_NOT_LOADED = 0,
    SCRIPT_LOADED = 1,
    SCRIPT_LOAD_FAILED = 2,
};

// One listener registration of a script.
class ScriptMethodInfo : public Object {
    LTG_DECLARE_RTTI(ScriptMethodInfo)
public:
    Object* scriptUserData = nullptr;
    Script* script = nullptr;
    Name funcName;
    int listenerType = -1;
    Object* target = nullptr;
    int64_t targetId = 0;  // resolves the target when the script dies

    static void onListener(void* record, void* sender, int eventId);
};

class Script : public Object {
    LTG_DECLARE_RTTI(Script)
public:
    Script() = default;

    virtual Scene* getScene() const { return m_scene; }
    virtual void setScene(Scene* scene) { m_scene = scene; }
    virtual void clearAllEventType() { m_events.clearAllEventType(); }
    virtual void addEventType(int type) { m_events.addEventType(type); }
    virtual void removeEventType(int type) { m_events.removeEventType(type); }
    virtual bool shouldProcessEvent(const Event* event) const { return m_events.shouldProcessEvent(event); }
    virtual void addAllEventType() { m_events.addAllEventType(); }
    virtual void addScriptListener(Object* object, int listenerType, const Name& funcName, Object* scriptUserData);
    virtual void removeScriptListener(Object* object, int listenerType, const Name& funcName, Object* scriptUserData);
    virtual void handleComponentName(const Name& className);
    virtual void handleNoComponent();
    virtual void handleAllComponent() { m_components.reset(); }
    virtual bool shouldHandleComponent(const Component* component) const;
    virtual int getRef() const { return 0; }

    // The stored properties of a script component, pushed into the script.
    void init(const Map& properties);

    int getLoadState() const { return m_loadState; }
    void setLoadState(int state) { m_loadState = state; }
    bool isLoaded() const { return m_loadState == SCRIPT_LOADED; }
    const Vector& getListeners() const { return m_listeners; }

protected:
    ~Script() override;

private:
    EventTypeFilter m_events;
    std::unique_ptr<std::unordered_set<Name, NameHash>> m_components;
    int m_loadState = SCRIPT_NOT_LOADED;
    Vector m_listeners;
    Scene* m_scene = nullptr;
};

}  // namespace LustrinEngine
