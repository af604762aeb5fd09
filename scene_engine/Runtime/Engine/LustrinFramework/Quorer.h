#pragma once
// One engine instance per effect instance: it owns the per-instance managers
// (memory pools, objects, assets, builtin uniform names, events, prefabs,
// scripts, the resource managers) in a fixed creation order, is bound to a
// graphics device by onLoad (renderer device manager and device texture
// manager), drives the per-frame tick, and is current per thread.  Code
// reaches it through Quorer::instance(), which answers null (with a log line)
// on a thread where no instance is current.  Instances are made and
// destroyed only by the QuorerManager.
//
// Managers that other parts of the engine provide are made through creator
// hooks (QuorerModuleHooks); an instance skips a module whose hooks are not
// installed, and its getter answers null.
//
// Threads: no lock; every call on one instance comes from the thread that
// holds it current.  The render thread is the thread of onLoad and
// onUpdateFrame; the instance records it.

#include <functional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "foundation/Thread/SharePtr.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceRecords.h"

namespace LustrinEngine {

class MemoryManager;
class ObjectManager;
class AssetManager;
class AsyncLoader;
class ScriptManager;
class Input;
class Calibrate;
class PrefabManager;
class EventCenter;
class BuiltinObject;
class GeometryProcessor;
class BufferManager;
class TextureManager;
class RenderTextureManager;
class PipelineManager;
class DeviceTextureManager;
class RendererDeviceManager;
class KeywordProgramManager;
class LEAlgorithmManager;
class UniformBuiltinName;
class AppInfo;
class Event;
class Scene;
class Object;
class Viewer;
class GPDevice;
class RendererDevice;
class ComputerDevice;

// The managers an instance makes through hooks, in no particular order.
enum class QuorerModule : int {
    AsyncLoader = 0,
    Calibrate,
    Input,
    AudioManager,
    BuiltinObject,
    GeometryProcessor,
    BufferManager,
    TextureManager,
    RenderTextureManager,
    Count,
};

// How an instance makes, ticks and ends a manager of another part of the
// engine.  create is required; every other member may be null (skipped).
struct QuorerModuleHooks {
    void* (*create)() = nullptr;
    void (*init)(void* module) = nullptr;
    void (*deinit)(void* module) = nullptr;
    // Deletes the module; without it the module is not freed.
    void (*destroy)(void* module) = nullptr;
    // Per frame: input's onUpdate, calibrate's setDirty(true).
    void (*update)(void* module, double dt) = nullptr;
    // Calibrate's setViewportSize, called when a viewer is resized.
    void (*viewportSize)(void* module, int width, int height) = nullptr;
    // Audio's AutoPause and AutoResume.
    void (*pause)(void* module) = nullptr;
    void (*resume)(void* module) = nullptr;
    // The builtin object's unload when the instance leaves its device.
    void (*unload)(void* module) = nullptr;
    // The async loader's loading thread.
    void (*start)(void* module) = nullptr;
    // The reflected object scripts see under the module's global name.
    Object* (*asObject)(void* module) = nullptr;
};

// How an instance makes and holds an algorithm manager; by default the
// engine's own LEAlgorithmManager (LEAlgorithmManager::hooks()).  The instance
// holds a counted reference on every manager it stores (attached or made),
// and releases it in deinit through the hooks that retained it, so hooks
// installed later never see a manager of another kind.
struct AlgorithmManagerHooks {
    // A new, initialised manager that the caller holds one reference on.
    LEAlgorithmManager* (*create)() = nullptr;
    void (*retain)(LEAlgorithmManager* manager) = nullptr;
    void (*release)(LEAlgorithmManager* manager) = nullptr;
    Object* (*asObject)(LEAlgorithmManager* manager) = nullptr;
};

// Three words copied in by setResourceFinder.
struct quorer_resource_finder_st {
    void* finder = nullptr;
    void* user = nullptr;
    void* release = nullptr;
};

class Quorer {
public:
    static Quorer* instance();
    // The current instance without a log line when there is none.
    static Quorer* current();
    // The current instance's managers; null without a current instance.
    static ObjectManager* currentObjectManager();
    static ScriptManager* currentScriptManager();

