// The remaining settings and state accessors of the effect manager: native
// buffers, the clear switch, A/B values, the scene engine's message mode,
// the handle and the music-video controller.

#include "effect/base/EffectABConfig.h"
#include "effect/base/EffectConfigParseUtil.h"
#include "effect/base/EffectManager.h"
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
    // Made once under the lock when a music-video controller exists; this
    // build has none, so every caller gets the same null.
    std::lock_guard<std::mutex> lock(m_mvControllerMutex);
    return m_mvController;
}

int EffectManager::getTransitionDuration() {
    // Without a controller there is no transition.
    return 0;
}

int EffectManager::getCurrentClipIndex(VQEBaseFeature*) { return 0; }

std::string EffectManager::getMVAlgorithmResultKey(int, const std::string&) { return std::string(); }

void* EffectManager::getAlgorithmResultFromRenderCache(const char*, int) {
    // The result key comes from the music-video controller; without one
    // there is nothing to look up.
    return nullptr;
}

VQS::LuaFaceInfo* EffectManager::getMVRenderCacheLuaFaceInfo(int) { return nullptr; }

void EffectManager::setLogLevel(int32_t level) { VQEBasic::VQELog::GetSingleton()->setLevel(level); }

double EffectManager::getRecordCurrentTime() {
    const RecordTimeFunc func = m_recordTimeFunc.load();
    return func ? func() : 0.0;
}

}  // namespace VQE
