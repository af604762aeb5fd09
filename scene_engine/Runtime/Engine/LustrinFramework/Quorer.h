#pragma once
// One engine instance per effect instance: it owns the per-instance managers
// (memory pools first, then the object manager; later managers are added in
// the fixed order of their creation) and is current per thread.  Code reaches
// it through Quorer::instance(), which answers null (with a log line) on a
// thread where no instance is current.  Instances are made and destroyed only
// by the QuorerManager.

namespace LustrinEngine {

class MemoryManager;
class ObjectManager;
class AssetManager;
class ScriptManager;
class Input;
class PrefabManager;
class EventCenter;
class BuiltinObject;
class DeviceTextureManager;
class RendererDeviceManager;
class KeywordProgramManager;
class Event;
class Scene;

class Quorer {
public:
    static Quorer* instance();
    // The current instance's managers; null without a current instance.
    static ObjectManager* currentObjectManager();
    static ScriptManager* currentScriptManager();

    void init();
    void deinit();
    bool isInited() const { return m_inited; }

    MemoryManager* getMemoryManager() const { return m_memoryManager; }
    ObjectManager* getObjectManager() const { return m_objectManager; }
    // Managers of later subsystems; none yet.
    AssetManager* getAssetManager() const { return nullptr; }
    // Made from the script host's registered factory; null without one.
    ScriptManager* getScriptManager() const { return m_scriptManager; }
    Input* getInput() const { return nullptr; }
    PrefabManager* getPrefabManager() const { return m_prefabManager; }
    EventCenter* getEventCenter() const { return m_eventCenter; }
    BuiltinObject* getBuiltinObject() const { return nullptr; }
    DeviceTextureManager* getDeviceTextureManager() const { return nullptr; }
    RendererDeviceManager* getRendererDeviceManager() const { return nullptr; }

    // Events for one scene or, with none, every scene of the event centre;
    // posting may come from any thread, sending runs on the frame thread.
    int postEvent(Event* event, Scene* scene = nullptr);
    void sendEvent(Event* event, Scene* scene = nullptr);

    // Scenes make and select their shader keyword state only with unified shaders on.
    bool isUnifiedShader() const { return m_unifiedShader; }
    void setUnifiedShader(bool on) { m_unifiedShader = on; }
    bool isMultiRendererDevice() const { return m_multiRendererDevice; }
    void setMultiRendererDevice(bool on) { m_multiRendererDevice = on; }
    KeywordProgramManager* getCurrentKeywordProgramManager() const { return m_currentKeywordProgramManager; }
    void setCurrentKeywordProgramManager(KeywordProgramManager* m) { m_currentKeywordProgramManager = m; }

    double getGameTime() const { return m_gameTime; }
    double getFrameDelta() const { return m_frameDelta; }

    // The host object that created the instance.
    void* m_owner = nullptr;
    // Pooled and labelled allocation; the host sets it before init and
    // leaves it while objects of the instance live.
    bool m_memoryManagerEnabled = false;

private:
    friend class QuorerManager;
    Quorer() = default;
    ~Quorer();
    Quorer(const Quorer&) = delete;
    Quorer& operator=(const Quorer&) = delete;

    void initSingletons();
    void deinitSingletons();

    bool m_inited = false;
    double m_gameTime = 0.0;
    double m_frameDelta = 0.0;
    MemoryManager* m_memoryManager = nullptr;
    ObjectManager* m_objectManager = nullptr;
    EventCenter* m_eventCenter = nullptr;
    ScriptManager* m_scriptManager = nullptr;
    PrefabManager* m_prefabManager = nullptr;
    bool m_unifiedShader = false;
    bool m_multiRendererDevice = false;
    KeywordProgramManager* m_currentKeywordProgramManager = nullptr;  // the scene holds it
};

}  // namespace LustrinEngine
