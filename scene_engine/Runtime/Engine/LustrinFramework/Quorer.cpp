#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"

#include <mutex>

#include "foundation/MemoryManager/MemoryManager.h"
#include "foundation/Time/FSystemTime.h"
#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmManager.h"
#include "graphics_device/LUSL/KeywordProgramManager.h"
#include "graphics_device/RenderLib/GLES2/ShaderPatcher.h"
#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"
#include "scene_engine/Runtime/Engine/AssetModule/AsyncLoader.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Script/ScriptManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/AppInfo.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/BuiltinObject.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Buffer/BufferManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/DeviceTextureManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/EventCenter.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/PipelineManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/PrefabLoader.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerSetter.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RendererDeviceManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/TextureManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/UniformBuiltinName.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Viewer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"

namespace LustrinEngine {

namespace {

std::mutex s_hookLock;
QuorerModuleHooks s_moduleHooks[int(QuorerModule::Count)];
// Every instance makes the engine's own algorithm manager unless a host or
// test installs other hooks.
AlgorithmManagerHooks s_algorithmHooks = LEAlgorithmManager::hooks();

// Managers of this library that every instance makes unless a host or test
// installs other hooks.
struct DefaultModuleHooks {
    DefaultModuleHooks() {
        s_moduleHooks[int(QuorerModule::AsyncLoader)] = AsyncLoader::hooks();
        s_moduleHooks[int(QuorerModule::BufferManager)] = BufferManager::hooks();
        s_moduleHooks[int(QuorerModule::TextureManager)] = TextureManager::hooks();
        s_moduleHooks[int(QuorerModule::RenderTextureManager)] = RenderTextureManager::hooks();
        s_moduleHooks[int(QuorerModule::BuiltinObject)] = BuiltinObject::hooks();
    }
} s_defaultModuleHooks;

AlgorithmManagerHooks algorithmHooks() {
    std::lock_guard<std::mutex> lock(s_hookLock);
    return s_algorithmHooks;
}

// Framebuffer fetch in the capability word.
constexpr uint32_t kCapFetch = 0x10;
constexpr uint32_t kOptionPreferHigherGL = 0x4;

}  // namespace

Quorer* Quorer::instance() {
    Quorer* quorer = current();
    LE_ASSERT_RETURN(quorer, nullptr);
    return quorer;
}

Quorer* Quorer::current() {
    QuorerManager* m = QuorerManager::instance();
    return m ? m->getThreadQuorer() : nullptr;
}

ObjectManager* Quorer::currentObjectManager() {
    Quorer* q = instance();
    return q ? q->getObjectManager() : nullptr;
}

ScriptManager* Quorer::currentScriptManager() {
    Quorer* q = instance();
    return q ? q->getScriptManager() : nullptr;
}

void Quorer::setModuleHooks(QuorerModule module, const QuorerModuleHooks& hooks) {
    std::lock_guard<std::mutex> lock(s_hookLock);
    s_moduleHooks[int(module)] = hooks;
}

QuorerModuleHooks Quorer::getModuleHooks(QuorerModule module) {
    std::lock_guard<std::mutex> lock(s_hookLock);
    return s_moduleHooks[int(module)];
}

void Quorer::setAlgorithmManagerHooks(const AlgorithmManagerHooks& hooks) {
    std::lock_guard<std::mutex> lock(s_hookLock);
    s_algorithmHooks = hooks;
}

AlgorithmManagerHooks Quorer::getAlgorithmManagerHooks() { return algorithmHooks(); }

Quorer::Quorer() = default;

Quorer::~Quorer() {
    deinit();
    // A host that forgot onUnload loses no device or texture.
    onUnload();
}

void Quorer::init() {
    if (m_inited) return;
    initSingletons();
    m_inited = true;
}

void Quorer::deinit() {
    if (!m_inited) return;
    QuorerSetter current(this);
    removeViewers();
    deinitSingletons();
    m_inited = false;
}

void Quorer::createModule(QuorerModule module) {
    const int i = int(module);
    destroyModule(module);
    m_moduleHooks[i] = getModuleHooks(module);
    const QuorerModuleHooks& hooks = m_moduleHooks[i];
    if (!hooks.create) return;
    m_modules[i] = hooks.create();
    if (m_modules[i] && hooks.init) hooks.init(m_modules[i]);
}

void Quorer::destroyModule(QuorerModule module) {
    const int i = int(module);
    void* object = m_modules[i];
    if (!object) return;
    const QuorerModuleHooks& hooks = m_moduleHooks[i];
    if (hooks.deinit) hooks.deinit(object);
    m_modules[i] = nullptr;
    if (hooks.destroy) hooks.destroy(object);
}

void Quorer::createResourceManagers(bool replace) {
    if (replace || !m_pipelineManager) {
        if (m_pipelineManager) {
            m_pipelineManager->deinit();
            delete m_pipelineManager;
        }
        m_pipelineManager = new PipelineManager();
        m_pipelineManager->init();
    }
    for (QuorerModule module : {QuorerModule::BufferManager, QuorerModule::TextureManager,
                                QuorerModule::RenderTextureManager})
        if (replace || !m_modules[int(module)]) createModule(module);
}

void Quorer::destroyResourceManagers() {
    if (PipelineManager* pipelines = m_pipelineManager) {
        pipelines->deinit();
        m_pipelineManager = nullptr;
        delete pipelines;
    }
    destroyModule(QuorerModule::BufferManager);
    destroyModule(QuorerModule::TextureManager);
    destroyModule(QuorerModule::RenderTextureManager);
}

void Quorer::initSingletons() {
    // The managers reach their instance through the current one.
    QuorerSetter current(this);
    m_memoryManager = new MemoryManager();
    m_memoryManager->init();
    m_objectManager = new ObjectManager();
    m_objectManager->retain();
    m_objectManager->init();
    createModule(QuorerModule::AsyncLoader);
    if (m_useAsyncLoad && m_modules[int(QuorerModule::AsyncLoader)] &&
        m_moduleHooks[int(QuorerModule::AsyncLoader)].start)
        m_moduleHooks[int(QuorerModule::AsyncLoader)].start(m_modules[int(QuorerModule::AsyncLoader)]);
    m_assetManager = new AssetManager();
    m_assetManager->retain();
    m_assetManager->init();
    m_uniformBuiltinName = new UniformBuiltinName();
    m_uniformBuiltinName->init();
    createModule(QuorerModule::Calibrate);
    createModule(QuorerModule::Input);
    m_modules[int(QuorerModule::AudioManager)] = nullptr;
    _createAudioManager();
    createModule(QuorerModule::BuiltinObject);
    // The centre is the instance's own, not an object of its scenes: it takes no instance id.
    m_eventCenter = new EventCenter();
    m_eventCenter->retain();
    m_eventCenter->init();
    // Scenes reach it from here, scripts through the global "PrefabManager";
    // like the centre it belongs to the instance and takes no instance id.
    m_prefabManager = new PrefabManager();
    m_prefabManager->retain();
    m_prefabManager->init();
    createModule(QuorerModule::GeometryProcessor);
    // Before the scripts, which reach it as "Algorithm".
    _createAlgorithmManager();
    _createScriptManager();
    createResourceManagers(true);
}

ScriptManager* Quorer::_createScriptManager() {
    m_scriptManager = ScriptManager::createScriptManager(m_scriptBindCallback ? &m_scriptBindCallback : nullptr);
    if (!m_scriptManager) return nullptr;
    m_scriptManager->retain();
    m_scriptManager->init();
    m_scriptManager->bind();
    auto objectOf = [this](QuorerModule module) -> Object* {
        const QuorerModuleHooks& hooks = m_moduleHooks[int(module)];
        void* object = m_modules[int(module)];
        return object && hooks.asObject ? hooks.asObject(object) : nullptr;
    };
    auto bindOne = [this](const char* name, Object* object) {
        if (object) m_scriptManager->bindSingleton(name, object);
    };
    bindOne("Calibrate", objectOf(QuorerModule::Calibrate));
    bindOne("Input", objectOf(QuorerModule::Input));
    bindOne("BuiltinObject", objectOf(QuorerModule::BuiltinObject));
    bindOne("AppInfo", AppInfo::instance());
    bindOne("PrefabManager", m_prefabManager);
    if (m_algorithmManager && m_algorithmManagerHooks.asObject)
        bindOne("Algorithm", m_algorithmManagerHooks.asObject(m_algorithmManager));
    if (m_photoAlgorithmManager && m_photoAlgorithmManagerHooks.asObject)
        bindOne("PhotoAlgorithm", m_photoAlgorithmManagerHooks.asObject(m_photoAlgorithmManager));
    bindOne("Geometry", objectOf(QuorerModule::GeometryProcessor));
    return m_scriptManager;
}

void* Quorer::_createAudioManager() {
    createModule(QuorerModule::AudioManager);
    return m_modules[int(QuorerModule::AudioManager)];
}

LEAlgorithmManager* Quorer::_createAlgorithmManager() {
    if (m_algorithmManager) return m_algorithmManager;
    const AlgorithmManagerHooks hooks = algorithmHooks();
    if (!hooks.create) return nullptr;
    // The new manager comes initialised, with the reference the instance keeps.
    m_algorithmManager = hooks.create();
    if (m_algorithmManager) m_algorithmManagerHooks = hooks;
    return m_algorithmManager;
}

void Quorer::holdAlgorithm(LEAlgorithmManager*& slot, AlgorithmManagerHooks& slotHooks, LEAlgorithmManager* manager) {
    if (slot == manager) return;
    const AlgorithmManagerHooks hooks = algorithmHooks();
    if (manager && hooks.retain) hooks.retain(manager);
    LEAlgorithmManager* old = slot;
    const AlgorithmManagerHooks oldHooks = slotHooks;
    slot = manager;
    slotHooks = manager ? hooks : AlgorithmManagerHooks();
    if (old && oldHooks.release) oldHooks.release(old);
}

void Quorer::attachAlgorithm(LEAlgorithmManager* manager) {
    holdAlgorithm(m_algorithmManager, m_algorithmManagerHooks, manager);
}

void Quorer::attachPhotoAlgorithm(LEAlgorithmManager* manager) {
    holdAlgorithm(m_photoAlgorithmManager, m_photoAlgorithmManagerHooks, manager);
}

void Quorer::deinitSingletons() {
    QuorerSetter current(this);
    destroyResourceManagers();
    destroyModule(QuorerModule::GeometryProcessor);
    if (m_scriptManager) {
        m_scriptManager->deinit();
        m_scriptManager->release();
        m_scriptManager = nullptr;
    }
    // Released once the script globals that reach them are gone.
    holdAlgorithm(m_algorithmManager, m_algorithmManagerHooks, nullptr);
    holdAlgorithm(m_photoAlgorithmManager, m_photoAlgorithmManagerHooks, nullptr);
    if (m_prefabManager) {
        m_prefabManager->deinit();
        m_prefabManager->release();
        m_prefabManager = nullptr;
    }
    if (m_eventCenter) {
        m_eventCenter->deinit();
        m_eventCenter->release();
        m_eventCenter = nullptr;
    }
    m_currentKeywordProgramManager = nullptr;
    destroyModule(QuorerModule::BuiltinObject);
    destroyModule(QuorerModule::AudioManager);
    destroyModule(QuorerModule::Input);
    destroyModule(QuorerModule::Calibrate);
    delete m_uniformBuiltinName;
    m_uniformBuiltinName = nullptr;
    if (m_assetManager) {
        m_assetManager->deinit();
        m_assetManager->release();
        m_assetManager = nullptr;
    }
    destroyModule(QuorerModule::AsyncLoader);
    if (m_objectManager) {
        m_objectManager->deinit();
        // Objects still alive hold the manager until they die; it answers nothing now.
        m_objectManager->release();
        m_objectManager = nullptr;
    }
    if (m_memoryManager) {
        m_memoryManager->deinit();
        delete m_memoryManager;
        m_memoryManager = nullptr;
    }
}

RendererDeviceManager* Quorer::_createRendererDeviceManager(GPDevice* device) {
    if (RendererDeviceManager* old = m_rendererDeviceManager) {
        old->deinit();
        m_rendererDeviceManager = nullptr;
        old->release();
    }
    // Stored before init: the devices it creates reach it through the instance.
    m_rendererDeviceManager = new RendererDeviceManager();
    m_rendererDeviceManager->retain();
    if (m_uniformBuiltinName) m_rendererDeviceManager->setEnumNameList(m_uniformBuiltinName->getEnumNameList());
    m_rendererDeviceManager->setSharedDevice(device);
    uint32_t options = m_rendererDeviceOptions;
    if (m_gles31AndroidEnabled) options |= kOptionPreferHigherGL;
    m_rendererDeviceManager->init(RendererType::GLES2, options);
    return m_rendererDeviceManager;
}

void Quorer::onLoad(GPDevice* device) {
    LE_ASSERT_RETURN(m_inited);
    if (m_loaded) return;
    QuorerSetter current(this);
    m_renderThread = std::this_thread::get_id();
    _createRendererDeviceManager(device);
    if (DeviceTextureManager* old = m_deviceTextureManager) {
        old->deinit();
        m_deviceTextureManager = nullptr;
        old->release();
    }
    m_deviceTextureManager = new DeviceTextureManager();
    m_deviceTextureManager->retain();
    RendererDevice* renderer = getRendererDevice();
    if (renderer && (renderer->getCaps() & kCapFetch)) {
        enableShaderMacro("LE_FRAMEBUFFER_FETCH", "1");
        if (m_currentKeywordProgramManager) m_currentKeywordProgramManager->enableKeyword("LE_FRAMEBUFFER_FETCH");
    }
    // An instance loaded again after onUnload draws with fresh resource managers.
    createResourceManagers(false);
    m_loaded = true;
}

void Quorer::onUnload() {
    if (!m_loaded) return;
    QuorerSetter current(this);
    const int builtin = int(QuorerModule::BuiltinObject);
    if (m_modules[builtin] && m_moduleHooks[builtin].unload) m_moduleHooks[builtin].unload(m_modules[builtin]);
    if (m_scriptManager) {
        m_scriptManager->clear();
        m_scriptManager->garbageCollect();
    }
    destroyResourceManagers();
    if (DeviceTextureManager* textures = m_deviceTextureManager) {
        textures->deinit();
        m_deviceTextureManager = nullptr;
        textures->release();
    }
    if (RendererDeviceManager* devices = m_rendererDeviceManager) {
        devices->deinit();
        m_rendererDeviceManager = nullptr;
        devices->release();
    }
    m_loaded = false;
}

void Quorer::onPause(int flags) {
    if (!(flags & 1)) return;
    const int audio = int(QuorerModule::AudioManager);
    if (m_modules[audio] && m_moduleHooks[audio].pause) m_moduleHooks[audio].pause(m_modules[audio]);
    if (flags != -1) return;
    if (m_paused) return;  // a second full pause keeps the first one's start
    m_paused = true;
    if (m_rendererDeviceManager) m_rendererDeviceManager->pause();
    m_pauseBegin = FSystemTime::seconds();
}

void Quorer::onResume(int flags) {
    if (!(flags & 1)) return;
    const int audio = int(QuorerModule::AudioManager);
    if (m_modules[audio] && m_moduleHooks[audio].resume) m_moduleHooks[audio].resume(m_modules[audio]);
    if (flags != -1) return;
    // Without a full pause there is no paused time to take off.
    if (!m_paused) return;
    m_paused = false;
    if (m_rendererDeviceManager) m_rendererDeviceManager->resume();
    m_pauseDebt += FSystemTime::seconds() - m_pauseBegin;
}

void Quorer::onUpdateFrame(double dt) {
    QuorerSetter current(this);
    m_renderThread = std::this_thread::get_id();
    if (m_assetManager) m_assetManager->onUpdate(dt);
    if (m_prefabManager) m_prefabManager->onUpdate(dt);
    if (m_paused) {
        m_frameDelta = 0.0;
    } else {
        double step = dt - m_pauseDebt;
        if (step > 1000.0) {
            LE_LOGE("The frametime interval is too large: %f", step);
            step = 0.0;
        } else if (step < 0.0) {
            LE_LOGE("The frametime interval is less than 0: %f!", step);
            step = 0.0;
        }
        m_frameDelta = step;
        m_gameTime += step;
        m_pauseDebt = 0.0;
        if (m_rendererDeviceManager) m_rendererDeviceManager->newFrame();
        for (QuorerModule module : {QuorerModule::Calibrate, QuorerModule::Input}) {
            const int i = int(module);
            if (m_modules[i] && m_moduleHooks[i].update) m_moduleHooks[i].update(m_modules[i], m_frameDelta);
        }
        // A viewer added or removed by a scene's update waits for the next frame.
        const std::vector<SharePtr<Viewer>> viewers = m_viewers;
        for (const SharePtr<Viewer>& viewer : viewers)
            if (viewer) viewer->onUpdate(m_frameDelta);
    }
    if (m_scriptManager && m_scriptManager->isDirty()) m_scriptManager->garbageCollect();
}

void Quorer::addViewer(Viewer* viewer) { m_viewers.emplace_back(viewer); }

void Quorer::removeViewers() { m_viewers.clear(); }

int Quorer::postEvent(Event* event, Scene* scene) {
    return m_eventCenter ? m_eventCenter->postEvent(event, scene) : 0;
}

void Quorer::sendEvent(Event* event, Scene* scene) {
    if (m_eventCenter) m_eventCenter->sendEvent(event, scene);
}

RendererDevice* Quorer::getRendererDevice() const {
    return m_rendererDeviceManager ? m_rendererDeviceManager->getRendererDevice() : nullptr;
}

ComputerDevice* Quorer::getComputerDevice() const {
    return m_rendererDeviceManager ? m_rendererDeviceManager->getComputerDevice() : nullptr;
}

GPDevice* Quorer::getGPDevice() const {
    return m_rendererDeviceManager ? m_rendererDeviceManager->getGPDevice() : nullptr;
}

void Quorer::setFlipPatchCube3dEnable(bool on) { ShaderPatcher::useOldPatcher(!on); }

void Quorer::setNewMetalBackendEnabled(bool on) { RendererDevice::setMetalRefactorEnable(on); }

bool Quorer::isLustrinFaceMakeupFetchEnabled() const {
    RendererDevice* device = getRendererDevice();
    return device && (device->getCaps() & kCapFetch) && m_faceMakeupFetchEnable;
}

void Quorer::setUseAsyncLoad(bool on) {
    m_useAsyncLoad = on;
    const int i = int(QuorerModule::AsyncLoader);
    if (on && m_modules[i] && m_moduleHooks[i].start) m_moduleHooks[i].start(m_modules[i]);
}

RendererType Quorer::getRendererType() const {
    return m_rendererDeviceManager ? m_rendererDeviceManager->getCurrentType() : RendererType::Null;
}

DeviceLimits Quorer::getDeviceLimits() const {
    if (RendererDevice* device = getRendererDevice())
        if (DeviceLimits* limits = device->getLimits()) return *limits;
    DeviceLimits limits;
    limits.maxTextureSize = 4096;
    limits.maxTextureImageUnits = 256;
    limits.maxVertexUniformVectors = 256;
    return limits;
}

const std::string& Quorer::getVersion() {
    static const std::string version = std::to_string(10) + "." + std::to_string(57) + "." + std::to_string(0);
    return version;
}

AppInfo* Quorer::getAppInfo() const { return AppInfo::instance(); }

double Quorer::getSystemTime() const { return FSystemTime::seconds(); }

}  // namespace LustrinEngine
