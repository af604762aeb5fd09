// The effect manager's cache, resource-loading, monitor-text and sticker
// statistics operations.

#include <cjson/cJSON.h>

#include <cmath>
#include <cstdint>

#include "effect/base/CapabilityNames.h"
#include "effect/base/EffectManager.h"
#include "effect/base/EffectRemark.h"
#include "effect/base/RenderCache.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEContext.h"
#include "foundation/Performance/PerformanceCap.h"
#include "foundation/log/TrevixTracker.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {
constexpr int kMaxReportedMembers = 100;
}  // namespace

// ---------------------------------------------------------------- caches

int EffectManager::cleanCache() {
    RenderManager* render = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_processMutex);
        if (isInitialized()) render = m_renderManager.get();
    }
    // Not under the process mutex: the render manager takes its chain lock,
    // and a frame that builds its chain holds that lock while it reports the
    // switch back here (onSwitchEnd takes the process mutex).  The render
    // manager only goes with the instance, which the caller's slot keeps.
    if (render) render->cleanCache();
    return 0;
}

int EffectManager::setTexCachePath(const char*) { return -1; }
int EffectManager::setTexCacheMaxMemSize(unsigned int) { return -1; }
int EffectManager::setTexCacheMaxCacheSize(unsigned int) { return -1; }
int EffectManager::getTexCacheTotalMemSize() { return 0; }
int EffectManager::getTexCacheTotalCacheSize() { return 0; }
int EffectManager::setTexCachePreloadNum(int) { return -1; }
int EffectManager::getTexCachePreloadNum() { return 0; }

int EffectManager::loadResourceWithTimeout(int32_t timeoutMicroseconds) {
    if (!m_renderManager) return notInitialised("RenderManager");
    const int32_t loaded =
        m_renderManager->loadResourceWithTimeout(m_displayWidth, m_displayHeight, timeoutMicroseconds);
    if (loaded == 1) return 0;
    VQE_LOGW("loadResourceWithTimeout: resources not ready within %d us", timeoutMicroseconds);
    return -1;
}

// ---------------------------------------------------------------- monitor text

LustrinEngine::PerformanceCap* EffectManager::getPerformanceCap() {
    VQEContext* ctx = getContext();
    return ctx ? ctx->getCapAs<LustrinEngine::PerformanceCap>(kPerformanceCap) : nullptr;
}

const char* EffectManager::getMonitorContentText() {
    std::lock_guard<std::mutex> lock(m_monitorTextMutex);
    m_monitorText = m_monitor.getMonitorContent();
    return m_monitorText.c_str();
}

// ---------------------------------------------------------------- sticker statistics

void EffectManager::notifyRecord(bool record) {
    m_recording.store(record);
    m_statistics.setNeedReport(record);
}

int EffectManager::reportStickerStaticEvents(const std::string& name) {
    m_statistics.addStaticEvents(name);
    return 0;
}

int EffectManager::reportStickerEventOrders(const std::string& name) {
    m_statistics.reportUserEvent(name);
    return 0;
}

std::string EffectManager::creationId() {
    RenderCache* cache = getRenderCache();
    return cache ? cache->getGeneralData<std::string>("CreationID") : std::string();
}

int EffectManager::reportStickerEvent(const std::string& event, const std::string& json) {
    VQEBasic::TrevixTracker tracker(event, "behavior");
    tracker.putVal("sticker_id", m_statistics.stickerId());
    tracker.putVal("sticker_md5", m_statistics.digest());
    const std::string creation = creationId();
    tracker.putVal("creation_id", creation.empty() ? std::string(StickerPracticeStatistics::kFakeCreationId) : creation);
    if (cJSON* root = cJSON_Parse(json.c_str())) {
        int members = 0;
        for (cJSON* item = root->child; item && members < kMaxReportedMembers; item = item->next, ++members) {
            if (!item->string) continue;
            if (cJSON_IsNumber(item)) {
                const double value = item->valuedouble;
                // Integral values inside the 64-bit range go out as integers.
                if (std::isfinite(value) && value == std::floor(value) && value >= -9.2e18 && value <= 9.2e18) {
                    tracker.putVal(item->string, static_cast<int64_t>(value));
                } else {
                    tracker.putVal(item->string, value);
                }
            } else if (cJSON_IsString(item)) {
                tracker.putVal(item->string, std::string(item->valuestring ? item->valuestring : ""));
            }
        }
        cJSON_Delete(root);
    }
    tracker.flush();
    return 0;
}

void EffectManager::resetStickerStatistics(int stickerId, const std::string& folder) {
    flushStickerStatistics();
    m_statistics.resetStickerInfo(stickerId, getStickerMD5(folder));
    m_statistics.setNeedReport(m_recording.load());
}

bool EffectManager::flushStickerStatistics() { return m_statistics.flush(creationId()); }

}  // namespace VQE
