#include "effect/base/EffectSwitchSupervisor.h"

#include <algorithm>

#include "effect/base/VQEEffect.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "effect/effect_framework/config/EffectConfigHost.h"
#include "effect/effect_framework/config/EffectConfigManager.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {
constexpr int kMsgEffectSwitch = 17;
constexpr int kSwitchSuccess = 3;
constexpr int kSwitchFail = 4;
}  // namespace

void EffectSwitchSupervisor::refreshEffect(const std::string& name) {
    if (name == m_currentName) {
        m_nameChanged = false;
        return;
    }
    m_previousName = m_currentName;
    m_currentName = name;
    m_switchState = SWITCH_SWITCHING;
    m_nameChanged = true;
    updateEffectSwitchOrder(m_currentName);
}

void EffectSwitchSupervisor::updateEffectSwitchOrder(const std::string& name) {
    auto it = std::find(m_recentNames.begin(), m_recentNames.end(), name);
    if (it != m_recentNames.end()) m_recentNames.erase(it);
    m_recentNames.push_front(name);
    clearCacheIfNeed();
}

void EffectSwitchSupervisor::clearCacheIfNeed() {
    if (!m_effects) return;
    if (static_cast<long>(m_recentNames.size()) <= static_cast<long>(m_maxCacheNum)) return;
    long position = 0;
    for (const std::string& name : m_recentNames) {
        if (position++ < m_maxCacheNum) continue;
        auto found = m_effects->find(name);
        if (found == m_effects->end()) continue;
        delete found->second;
        m_effects->erase(found);
    }
}

void EffectSwitchSupervisor::setMaxCacheNum(int count) {
    // A negative count would evict from before the front; it means "keep none".
    m_maxCacheNum = std::max(count, 0);
    clearCacheIfNeed();
}

void EffectSwitchSupervisor::cleanCache() {
    m_recentNames.clear();
    m_previousName.clear();
    m_currentName.clear();
    m_switchState = SWITCH_IDLE;
}

void EffectSwitchSupervisor::onEffectLoadFinish(vqe_effect_st* config, EffectFinishLoadedStatus status) {
    // Each configuration reports once: the code starts at 0 or above and is
    // negative after the report.  The configuration manager may mark the same
    // record switched out from the app's thread meanwhile, so the report goes
    // to whichever side moves the code below 0.
    if (config) {
        int32_t reported = -3;
        if (status == EFFECT_LOAD_SUCCEEDED)
            reported = config->rootPath.empty() ? -4 : -1;
        else if (status == EFFECT_LOAD_ABANDONED)
            reported = -2;
        int32_t requestId = 0;
        bool claimed = false;
        if (m_configs) {
            claimed = m_configs->claimLoadReport(*config, reported, requestId);
        } else {
            int32_t state = config->loadState.load();
            while (state >= 0 && !config->loadState.compare_exchange_weak(state, reported)) {
            }
            claimed = state >= 0;
            requestId = config->requestId.load();
        }
        if (claimed && m_effectManager) {
            VQE_LOGA("onEffectLoadFinish ack msg to client reqId=%d strPath=%s", requestId, config->rootPath.c_str());
            m_effectManager->onEffectMessage(kMsgEffectSwitch, status == EFFECT_LOAD_FAILED ? kSwitchFail : kSwitchSuccess,
                                             requestId, config->rootPath.c_str());
        }
    }

    if (status == EFFECT_LOAD_ABANDONED || m_switchState != SWITCH_SWITCHING) return;
    if (status == EFFECT_LOAD_SUCCEEDED) {
        m_switchState = SWITCH_SUCCEEDED;
        if (!m_currentName.empty() && m_effectManager)
            m_effectManager->postRenderMessage(kMsgEffectSwitch, kSwitchSuccess, 0, m_currentName.c_str());
    } else {
        m_switchState = SWITCH_FAILED;
        VQE_LOGD("Switch: FX %s is switched fail......", m_currentName.c_str());
        if (!m_currentName.empty() && m_effectManager)
            m_effectManager->postRenderMessage(kMsgEffectSwitch, kSwitchFail, 0, m_currentName.c_str());
    }
}

}  // namespace VQE
