#pragma once
// One running scene: it owns its entities and its ordered systems, and its
// host drives it once per frame with onUpdate(dt) and then onRender().  The
// first update starts it.  Frame thread only; events from other threads come
// through the event centre.

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"

namespace LustrinEngine {

class AssetManager;
class Component;
class Entity;
class Event;
class EventSystem;
class KeywordProgramManager;
class Prefab;
class PrefabInstance;
class PrefabInstanceConfig;
class RendererSystem;
class RenderTexture;
class RenderSystem;
class RTTI;
class System;
class Texture;
class Viewer;
enum class LTGBuiltInTextureType : int;

// Listener events of a scene.
enum LTGSceneEventId {
    SCENE_EVENT_SYSTEM_STARTED = 1100,
    SCENE_EVENT_STARTED = 1101,
    SCENE_EVENT_UPDATED = 1102,
};

// The hook a script system offers around each system's update.
class SystemUpdateHook {
public:
    virtual ~SystemUpdateHook() = default;
    virtual void systemUpdateCall(const std::string& name, const Vector& args) = 0;
};

class Scene : public Object {
    LTG_DECLARE_RTTI(Scene)
public:
    Scene();
    explicit Scene(const std::vector<std::string>& extraSystemNames);

    static const std::vector<std::string>& headSystemNames();
    static const std::vector<std::string>& tailSystemNames();

    void setAssetManager(AssetManager* manager) override;

    // Systems.
    void setSystemList(const std::vector<std::string>& names);
    std::vector<std::string> getSystemList() const;
    void addSystem(const Name& name);
    void _addSystem(const Name& name);
    void _addSystem(System* system);
    void removeAllSystems();
    void setDisableSystems(const PrimitiveVector<std::string>& names) { m_disabledSystems = names; }
    int findSystem(const RTTI* record) const;
    System* getSystemBy(const Name& name) const;
    template <class T>
    T* getSystem() const {
        RTTI* r = T::getRTTIStatic();
        return r ? static_cast<T*>(getSystemBy(r->getName())) : nullptr;
    }
    const Vector& getSystems() const { return m_systems; }
    const std::vector<RendererSystem*>& getRendererSystems() const { return m_rendererSystems; }
    RenderSystem* getRenderSystem() const { return m_renderSystem; }

    // Entities.
    Entity* createEntity();
    Entity* createEntityBy(const std::string& name);
    void addEntity(Entity* entity, int index = -1);
    int findEntity(Entity* entity) const;
    bool removeEntity(Entity* entity);
    void removeAllEntity();
    Entity* findEntityBy(const std::string& name, Entity* root) const;
    Vector findEntitiesByName(const std::string& name, Entity* root) const;
    bool findEntitiesBy(unsigned int bit, Vector& out) const;
    void traverseEntitiesWithLamdba(const std::function<bool(Entity*)>& f) const;
    Entity* cloneEntityFrom(Entity* source);
    Entity* instantiateEntityFrom(Entity* source);
    Vector getEntities() const { return m_entities; }
    void setEntities(const Vector& entities) { m_entities = entities; }

    // Prefab instances: copies of prefabs and the overrides recorded for them.
    Entity* addInstantiatedPrefab(Prefab* prefab);
    Entity* addInstantiatedPrefabToEntity(Prefab* prefab, Entity* entity);
    void applyPrefabInstanceConfig();
    PrefabInstance* createPrefabInstance(Entity* entity);
    void resetPrefabInstanceConfig();
    PrefabInstanceConfig* getPrefabInstanceConfig() const { return m_prefabInstanceConfig.get(); }
    void setPrefabInstanceConfig(PrefabInstanceConfig* config);

