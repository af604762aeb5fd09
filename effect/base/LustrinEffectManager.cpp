#include "effect/base/LustrinEffectManager.h"

#include <chrono>

#include "effect/base/EffectQuorerSetter.h"
#include "effect/base/LustrinBridgeHost.h"
#include "effect/base/LustrinEffectAlgorithmUtils.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"

namespace VQE {

namespace {
constexpr int32_t kPauseNow = 0x1;
constexpr int32_t kPauseStates = 0x10000;
constexpr int32_t kRendererGles31 = 9;
}  // namespace

LustrinEffectManager::LustrinEffectManager(LustrinBridgeHost* owner)
    : m_owner(owner), m_converter(std::make_unique<LustrinEffectAlgorithmUtils>()) {
    m_deviceState.setPort(port());
}

LustrinEffectManager::~LustrinEffectManager() {
    // The frame wrappers belong to the engine; give them back if still held.
    destroyWrapper(m_inputWrapper);
    destroyWrapper(m_outputWrapper);
}

SceneEnginePort* LustrinEffectManager::port() const { return m_owner ? m_owner->sceneEnginePort() : nullptr; }

int64_t LustrinEffectManager::now() const {
    if (m_clock) return m_clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void LustrinEffectManager::init() {
    SceneEnginePort* p = port();
    if (!p) return;
    m_deviceState.setPort(p);
    EffectQuorerSetter setter(m_owner);
    if (m_engineManager && p->messageModeEnabled(m_engineManager)) {
        p->addEventCallback(m_engineManager, &LustrinEffectManager::eventCallback, this);
    } else if (LustrinEngine::Quorer* instance = p->currentInstance()) {
        p->addEventListener(instance, &LustrinEffectManager::eventCallback, this);
    }
}

void LustrinEffectManager::deinit() {
    SceneEnginePort* p = port();
    if (p) {
        EffectQuorerSetter setter(m_owner);
        if (m_engineManager && p->messageModeEnabled(m_engineManager)) {
            p->removeEventCallback(m_engineManager, &LustrinEffectManager::eventCallback, this);
        } else if (p->hasQuorerManager()) {
            if (LustrinEngine::Quorer* instance = p->currentInstance())
                p->removeEventListener(instance, &LustrinEffectManager::eventCallback, this);
        }
    }
    m_directInputs.clear();
    m_flipInputs.clear();
    lustrinUnload();
    destroyWrapper(m_inputWrapper);
    destroyWrapper(m_outputWrapper);
}

void LustrinEffectManager::lustrinLoad() {
    SceneEnginePort* p = port();
    if (!p) return;
    {
        std::lock_guard<std::mutex> lock(m_loadMutex);
        if (m_loadState.load() != 0) return;
        p->loadEffect(m_engineManager);
        VQE_LOG(8, "LustrinEffectManager:: lustrin load finish\n");
        m_loadState.store(1);
    }
    EffectQuorerSetter setter(m_owner);
    if (LustrinEngine::Quorer* instance = p->currentInstance()) m_rendererType = p->rendererType(instance);
}

void LustrinEffectManager::lustrinUnload() {
    SceneEnginePort* p = port();
    if (!p) return;
    {
        std::lock_guard<std::mutex> lock(m_loadMutex);
        if (m_loadState.load() == 0) return;
        p->unloadEffect(m_engineManager);
        VQE_LOG(8, "LustrinEffectManager:: lustrin unload finish\n");
        m_loadState.store(0);
    }
    // The engine's content is gone: wrappers made for it go with it.
    destroyWrapper(m_inputWrapper);
    destroyWrapper(m_outputWrapper);
}

void LustrinEffectManager::lustrinPause(int32_t flags) {
    SceneEnginePort* p = port();
    if (!p) return;
    if (flags & kPauseNow) p->pauseEffect(m_engineManager, 1);
    if (flags & kPauseStates) {
        std::lock_guard<std::mutex> lock(m_loadMutex);
        if (m_loadState.load() != 1) return;
        p->pauseEffect(m_engineManager, flags);
        m_loadState.store(2);
    }
}

void LustrinEffectManager::lustrinResume(int32_t flags) {
    SceneEnginePort* p = port();
    if (!p) return;
    if (flags & kPauseNow) p->resumeEffect(m_engineManager, 1);
    if (flags & kPauseStates) {
        std::lock_guard<std::mutex> lock(m_loadMutex);
        const int32_t state = m_loadState.load();
        if (state != 2 && state != 3) return;
        p->resumeEffect(m_engineManager, flags);
        m_loadState.store(1);
    }
}

DeviceTextureHandle LustrinEffectManager::wrapFrameTexture(Wrapper& wrapper, LustrinEngine::Quorer* instance,
                                                           uint32_t glId, int32_t width, int32_t height) {
    // One wrapper per GL texture and size: wrapping every frame would leak
    // one device texture per frame.
    if (wrapper.handle != 0 && wrapper.instance == instance && wrapper.glId == glId && wrapper.width == width &&
        wrapper.height == height)
        return wrapper.handle;
    destroyWrapper(wrapper);
    DeviceTextureDesc desc;
    desc.glId = glId;
    desc.width = width;
    desc.height = height;
    desc.imageType = 3;
    desc.pixelFormat = 43;
    desc.flagA = true;
    desc.flagB = true;
    SceneEnginePort* p = port();
    const DeviceTextureHandle handle = p ? p->wrapExternalTexture(instance, desc) : 0;
    if (handle != 0) {
        wrapper.instance = instance;
        wrapper.handle = handle;
        wrapper.glId = glId;
        wrapper.width = width;
        wrapper.height = height;
    }
    return handle;
}

void LustrinEffectManager::destroyWrapper(Wrapper& wrapper) {
    if (wrapper.handle != 0) {
        if (SceneEnginePort* p = port()) p->destroyTexture(wrapper.instance, wrapper.handle);
    }
    wrapper = Wrapper();
}

void LustrinEffectManager::processLustrinUpdate(uint32_t inputTexture, void* /*inputNative*/, uint32_t outputTexture,
                                                void* /*outputNative*/, int32_t width, int32_t height,
                                                double timestamp, VRC::CBundle& bundle) {
    const int32_t state = m_loadState.load();
    if (state != 1 && state != 2) return;
    SceneEnginePort* p = port();
    if (!p) return;
    LustrinEngine::Quorer* instance = p->currentInstance();
    if (!instance) return;

    const DeviceTextureHandle input = wrapFrameTexture(m_inputWrapper, instance, inputTexture, width, height);
    const DeviceTextureHandle output = wrapFrameTexture(m_outputWrapper, instance, outputTexture, width, height);
    p->builtinUpdate(instance, input, width, height, output, width, height);

    if (p->renderChainReconstructionEnabled(instance)) m_engineFilterFlag = true;
    if (m_engineFilterFlag && m_windowStart == -1) m_windowStart = now();
    if (p->scriptsDirty(instance)) p->collectScriptGarbage(instance);
    if (m_algorithmManager && m_owner) p->setPipelineIndex(m_algorithmManager, m_owner->currentAlgorithmPipelineIndex());

    if (m_engineFilterFlag) {
        std::vector<SceneEngineEvent> events;
        if (m_converter->setLustrinAlgorithmResults(m_owner, p, m_algorithmManager, bundle, events) == 0)
            setLEAlgorithmEvents(std::move(events));
        for (const SceneEngineEvent& e : m_pendingEvents) p->postEvent(instance, e);
        m_pendingEvents.clear();
        p->inputUpdate(instance);
        p->calibrateDirty(instance);
        if (!m_baseTimestampSet) {
            m_baseTimestamp = timestamp;
            m_baseTimestampSet = true;
        }
        p->setEngineTime(instance, timestamp - m_baseTimestamp);
        if (m_windowStart >= 1) {
            const int64_t t = now();
            m_windowElapsed = t - m_windowStart;
            m_windowCount += 1;
            if (m_windowCount >= kFrameWindow) {
                m_windowCount = 0;
                m_windowStart = t;
            }
        }
    }
    // A pause with bit 16 lets exactly this one more update through.
    int32_t expected = 2;
    m_loadState.compare_exchange_strong(expected, 3);
}

float LustrinEffectManager::getAlgorithmExecuteTime(const char* /*key*/) {
    SceneEnginePort* p = port();
    if (!m_algorithmManager || !p) return -1.f;
    return p->algorithmExecuteTime(m_algorithmManager, 0);
}

void LustrinEffectManager::recordMonitor(VRC::CBundle& bundle) {
    if (m_windowCount != 0)
        bundle.SetFloat("lustrin_frame_cost", static_cast<float>(m_windowElapsed / m_windowCount));
    bundle.SetBool("lgfx_type_ab_gles31", m_rendererType == kRendererGles31);
    if (m_vertexStorageBlocks == -1) {
        SceneEnginePort* p = port();
        if (p && m_engineManager) m_vertexStorageBlocks = p->maxVertexShaderStorageBlocks(m_engineManager);
    }
    bundle.SetInt("lustrin_vertex_ssbo_num", m_vertexStorageBlocks);
}

DeviceTextureHandle LustrinEffectManager::getDirectInputTexture(int32_t slot) const {
    auto it = m_directInputs.find(slot);
    return it == m_directInputs.end() ? 0 : it->second;
}

DeviceTextureHandle LustrinEffectManager::getFlipInputTexture(int32_t slot) const {
    auto it = m_flipInputs.find(slot);
    return it == m_flipInputs.end() ? 0 : it->second;
}

void LustrinEffectManager::eventCallback(void* userData, void* engineEvent, int32_t listenerId) {
    if (!userData || listenerId != kEventListenerId) return;
    static_cast<LustrinEffectManager*>(userData)->onEngineEvent(engineEvent);
}

void LustrinEffectManager::onEngineEvent(void* engineEvent) {
    SceneEnginePort* p = port();
    if (!engineEvent || !p) return;
    if (p->eventOriginMark(engineEvent) != kEngineEventOrigin) return;
    std::unique_ptr<VQS::IEvent> translated = p->translateEvent(engineEvent);
    if (translated && m_owner) m_owner->notifyEvent(*translated);
}

}  // namespace VQE
