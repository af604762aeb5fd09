#include "effect/Features/LustrinEngine/Base/Manager/LTGLustrinManager.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "effect/Features/LustrinEngine/Base/LustrinAppRttis.h"
#include "effect/base/vqe_safe_area.h"
#include "foundation/Message/MessageCenter.h"
#include "foundation/Message/MessageCenterFactory.h"
#include "foundation/Performance/PerformanceCap.h"
#include "foundation/log/LELogSystem.h"
#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmManager.h"
#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Platform.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/BuiltinObject.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Event.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerSetter.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture2D.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Viewer.h"

namespace LustrinEngine {

namespace {

// The application event that carries text-editor content to the scenes.
constexpr int kSetTextEditorContentEvent = 10008;

std::atomic<void (*)(void*)> g_scriptBinders[LustrinManager::kBinderCount];

void recordStartup(PerformanceCap* cap, const char* point) {
    if (!cap) return;
    if (StatisticsFrameCost* cost = cap->getStatisticsFrameCost(2)) cost->trigStatisticsPoint(point);
}

}  // namespace

void LustrinManager::setScriptBinder(ScriptBinderSlot slot, void (*binder)(void* state)) {
    if (slot < 0 || slot >= kBinderCount) return;
    g_scriptBinders[slot].store(binder);
}

LustrinManager::LustrinManager(void*, void*, unsigned width, unsigned height, bool viewerFlag,
                               const std::string& viewerName, float viewerScale, bool apiMessageEnabled,
                               PerformanceCap* cap)
    : m_width(width),
      m_height(height),
      m_apiMessageEnabled(apiMessageEnabled),
      m_performanceCap(cap),
      m_deviceTextures(kTexNameCount),
      m_safeAreas(new std::vector<vqe_safe_area_st>()) {
    // The layer's reflection lists must be in place before the engine's first start.
    static std::once_flag installed;
    std::call_once(installed, [] {
        if (!QuorerManager::instance()) installEffectLayerRttiLists();
    });
    QuorerManager::initInstance(cap);
    recordStartup(cap, "LustrinManager initInstance");
    m_quorer = QuorerManager::instance()->createQuorer();
    m_viewer = new ViewerHandheld(width, height, viewerFlag, viewerName, viewerScale);
    m_quorer->addViewer(m_viewer);
    // The owner pointer is what makes this handle alive for the C interface.
    m_quorer->m_owner = static_cast<LustrinInterface*>(this);
    m_quorer->m_rendererDeviceOptions |= 1;
    m_defaultEffectOrders = {{2, 10000}, {0, 20000}, {4, 25000}, {3, 30000}, {1, 50000}};
}

LustrinManager::~LustrinManager() { release(); }

const std::string& LustrinManager::getVersion() { return Quorer::getVersion(); }

int LustrinManager::init(const std::string& shareDir, const std::string&, uint64_t config) {
    if (!m_quorer) return 0;
    QuorerSetter current(m_quorer);
    m_waitPathChange = (config >> 1) & 1;
    m_keepScenesLoaded = (config >> 2) & 1;
    m_quorer->setUseInternalRenderContex(config & 1);
    m_quorer->setIsRenderContexImmutable((config >> 3) & 1);
    m_quorer->m_scriptBindCallback = [](void* state) {
        for (auto& slot : g_scriptBinders)
            if (void (*binder)(void*) = slot.load()) binder(state);
    };
    m_quorer->init();
    recordStartup(m_performanceCap, "LustrinManager m_quorer->init");
    if (AssetManager* assets = m_quorer->getAssetManager()) assets->setRootDir(shareDir);
    if (QuorerModuleHooks hooks = m_quorer->getModuleHooksOf(QuorerModule::Calibrate); hooks.viewportSize) {
        if (void* calibrate = m_quorer->getModule(QuorerModule::Calibrate))
            hooks.viewportSize(calibrate, int(m_width), int(m_height));
    }
    return 0;
}

int LustrinManager::release() {
    if (m_quorer) {
        // A manager released while loaded gives its device textures back first.
        if (m_quorer->isLoaded()) onUnload();
        QuorerSetter current(m_quorer);
        m_viewer = nullptr;
        m_algorithm = nullptr;
        m_photoAlgorithm = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_pathMutex);
            m_applyQueue.clear();
        }
        QuorerManager::instance()->destroyQuorer(m_quorer);
        m_quorer = nullptr;
    }
    m_messageCenter = nullptr;
    return 0;
}

