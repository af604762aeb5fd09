// The remaining settings and state accessors of the effect manager: native
// buffers, the clear switch, A/B values, the scene engine's message mode,
// the handle and the music-video controller.

#include "effect/Features/MusicVideo/VQEMVController.h"
#include "effect/base/EffectABConfig.h"
#include "effect/base/EffectConfigParseUtil.h"
#include "effect/base/EffectManager.h"
#include "effect/base/EffectQuorerSetter.h"
#include "effect/base/RenderCache.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEContext.h"
#include "foundation/log/VQELog.h"

namespace VQE {

bool EffectManager::getEnableNativeBuffer() {
    const vqe_effect_platform_config_st* config = getEffectPlatformConfig();
    if (!config) return false;
    auto it = config->switches.find("enable_native_texture_buffer");
    return it != config->switches.end() && it->second;
}

bool EffectManager::setGLClear(bool on) {
    if (!m_renderManager) return false;
    m_renderManager->setGLClear(on);
    return true;
}

bool EffectManager::getABValue(const std::string& key, bool& out) const {
    return EffectABConfig::getABValue(m_abClientId, key, out);
}
bool EffectManager::getABValue(const std::string& key, int& out) const {
    return EffectABConfig::getABValue(m_abClientId, key, out);
}
bool EffectManager::getABValue(const std::string& key, float& out) const {
    return EffectABConfig::getABValue(m_abClientId, key, out);
}
bool EffectManager::getABValue(const std::string& key, std::string& out) const {
    return EffectABConfig::getABValue(m_abClientId, key, out);
}

void EffectManager::getLustrinMessageEnabledFromConfig() {
    if (!getUseLustrin()) return;
    bool enabled = m_lustrinMessageMode.load();
    EffectABConfig::getABValue(m_abClientId, "enable_lustrin_message", enabled);
    m_lustrinMessageMode.store(enabled);
}

void EffectManager::setHandle(uint64_t handle) {
    m_handle = handle;
    if (VQEContext* ctx = getContext()) ctx->setHandle(handle);
}

VQEMVController* EffectManager::getMVController() {
    // Made once, with the effect's scene engine current (its filter and
    // loader reach the engine); deleted with the effect manager.
    std::lock_guard<std::mutex> lock(m_mvControllerMutex);
    if (!m_mvController) {
        EffectQuorerSetter engine(lustrinHost());
        m_mvController = new VQEMVController(this);
    }
    return m_mvController;
}

int EffectManager::getTransitionDuration() {
    // Music videos here have no transitions.
    return 0;
}

int EffectManager::getCurrentClipIndex(VQEBaseFeature* feature) {
    // Without a music video every feature shows its only clip.
    VQEMVController* controller = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mvControllerMutex);
        controller = m_mvController;
    }
    return controller ? controller->getCurrentClipIndex(feature) : 0;
}

std::string EffectManager::getMVAlgorithmResultKey(int index, const std::string& name) {
    VQEMVController* controller = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mvControllerMutex);
        controller = m_mvController;
    }
    return controller ? controller->getMVAlgorithmResultKey(index, name) : std::string();
}

void* EffectManager::getAlgorithmResultFromRenderCache(const char* name, int resourceId) {
    // The music-video preprocessors publish results under the controller's keys.
    VQEMVController* controller = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mvControllerMutex);
        controller = m_mvController;
    }
    RenderCache* cache = getRenderCache();
    if (!controller || !cache || !name) return nullptr;
    const std::string key = controller->getMVAlgorithmResultKey(resourceId, name);
    if (key.empty() || key == "NULL") return nullptr;
    return cache->getGeneralData<void*>(key);
}

VQS::LuaFaceInfo* EffectManager::getMVRenderCacheLuaFaceInfo(int resourceId) {
    return static_cast<VQS::LuaFaceInfo*>(getAlgorithmResultFromRenderCache("faceDetect", resourceId));
}

void EffectManager::setLogLevel(int32_t level) { VQEBasic::VQELog::GetSingleton()->setLevel(level); }

double EffectManager::getRecordCurrentTime() {
    const RecordTimeFunc func = m_recordTimeFunc.load();
    return func ? func() : 0.0;
}

}  // namespace VQE
