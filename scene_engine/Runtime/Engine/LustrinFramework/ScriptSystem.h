#pragma once
// Loads and runs a scene's scripts: the script components (ordered by the
// package's "scriptorder.json") and the scene's script systems.  It starts
// late (once every system has started), runs the scripts each frame, hands
// them events, and lets them hook in before and after every system's update.

#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/System.h"

namespace LustrinEngine {

class Script;
class ScriptComponent;
class ScriptManager;

// The scene's load-error code when a script fails to load, and the message
// then sent through the notification centre.
constexpr int SCRIPT_LOAD_ERROR = -44;
constexpr int SCRIPT_LOAD_ERROR_MESSAGE = 1;

// Records the script load error on the scene and tells the host, unless an
// earlier error is recorded.
void reportScriptLoadError(Scene* scene);

class ScriptSystem : public System, public SystemUpdateHook {
    LTG_DECLARE_RTTI(ScriptSystem)
public:
    ScriptSystem() = default;

    void onStart() override;
    void onUpdate(double dt) override;
    void onEvent(Event* event) override;
    void onNotifyComponentAdded(Component* component) override;
    void onNotifyComponentRemoved(Component* component) override;
    void _removeFromScene() override;
    void systemUpdateCall(const std::string& name, const Vector& args) override;

    void onLateStart();
    void onLateUpdate(double dt);
    static void onAllSystemsStartedCallback(void* context, void* data, int id);
    static void onLateUpdateCallback(void* context, void* data, int id);

    std::vector<std::string> getScriptComponentsOrder() const;
    void updateScriptOrder();
    void initScriptComponent(ScriptComponent* component);
    void startScriptComponent(ScriptComponent* component);
    void initScriptSystem(ScriptManager* scripts, const SharePtr<Script>& script);
    void clearCacheForDisabledScripts(ScriptComponent* component);
    bool isLateStarted() const { return m_lateStarted; }

protected:
    ~ScriptSystem() override;

private:
    void reportLoadError();
    void removeSceneListeners();

    std::unordered_map<std::string, int> m_order;
    Vector m_components;
    Vector m_queuedEvents;
    std::vector<SharePtr<Script>> m_scriptSystems;
    Vector m_earlyComponents;
    bool m_lateStarted = false;
    bool m_orderDirty = false;
    Scene* m_listenedScene = nullptr;
};

void componentStart(ScriptComponent* component, ScriptManager* scripts);

}  // namespace LustrinEngine