SharePtr<MessageCenter> LustrinManager::getMessageCenter() {
    if (!m_apiMessageEnabled) {
        LE_LOGT(0, LE_GAME_TAG, "Get Message Center with Message Switch Off!!");
        return m_messageCenter;
    }
    if (!m_messageCenter && m_quorer) {
        Quorer* quorer = m_quorer;
        m_messageCenter = GetMessageCenterFactory()->CreateMessageCenter(
            [quorer]() { QuorerManager::instance()->setThreadQuorer(quorer); });
        if (m_messageCenter) registerAllMessages(m_messageCenter.get());
    }
    return m_messageCenter;
}

void LustrinManager::onResize(int width, int height) {
    if (unsigned(width) == m_width && unsigned(height) == m_height) return;
    m_width = unsigned(width);
    m_height = unsigned(height);
    if (!m_quorer || !m_viewer) return;
    QuorerSetter current(m_quorer);
    m_viewer->onResize(width, height);
}

void LustrinManager::onResume(int flags) {
    if (!m_quorer) return;
    QuorerSetter current(m_quorer);
    m_quorer->onResume(flags);
}

void LustrinManager::onPause(int flags) {
    if (!m_quorer) return;
    QuorerSetter current(m_quorer);
    m_quorer->onPause(flags);
}

void LustrinManager::onLoad() {
    if (!m_quorer) return;
    QuorerSetter current(m_quorer);
    m_quorer->onLoad(m_gpDevice);
}

void LustrinManager::destroyOwnTexture(DeviceTexture& texture) {
    if (texture.isNull()) return;
    if (RendererDevice* device = m_quorer ? m_quorer->getRendererDevice() : nullptr) device->destroyTexture(texture);
    texture = DeviceTexture();
}

void LustrinManager::onUnload() {
    if (!m_quorer) return;
    QuorerSetter current(m_quorer);
    {
        std::lock_guard<std::mutex> lock(m_pathMutex);
        m_effectPaths.clear();
        m_pendingPaths.clear();
        m_applyQueue.clear();
        std::lock_guard<std::mutex> cache(m_cacheMutex);
        m_preparedEffects.clear();
    }
    if (m_viewer) {
        for (const SharePtr<Scene>& scene : std::vector<SharePtr<Scene>>(m_viewer->getScenes())) {
            LE_LOGT(LE_LOG_INFO, LE_GAME_TAG, "begin unload scene:%s", "");
            m_viewer->unloadScene(scene.get());
            LE_LOGT(LE_LOG_INFO, LE_GAME_TAG, "end unload scene");
        }
        m_viewer->getRednerScenes().clear();
    }
    m_effects.clear();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_effectsDirty = false;
    }
    m_curEffectOrders.clear();
    m_filterTextures.clear();
    m_renderChain = RenderChainPlan();
    RendererDevice* device = m_quorer->getRendererDevice();
    if (device) device->bind(false);
    // The builtin object must not keep handles of the wrappers destroyed below.
    if (BuiltinObject* builtin = m_quorer->getBuiltinObject())
        builtin->update(DeviceTexture(), 0, 0, DeviceTexture(), 0, 0);
    for (Wrapped& w : m_wrapped) destroyOwnTexture(w.texture);
    m_wrapped.clear();
    destroyOwnTexture(m_inputCopy);
    destroyOwnTexture(m_nativeInput);
    destroyOwnTexture(m_nativeOutput);
    destroyOwnTexture(m_extraTexture);
    if (device) device->unbind(false);
    m_quorer->onUnload();
}

void LustrinManager::attachAlgorithm(void* manager) {
    m_algorithm = manager;
    if (manager && m_quorer) m_quorer->attachAlgorithm(static_cast<LEAlgorithmManager*>(manager));
}

