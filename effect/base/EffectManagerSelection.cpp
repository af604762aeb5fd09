// The effect manager's effect selection (setEffect with its timing, load
// result message and sticker bookkeeping) and the small queries about the
// selected effect: information text, general audio, resource tags.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "effect/base/EffectManager.h"
#include "effect/base/EffectRemark.h"
#include "effect/base/RenderManager.h"
#include "effect/base/ResourceTag.h"
#include "effect/base/VQEEffect.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "foundation/Performance/StatisticsFrameCost.h"
#include "foundation/Time/FSystemTime.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/message/MessageCenter.h"

namespace VQE {

namespace {
constexpr int kMsgEffectLoadResult = 0x40;

int64_t monotonicMs() { return static_cast<int64_t>(LustrinEngine::FSystemTime::seconds() * 1000.0); }
}  // namespace

int EffectManager::setEffect(std::string& path, unsigned int stickerId, int requestId, bool forceReload,
                             const std::string& extra, VQEError* error) {
    if (!m_frameCost) m_frameCost.reset(new LustrinEngine::StatisticsFrameCost(LustrinEngine::PET_EFFECT_SWITCH));
    m_frameCost->beginRecord();
    m_frameCost->trigStatisticsPoint("EffectManager::setEffect begin");
    m_loadStartMs = monotonicMs();
    VQE_LOG(8, "stickerId = %u reqId=%d %s::effectPath = %s ", stickerId, requestId, "EffectManager::setEffect",
            path.c_str());
    checkEffectPath(path);
    if (!m_renderManager) return notInitialised("RenderManager");

    const int result = m_renderManager->setEffect(path, stickerId, requestId, forceReload, extra, error);
    // A package that parsed (1) says now what it will ask of the algorithms.
    if (result == 1 && !path.empty()) anticipateSwitchedInRequirement();
    if (stickerId != 0 && !path.empty()) {
        VRC::CBundle bundle;
        bundle.SetBool("vqe_load_sticker_success", result == 1);
        bundle.SetInt("vqe_load_sticker_result", result);
        bundle.SetInt("vqe_sticker_id", static_cast<int>(stickerId));
        bundle.SetFloat("vqe_load_sticker_cost", static_cast<float>(monotonicMs() - m_loadStartMs));
        std::string text;
        bundle.SerializeToString(text);
        VRC::MessageCenter::sendMessage(kMsgEffectLoadResult, 1, 0, text.c_str());
    }
    m_previousRequestId = m_requestId;
    m_requestId = requestId;
    m_stickerId = stickerId;
    m_frameCost->trigStatisticsPoint("EffectManager::setEffect end");

    resetStickerStatistics(static_cast<int>(m_stickerId), path);
    if (m_stickerSwitchHook) m_stickerSwitchHook(m_stickerId, path);
    return result;
}

int EffectManager::setEffect(const char* name, bool forceReload, VQEError* error) {
    if (!name) return 3;
    std::string path;
    if (auto finder = resourceFinder()) path = finder->findResourceFilePath("resources/", name);
    return setEffect(path, 0, 0, forceReload, std::string(), error);
}

bool EffectManager::getGeneralAudioStatus() {
    if (!m_renderManager) return false;
    VQEEffect* effect = m_renderManager->getActiveEffect();
    if (effect && effect->getConfig() && effect->getConfig()->generalAudio) return true;
    if (!m_renderManager->getComposerEnable()) return false;
    for (const auto& composer : m_renderManager->getCurrentComposerEffects())
        if (composer && composer->getConfig() && composer->getConfig()->generalAudio) return true;
    return false;
}

int EffectManager::getInfoString(uint64_t /*handle*/, char* buffer, size_t size) {
    if (!buffer || size == 0) return -47;
    if (!m_renderManager) return 0;
    // Built in a buffer of this call: concurrent callers never share text.
    std::string text;
    m_renderManager->getInfoString(text);
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return 0;
}

int EffectManager::getResourceTag(const char* tags, char* out, size_t size) {
    if (!tags || !out) return -47;
    const char* answer = resourceTagAnswer(tags);
    const size_t n = std::strlen(answer);
    if (size <= n) {
        VQE_LOGE("EffectManager::getResourceTag: buffer of %zu bytes cannot hold the answer", size);
        return -1;
    }
    std::memcpy(out, answer, n + 1);
    return 0;
}

}  // namespace VQE