    static void setModuleHooks(QuorerModule module, const QuorerModuleHooks& hooks);
    static QuorerModuleHooks getModuleHooks(QuorerModule module);
    static void setAlgorithmManagerHooks(const AlgorithmManagerHooks& hooks);
    static AlgorithmManagerHooks getAlgorithmManagerHooks();

    void init();
    void deinit();
    bool isInited() const { return m_inited; }
    bool isLoaded() const { return m_loaded; }
    bool isPaused() const { return m_paused; }

    void onLoad(GPDevice* device);
    void onUnload();
    void onPause(int flags);
    void onResume(int flags);
    void onUpdateFrame(double dt);

    void addViewer(Viewer* viewer);
    void removeViewers();
    size_t getViewerCount() const { return m_viewers.size(); }

    // Events for one scene or, with none, every scene of the event centre;
    // posting may come from any thread, sending runs on the frame thread.
    int postEvent(Event* event, Scene* scene = nullptr);
    void sendEvent(Event* event, Scene* scene = nullptr);

    // Holds a counted reference (when the bridge's hooks are installed);
    // attaching another manager releases the first.
    void attachAlgorithm(LEAlgorithmManager* manager);
    void attachPhotoAlgorithm(LEAlgorithmManager* manager);

    // The current device of the renderer device manager; null without one.
    RendererDevice* getRendererDevice() const;
    ComputerDevice* getComputerDevice() const;
    GPDevice* getGPDevice() const;
    void* getPBDEngine() const { return nullptr; }

    MemoryManager* getMemoryManager() const { return m_memoryManager; }
    ObjectManager* getObjectManager() const { return m_objectManager; }
    AsyncLoader* getAsyncLoader() const { return static_cast<AsyncLoader*>(m_modules[int(QuorerModule::AsyncLoader)]); }
    AssetManager* getAssetManager() const { return m_assetManager; }
    RendererDeviceManager* getRendererDeviceManager() const { return m_rendererDeviceManager; }
    DeviceTextureManager* getDeviceTextureManager() const { return m_deviceTextureManager; }
    LEAlgorithmManager* getLEAlgorithmManager() const { return m_algorithmManager; }
    LEAlgorithmManager* getPhotoAlgorithmManager() const { return m_photoAlgorithmManager; }
    UniformBuiltinName* getUniformBuiltinName() const { return m_uniformBuiltinName; }
    Calibrate* getCalibrate() const { return static_cast<Calibrate*>(m_modules[int(QuorerModule::Calibrate)]); }
    Input* getInput() const { return static_cast<Input*>(m_modules[int(QuorerModule::Input)]); }
    void* getJSManager() const { return nullptr; }
    // Made from the script host's registered factory; null without one.
    ScriptManager* getScriptManager() const { return m_scriptManager; }
    void* getAudioManager() const { return m_modules[int(QuorerModule::AudioManager)]; }
    void* getLTGAudioModule() const { return nullptr; }
    void* getLTGHapticsModule() const { return nullptr; }
    BuiltinObject* getBuiltinObject() const {
        return static_cast<BuiltinObject*>(m_modules[int(QuorerModule::BuiltinObject)]);
    }
    void* getTextMeshGenerator() const { return nullptr; }
    EventCenter* getEventCenter() const { return m_eventCenter; }
    PrefabManager* getPrefabManager() const { return m_prefabManager; }
    void* getFilterGPU() const { return nullptr; }
    void* getNetworkCenter() const { return nullptr; }
    void* getNetworkCenterWS() const { return nullptr; }
    PipelineManager* getPipelineManager() const { return m_pipelineManager; }
    BufferManager* getBufferManager() const {
        return static_cast<BufferManager*>(m_modules[int(QuorerModule::BufferManager)]);
    }
    TextureManager* getTextureManager() const {
        return static_cast<TextureManager*>(m_modules[int(QuorerModule::TextureManager)]);
    }
    RenderTextureManager* getRenderTextureManager() const {
        return static_cast<RenderTextureManager*>(m_modules[int(QuorerModule::RenderTextureManager)]);
    }
    GeometryProcessor* getGeometryProcessor() const {
        return static_cast<GeometryProcessor*>(m_modules[int(QuorerModule::GeometryProcessor)]);
    }
    void* getVideoLoaderManager() const { return nullptr; }
    // The hooks the module of that kind was made with.
    const QuorerModuleHooks& getModuleHooksOf(QuorerModule module) const { return m_moduleHooks[int(module)]; }
    // Any hooked module by kind.
    void* getModule(QuorerModule module) const { return m_modules[int(module)]; }