void LustrinManager::attachPhotoAlgorithm(void* manager) {
    m_photoAlgorithm = manager;
    if (manager && m_quorer) m_quorer->attachPhotoAlgorithm(static_cast<LEAlgorithmManager*>(manager));
}

void LustrinManager::attacheResourceFinder(void* finder) {
    if (!finder || !m_algorithm) return;
    le_resource_finder_st copy = *static_cast<const le_resource_finder_st*>(finder);
    static_cast<LEAlgorithmManager*>(m_algorithm)->attachResourceFinder(copy);
}

int LustrinManager::processTexture(DeviceTexture in, DeviceTexture out, double timestamp) {
    if (!m_quorer) return 1;
    QuorerSetter current(m_quorer);
    if (m_waitPathChange) std::lock_guard<std::mutex> wait(m_pathMutex);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_effectsDirty) {
            updateInputOutputTexture();
            m_effectsDirty = false;
        }
    }
    const double previous = m_lastTimestamp < 0.0 ? timestamp : m_lastTimestamp;
    m_lastStep = std::max(0.0, timestamp - previous);
    m_lastTimestamp = timestamp;
    DeviceTexture source = getOutputTexture();
    // Without a texture of its own the frame's input is the source.
    if (source.isNull()) source = in;
    RendererDevice* device = m_quorer->getRendererDevice();
    if (source.isNull() || out.isNull() || !device) return 1;
    device->bind(false);
    if (BuiltinObject* builtin = m_quorer->getBuiltinObject())
        builtin->update(source, int(m_width), int(m_height), out, int(m_width), int(m_height));
    device->syncState();
    device->pushState();
    m_quorer->onUpdateFrame(m_lastStep);
    device->popState();
    device->unbind(false);
    return 0;
}

void LustrinManager::updateInputOutputTexture() {
    if (!m_viewer) return;
    m_viewer->getRednerScenes().clear();
    std::vector<const LESceneGroupInfo*> groups;
    for (const auto& entry : m_effects) {
        if (!entry.second.enabled) continue;
        for (const LESceneGroupInfo& g : entry.second.sceneGroups) groups.push_back(&g);
    }
    m_renderChain = planRenderChain(groups);
    BuiltinObject* builtin = m_quorer ? m_quorer->getBuiltinObject() : nullptr;
    // Asking for the highest index makes every middle texture below it too.
    if (builtin && m_renderChain.maxRT > 0) builtin->getMiddleRenderTexture(m_renderChain.maxRT - 1);
    for (const RenderChainStep& step : m_renderChain.steps) {
        if (builtin && step.scene) {
            RenderTexture* output = builtin->getMiddleRenderTexture(step.outputRT);
            if (output) output->setMSAAMode(LTGMSAAMode(step.scene->getMsaa()));
            step.scene->setOutputRenderTexture(output);
            for (size_t k = 0; k < step.inputRTs.size(); ++k) {
                const int rt = step.inputRTs[k];
                Texture* input = rt == RenderChainStep::kBuiltinInput
                                     ? static_cast<Texture*>(builtin->getInputTexture())
                                     : static_cast<Texture*>(builtin->getMiddleRenderTexture(rt));
                step.scene->setInputTexture(LTGBuiltInTextureType(int(LTGBuiltInTextureType::INPUT0) + int(k)), input);
            }
        }
        m_viewer->getRednerScenes().push_back(SharePtr<Scene>(step.scene));
    }
    if (builtin) builtin->setMidRTsAttachmentType(LTGRenderTextureAttachment(m_renderChain.attachment));
}

void LustrinManager::setLoadedEffect(const EffectInfo& info) {
    m_effects[info.type] = info;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_effectsDirty = true;
}

