#pragma once
// Follows the switching from one effect package to the next for the render
// manager: the current and previous effect names, the recently used names
// (most recent first), eviction of cached effects beyond the maximum count,
// the load report to the app (once per configuration) and the switch outcome
// on the render-core message centre (message 17: 3 success, 4 failure).
// Frame thread only.

#include <list>
#include <map>
#include <string>

struct vqe_effect_st;

namespace VQE {

class EffectConfigHost;
class EffectConfigManager;
class VQEEffect;

enum EffectFinishLoadedStatus { EFFECT_LOAD_FAILED = 0, EFFECT_LOAD_SUCCEEDED = 1, EFFECT_LOAD_ABANDONED = 2 };

class EffectSwitchSupervisor {
public:
    enum SwitchState { SWITCH_IDLE = 0, SWITCH_SWITCHING = 1, SWITCH_SUCCEEDED = 2, SWITCH_FAILED = 3 };

    // The app message callback and the message centre are reached through the host.
    void setEffectManager(EffectConfigHost* host) { m_effectManager = host; }
    // The render manager's cache; evicted effects are deleted and erased from it.
    void setEffects(std::map<std::string, VQEEffect*>* effects) { m_effects = effects; }
    // The manager that switches the records reported here; with it, a report
    // is claimed together with its request id (see claimLoadReport).
    void setConfigManager(EffectConfigManager* configs) { m_configs = configs; }

    void refreshEffect(const std::string& name);
    void updateEffectSwitchOrder(const std::string& name);
    bool isSwitching() const { return m_switchState == SWITCH_SWITCHING; }
    void onEffectLoadFinish(vqe_effect_st* config, EffectFinishLoadedStatus status);
    void setMaxCacheNum(int count);
    void clearCacheIfNeed();
    void cleanCache();

    bool isNameChanged() const { return m_nameChanged; }
    const std::string& getPreviousEffectName() const { return m_previousName; }
    const std::string& getCurrentEffectName() const { return m_currentName; }
    int getSwitchState() const { return m_switchState; }
    const std::list<std::string>& getRecentNames() const { return m_recentNames; }

private:
    bool m_nameChanged = false;
    std::string m_previousName;
    std::string m_currentName;
    int m_switchState = SWITCH_IDLE;
    std::map<std::string, VQEEffect*>* m_effects = nullptr;
    std::list<std::string> m_recentNames;
    EffectConfigHost* m_effectManager = nullptr;
    EffectConfigManager* m_configs = nullptr;
    int m_maxCacheNum = 1;
};

}  // namespace VQE