    // Host links.
    void setCustomData(const std::string& key, const Variant& value) { m_customData[key] = value; }
    bool hasCustomData(const std::string& key) const { return m_customData.count(key) != 0; }
    bool getCustomData(const std::string& key, Variant& out) const;
    void postEvent(Event* event) { postEventAccepted(event); }
    // False when the scene has no event system or its queue refused the event.
    bool postEventAccepted(Event* event);
    void sendEvent(Event* event);
    void sendMessage(int id, int arg1, int arg2, const std::string& text);
    void postMessage(int id, int arg1, int arg2, const std::string& text) { sendMessage(id, arg1, arg2, text); }
    bool isDynamicTransform() const { return m_dynamicTransform; }
    void setDynamicTransform(bool on) { m_dynamicTransform = on; }
    const std::string& getPath() const { return m_path; }
    void setPath(const std::string& path) { m_path = path; }
    int getLoadErrorCode() const { return m_loadErrorCode; }
    void setLoadErrorCode(int code) { m_loadErrorCode = code; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }
    bool isStarted() const { return m_started; }
    KeywordProgramManager* getKeywordProgramManager() const { return m_keywordProgramManager.get(); }
    const PrimitiveVector<std::string>& getScriptSystemPaths() const { return m_scriptSystems; }
    void addScriptSystemPath(const std::string& path) { m_scriptSystems.pushBack(path); }
    void removeScriptSystemPath(const std::string& path);
    const std::map<std::string, std::string>& getScriptSystemSources() const { return m_scriptSystemSources; }
    void addScriptSystem(const std::string& name, const std::string& source) { m_scriptSystemSources[name] = source; }
    void setAlgrithmRequirment(uint64_t bits) { m_algorithmRequirement = bits; }
    uint64_t getAlgrithmRequirment() const { return m_algorithmRequirement; }

    // Called by entities.
    void onNotifyComponentAdded(Component* component);
    void onNotifyComponentRemoved(Component* component);

    // The viewer that shows the scene; not held.
    Viewer* getViewer() const { return m_viewer; }
    // The "msaa" property: the multisample mode its output render texture takes.
    int getMsaa() const { return m_msaa; }
    void setMsaa(int mode) { m_msaa = mode; }
    void setViewer(Viewer* viewer) { m_viewer = viewer; }
    // Textures handed in by the host, by builtin texture type; not held.
    void setInputTexture(LTGBuiltInTextureType type, Texture* texture);
    Texture* getInputTexture(LTGBuiltInTextureType type) const;
    // Queues the buffer on the render system; without one it is dropped.
    void commitCommandBuffer(Object* buffer);

    // The render texture the scene's output goes to; null until the render
    // system gives it one.  Held by reference.
    RenderTexture* getOutputRenderTexture() const;
    void setOutputRenderTexture(RenderTexture* texture);

    // The frame.
    void onStart();
    void onUpdate(double dt);
    void onRender();

protected:
    ~Scene() override;

private:
    friend class SceneRTTI;
    void _removeEntity(Entity* entity);
    void collectByName(Entity* entity, const std::string& name, Vector* all, Entity** first) const;
    Entity* copyTree(Entity* source, bool instantiate);

    bool m_dynamicTransform = false;
    Vector m_systems;
    Vector m_entities;
    std::vector<RendererSystem*> m_rendererSystems;
    RenderSystem* m_renderSystem = nullptr;
    EventSystem* m_eventSystem = nullptr;  // the first EventSystem of the list, for posts
    bool m_started = false;
    bool m_visible = true;
    SharePtr<AssetManager> m_assetManagerRef;
    SharePtr<KeywordProgramManager> m_keywordProgramManager;
    SharePtr<PrefabInstanceConfig> m_prefabInstanceConfig;
    std::string m_path;
    Map m_config;
    int m_loadErrorCode = 0;
    PrimitiveVector<std::string> m_scriptSystems;
    std::map<std::string, std::string> m_scriptSystemSources;
    PrimitiveVector<std::string> m_disabledSystems;
    SharePtr<RenderTexture> m_outputRenderTexture;
    uint64_t m_algorithmRequirement = 0;
    std::string m_calibrateVer = "V4";
    int m_msaa = 0;
    bool m_enableMultiTouch = false;
    bool m_enableLightMultiPass = false;
    int m_pixelLightCount = 4;
    std::unordered_map<std::string, Variant> m_customData;
    std::unordered_map<int, Texture*> m_inputTextures;
    Viewer* m_viewer = nullptr;
};

}  // namespace LustrinEngine