    void setUseInternalRenderContex(bool on) { m_useInternalRenderContext = on; }
    bool getUseInternalRenderContex() const { return m_useInternalRenderContext; }
    void setIsRenderContexImmutable(bool on) { m_renderContextImmutable = on; }
    bool getIsRenderContexImmutable() const { return m_renderContextImmutable; }
    void setFlipPatchCube3dEnable(bool on);
    void setNewMetalBackendEnabled(bool on);
    bool isRefactCalibrateEnable() const { return m_refactCalibrateEnable; }
    bool isLustrinFaceMakeupFetchEnabled() const;
    void setUseAsyncLoad(bool on);
    bool getUseAsyncLoad() const { return m_useAsyncLoad; }
    // The renderer device manager's current back end; 0 without one.
    RendererType getRendererType() const;
    // Render objects sorted per render queue with the camera's sorters instead of one list.
    bool isRenderObjectListSeparationEnabled() const { return m_renderObjectListSeparationEnabled; }
    void setRenderObjectListSeparationEnabled(bool on) { m_renderObjectListSeparationEnabled = on; }
    // Without a device: 4096, 256, 256, 0, 0.
    DeviceLimits getDeviceLimits() const;
    static const std::string& getVersion();
    AppInfo* getAppInfo() const;
    double getSystemTime() const;
    double getGameTime() const { return m_gameTime; }
    double getFrameDelta() const { return m_frameDelta; }
    // The host's engine time, written by the effect layer; the game time
    // stays the sum of the accepted frame steps.
    void setEngineTime(double t) { m_engineTime = t; }
    double getEngineTime() const { return m_engineTime; }
    void setResourceFinder(const quorer_resource_finder_st& finder) { m_resourceFinder = finder; }
    const quorer_resource_finder_st& getResourceFinder() const { return m_resourceFinder; }
    void setHomeDirForDataPersistence(const char*) {}
    // The thread of the last onLoad or onUpdateFrame (default id before).
    std::thread::id getRenderThread() const { return m_renderThread; }
    bool isOnRenderThread() const { return m_renderThread == std::this_thread::get_id(); }

    // Macros enabled for every shader of the instance (name to value text).
    void enableShaderMacro(const std::string& name, const std::string& value) { m_enabledShaderMacros[name] = value; }
    void disableShaderMacro(const std::string& name) { m_enabledShaderMacros.erase(name); }
    const std::unordered_map<std::string, std::string>& getEnabledShaderMacros() const { return m_enabledShaderMacros; }

    // Scenes make and select their shader keyword state only with unified shaders on.
    bool isUnifiedShader() const { return m_unifiedShaderEnabled; }
    void setUnifiedShader(bool on) { m_unifiedShaderEnabled = on; }
    bool isMultiRendererDevice() const { return m_multiRendererDeviceEnabled; }
    void setMultiRendererDevice(bool on) { m_multiRendererDeviceEnabled = on; }
    KeywordProgramManager* getCurrentKeywordProgramManager() const { return m_currentKeywordProgramManager; }
    void setCurrentKeywordProgramManager(KeywordProgramManager* m) { m_currentKeywordProgramManager = m; }