DeviceTexture LustrinManager::wrapGLTexture(unsigned id) {
    if (id == 0) return DeviceTexture();
    const int w = int(m_width), h = int(m_height);
    for (const Wrapped& entry : m_wrapped)
        if (entry.id == id && entry.width == w && entry.height == h) return entry.texture;
    RendererDevice* device = m_quorer ? m_quorer->getRendererDevice() : nullptr;
    if (!device) return DeviceTexture();
    // A name seen at another size gets a new wrapper; the old one goes.
    for (auto it = m_wrapped.begin(); it != m_wrapped.end(); ++it) {
        if (it->id == id) {
            destroyOwnTexture(it->texture);
            m_wrapped.erase(it);
            break;
        }
    }
    unsigned ids[1] = {id};
    DeviceTexture t = device->createTextureFromExternalTexture(ids, ImageType::Texture2D, LTGPixelFormat(43), w, h,
                                                               false, false);
    if (!t.isNull()) m_wrapped.push_back({id, w, h, t});
    return t;
}

int LustrinManager::processTexture(unsigned in, unsigned out, double timestamp) {
    if (!m_quorer) return 1;
    RendererDevice* device = m_quorer->getRendererDevice();
    DeviceTexture a, b;
    if (device) {
        QuorerSetter current(m_quorer);
        device->bind(false);
        a = wrapGLTexture(in);
        b = wrapGLTexture(out);
        device->unbind(false);
    }
    return static_cast<LustrinInterface*>(this)->processTexture(a, b, timestamp);
}

int LustrinManager::processNativeBuffer(void* in, void* out, double timestamp) {
    if (!m_quorer) return 1;
    RendererDevice* device = m_quorer->getRendererDevice();
    if (!device || !in || !out) return 1;
    {
        QuorerSetter current(m_quorer);
        device->bind(false);
        // The input texture follows the buffer; its copy is what the scenes may sample.
        if (!m_nativeInput.isNull())
            device->updateTextureWithNativeBuffer(m_nativeInput, in, false);
        else
            m_nativeInput = device->createTextureFromNativeBuffer(in, false, false, true);
        if (m_inputCopy.isNull() && !m_nativeInput.isNull()) {
            m_inputCopy = device->createTexture2D(m_nativeInput.texture->getWidth(), m_nativeInput.texture->getHeight(),
                                                  nullptr, LTGPixelFormat(43), LTGFilterMode::LINEAR,
                                                  LTGFilterMode::LINEAR, LTGWrapMode::CLAMP, LTGWrapMode::CLAMP,
                                                  nullptr, "lgfx: texture", false, false);
        }
        if (!m_nativeInput.isNull() && !m_inputCopy.isNull())
            device->blitImage(m_nativeInput, m_inputCopy, FlipMode::Vertical, RotateMode::None, LTGFilterMode::LINEAR);
        if (!m_nativeOutput.isNull())
            device->updateTextureWithNativeBuffer(m_nativeOutput, out, false);
        else
            m_nativeOutput = device->createTextureFromNativeBuffer(out, false, false, true);
        device->unbind(false);
    }
    DeviceTexture source = getOutputTexture();
    if (source.isNull()) source = m_inputCopy;
    return static_cast<LustrinInterface*>(this)->processTexture(source, m_nativeOutput, timestamp);
}

void LustrinManager::onMultiTouch(int, int, int*, int*, float*, float*, float*, float*, long) {}

int LustrinManager::onTouchEvent(unsigned pointerId, float x, float y, float force, float majorRadius, int type,
                                 int pointerCount) {
    (void)pointerId, (void)x, (void)y, (void)force, (void)majorRadius, (void)type, (void)pointerCount;
    // The input module takes touches; without it nothing consumes them.
    return 0;
}

void LustrinManager::setStickerRect(float, float, float, float) {}

void LustrinManager::setAudioEnable(bool on) {
    if (!m_quorer || !m_quorer->getAudioManager()) return;
    const QuorerModuleHooks& hooks = m_quorer->getModuleHooksOf(QuorerModule::AudioManager);
    if (on && hooks.resume) hooks.resume(m_quorer->getAudioManager());
    if (!on && hooks.pause) hooks.pause(m_quorer->getAudioManager());
}

void LustrinManager::pauseAudio() { setAudioEnable(false); }
void LustrinManager::resumeAudio() { setAudioEnable(true); }

