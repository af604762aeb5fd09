#pragma once
// Three small scene parts: the tween system (property animation for scripts,
// its logic a built-in script module), the user-event system (one kind of
// user event handed to a process-wide callback) and the table component.

#include <mutex>
#include <string>

#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Component.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/System.h"

namespace LustrinEngine {

class Script;
class ScriptManager;

class TweenSystem : public System {
    LTG_DECLARE_RTTI(TweenSystem)
public:
    TweenSystem();

    static const char* moduleText();

    void onNotifyComponentAdded(Component*) override {}
    void onNotifyComponentRemoved(Component*) override {}
    void onStart() override;
    void onUpdate(double dt) override;
    void _removeFromScene() override;
    void initTweenSystem(ScriptManager* scripts, Script* script);
    Script* getTweenScript() const { return m_script.get(); }

protected:
    ~TweenSystem() override;

private:
    SharePtr<Script> m_script;
    std::string m_module;
};

class UserEventHandleSystem : public System {
    LTG_DECLARE_RTTI(UserEventHandleSystem)
public:
    using TipsCommandCallback = void (*)(const char*, const char*);

    // Process-wide; the C interface sets them from the app's thread while
    // frames read them, so both are kept together under one lock.
    static void setTipsCommandListener(int type, TipsCommandCallback callback);

    void onNotifyComponentAdded(Component*) override {}
    void onNotifyComponentRemoved(Component*) override {}
    void onUpdate(double) override {}
    void onEvent(Event* event) override;
};

class TableComponent : public Component {
    LTG_DECLARE_RTTI(TableComponent)
public:
    TableComponent() = default;
    // By reference: scripts change the table in place.
    Map& getTable() { return m_table; }
    void setTable(const Map& table);
    const std::string& getType() const { return m_type; }
    void setType(const std::string& type) { m_type = type; }

private:
    friend class TableComponentRTTI;
    Map m_table;
    std::string m_type;
};

}  // namespace LustrinEngine