    // The host object that created the instance.
    void* m_owner = nullptr;
    bool m_refactCalibrateEnable = false;
    // Given to the script manager when it is made: called with its script
    // state so that the host can register further bindings.  Set before init.
    std::function<void(void*)> m_scriptBindCallback;
    // Bit 0 of the renderer device option word; hosts set 1.
    unsigned char m_rendererDeviceOptions = 0;
    // Pooled and labelled allocation; the host sets it before init and
    // leaves it while objects of the instance live.
    bool m_memoryManagerEnabled = false;
    bool m_renderTargetSharingEnabled = false;
    // Adds bit 2 (prefer OpenGL ES above 3.0) to the option word.
    bool m_gles31AndroidEnabled = false;
    bool m_unifiedShaderEnabled = false;
    bool m_faceMakeupFetchEnable = false;
    bool m_renderChainReconstructionEnabled = false;
    bool m_multiRendererDeviceEnabled = false;
    bool m_renderObjectListSeparationEnabled = false;

protected:
    RendererDeviceManager* _createRendererDeviceManager(GPDevice* device);
    ScriptManager* _createScriptManager();
    void* _createAudioManager();
    LEAlgorithmManager* _createAlgorithmManager();
    void* _createLTGAudioModule() { return nullptr; }
    void* _createLTGHapticsModule() { return nullptr; }
    void* _createJSManager() { return nullptr; }
    void* _createNetworkCenter() { return nullptr; }
    void* _createNetworkCenterWS() { return nullptr; }
    void* _createVideoLoaderManager() { return nullptr; }

private:
    friend class QuorerManager;
    Quorer();
    ~Quorer();
    Quorer(const Quorer&) = delete;
    Quorer& operator=(const Quorer&) = delete;

    void initSingletons();
    void deinitSingletons();
    void createModule(QuorerModule module);
    void destroyModule(QuorerModule module);
    // Makes whichever of the pipeline, buffer, texture and render texture
    // managers is absent.
    void createResourceManagers(bool replace);
    void destroyResourceManagers();
    // Retains the new manager through the installed hooks and keeps them in
    // slotHooks, then releases the old one through the hooks it came with.
    void holdAlgorithm(LEAlgorithmManager*& slot, AlgorithmManagerHooks& slotHooks, LEAlgorithmManager* manager);

    std::vector<SharePtr<Viewer>> m_viewers;
    bool m_inited = false;
    bool m_loaded = false;
    bool m_paused = false;
    double m_gameTime = 0.0;
    double m_frameDelta = 0.0;
    double m_pauseBegin = 0.0;
    double m_pauseDebt = 0.0;
    double m_engineTime = 0.0;
    bool m_useInternalRenderContext = false;
    bool m_renderContextImmutable = true;
    bool m_useAsyncLoad = false;
    MemoryManager* m_memoryManager = nullptr;
    ObjectManager* m_objectManager = nullptr;
    AssetManager* m_assetManager = nullptr;
    RendererDeviceManager* m_rendererDeviceManager = nullptr;
    DeviceTextureManager* m_deviceTextureManager = nullptr;
    LEAlgorithmManager* m_algorithmManager = nullptr;
    LEAlgorithmManager* m_photoAlgorithmManager = nullptr;
    // The hooks each held manager was retained (or made) through.
    AlgorithmManagerHooks m_algorithmManagerHooks;
    AlgorithmManagerHooks m_photoAlgorithmManagerHooks;
    UniformBuiltinName* m_uniformBuiltinName = nullptr;
    ScriptManager* m_scriptManager = nullptr;
    EventCenter* m_eventCenter = nullptr;
    PrefabManager* m_prefabManager = nullptr;
    PipelineManager* m_pipelineManager = nullptr;
    void* m_modules[int(QuorerModule::Count)] = {};
    QuorerModuleHooks m_moduleHooks[int(QuorerModule::Count)];
    std::unordered_map<std::string, std::string> m_enabledShaderMacros;
    KeywordProgramManager* m_currentKeywordProgramManager = nullptr;  // the scene holds it
    quorer_resource_finder_st m_resourceFinder;
    std::thread::id m_renderThread;
};

}  // namespace LustrinEngine