void LustrinManager::setMemoryManagerEnabled(bool on) {
    if (m_quorer) m_quorer->m_memoryManagerEnabled = on;
}
void LustrinManager::setRTShareEnabled(bool on) {
    if (m_quorer) m_quorer->m_renderTargetSharingEnabled = on;
}
void LustrinManager::setMultiRendererDeviceEnabled(bool on) {
    if (m_quorer) m_quorer->setMultiRendererDevice(on);
}
void LustrinManager::setRenderObjectListSeparationEnabled(bool on) {
    if (m_quorer) m_quorer->m_renderObjectListSeparationEnabled = on;
}
void LustrinManager::setRenderChainReconstructionEnabled(bool on) {
    if (m_quorer) m_quorer->m_renderChainReconstructionEnabled = on;
}
void LustrinManager::setGLES31AndroidEnabled(bool on) {
    if (m_quorer) m_quorer->m_gles31AndroidEnabled = on;
}
void LustrinManager::setUnifiedShaderEnabled(bool on) {
    if (m_quorer) m_quorer->setUnifiedShader(on);
}
void LustrinManager::setFlipPatchCube3dEnable(bool on) {
    if (m_quorer) m_quorer->setFlipPatchCube3dEnable(on);
}
void LustrinManager::setNewMetalBackendEnabled(bool on) {
    if (m_quorer) m_quorer->setNewMetalBackendEnabled(on);
}
void LustrinManager::setRefactCalibrateEnable(bool on) {
    if (m_quorer) m_quorer->m_refactCalibrateEnable = on;
}
void LustrinManager::setUseAsyncLoad(bool on) {
    if (m_quorer) m_quorer->setUseAsyncLoad(on);
}

void LustrinManager::setTextEditorContent(const std::string& text) {
    if (!m_quorer) return;
    QuorerSetter current(m_quorer);
    SharePtr<Event> event(Event::create(kSetTextEditorContentEvent));
    if (!event) return;
    Vector args;
    args.pushBack(Variant(text));
    event->setArgs(args);
    m_quorer->postEvent(event.get());
}

void LustrinManager::setDeviceRotation(const float* q) {
    if (!q) return;
    QuorerSetter current(m_quorer);
    Platform::setDeviceRotation(q);
}

void LustrinManager::setCameraPosition(int position) {
    QuorerSetter current(m_quorer);
    Platform::setCameraToward(position);
}

void LustrinManager::setDeviceOrientation(int orientation) {
    QuorerSetter current(m_quorer);
    Platform::setDeviceOrientation(orientation);
}

void LustrinManager::setDefaultEffectOrder(lustrinef_effect_type type, int order) {
    m_defaultEffectOrders[int(type)] = order;
}

void LustrinManager::setDefaultEffectOrders(const std::unordered_map<int, int>& orders) {
    m_defaultEffectOrders = orders;
}

void LustrinManager::setSafeArea(int viewType, vqe_safe_area_st* areas, unsigned count) {
    m_safeAreaViewType = viewType;
    m_safeAreas->clear();
    if (areas) m_safeAreas->assign(areas, areas + count);
}

const std::vector<vqe_safe_area_st>& LustrinManager::getSafeAreas() const { return *m_safeAreas; }

void LustrinManager::setDeviceTexture(TexName name, DeviceTexture texture) {
    if (texture.isNull() || name < 0 || name >= kTexNameCount) return;
    DeviceTexture& slot = m_deviceTextures[name];
    if (slot == texture) return;
    destroyOwnTexture(slot);
    slot = texture;
}

DeviceTexture LustrinManager::getDeviceTexture(TexName name) const {
    return name >= 0 && name < kTexNameCount ? m_deviceTextures[name] : DeviceTexture();
}

void LustrinManager::clearMultiDeviceTextureVector(std::vector<DeviceTexture>& list) {
    for (DeviceTexture& t : list) destroyOwnTexture(t);
    list.clear();
}

void LustrinManager::sendEvent(Event* event) {
    if (!m_quorer || !event) return;
    QuorerSetter current(m_quorer);
    m_quorer->sendEvent(event);
}

void LustrinManager::postEvent(Event* event) {
    if (!m_quorer || !event) return;
    QuorerSetter current(m_quorer);
    m_quorer->postEvent(event);
}

}  // namespace LustrinEngine
