#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "effect/base/EffectSwitchSupervisor.h"
#include "effect/base/VQEEffect.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "effect/effect_framework/config/EffectConfigHost.h"

using VQE::EffectSwitchSupervisor;

namespace {

class RecordingHost : public VQE::EffectConfigHost {
public:
    void onEffectMessage(int type, int arg, int requestId, const char* text) override {
        app.push_back(std::to_string(type) + " " + std::to_string(arg) + " " + std::to_string(requestId) + " " +
                      (text ? text : ""));
    }
    void postRenderMessage(int type, long a, long b, const char* text) override {
        posted.push_back(std::to_string(type) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                         (text ? text : ""));
    }
    std::vector<std::string> app;
    std::vector<std::string> posted;
};

// Cached effects that report their deletion.
struct TrackedEffect : VQE::VQEEffect {
    TrackedEffect(std::vector<std::string>* deleted, std::string name) : m_deleted(deleted), m_name(std::move(name)) {}
    ~TrackedEffect() override { m_deleted->push_back(m_name); }
    std::vector<std::string>* m_deleted;
    std::string m_name;
};

}  // namespace

TEST(EffectSwitchSupervisor, CacheLimitOneOverABA) {
    std::vector<std::string> deleted;
    std::map<std::string, VQE::VQEEffect*> cache;
    EffectSwitchSupervisor supervisor;
    supervisor.setEffects(&cache);

    cache["A"] = new TrackedEffect(&deleted, "A");
    supervisor.refreshEffect("A");
    EXPECT_TRUE(deleted.empty());
    cache["B"] = new TrackedEffect(&deleted, "B");
    supervisor.refreshEffect("B");
    EXPECT_EQ((std::vector<std::string>{"A"}), deleted);
    EXPECT_EQ(0u, cache.count("A"));
    EXPECT_EQ("A", supervisor.getPreviousEffectName());

    cache["A"] = new TrackedEffect(&deleted, "A2");
    supervisor.refreshEffect("A");
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), deleted);
    EXPECT_EQ(1u, cache.count("A"));
    EXPECT_EQ((std::list<std::string>{"A", "B"}), supervisor.getRecentNames());  // the names stay

    supervisor.setMaxCacheNum(0);
    EXPECT_EQ((std::vector<std::string>{"A", "B", "A2"}), deleted);
    EXPECT_TRUE(cache.empty());
}

TEST(EffectSwitchSupervisor, SameNameTwiceKeepsStateAndOnlyClearsTheChangedFlag) {
    EffectSwitchSupervisor supervisor;
    supervisor.refreshEffect("A");
    EXPECT_TRUE(supervisor.isNameChanged());
    EXPECT_TRUE(supervisor.isSwitching());
    supervisor.onEffectLoadFinish(nullptr, VQE::EFFECT_LOAD_SUCCEEDED);
    supervisor.refreshEffect("A");
    EXPECT_FALSE(supervisor.isNameChanged());
    EXPECT_EQ(EffectSwitchSupervisor::SWITCH_SUCCEEDED, supervisor.getSwitchState());
}

TEST(EffectSwitchSupervisor, LoadIsReportedToTheAppOncePerConfiguration) {
    RecordingHost host;
    EffectSwitchSupervisor supervisor;
    supervisor.setEffectManager(&host);
    supervisor.refreshEffect("A");

    vqe_effect_st config;
    config.requestId = 12;
    config.rootPath = "/pkg/a/";
    supervisor.onEffectLoadFinish(&config, VQE::EFFECT_LOAD_SUCCEEDED);
    supervisor.onEffectLoadFinish(&config, VQE::EFFECT_LOAD_SUCCEEDED);
    EXPECT_EQ((std::vector<std::string>{"17 3 12 /pkg/a/"}), host.app);
    EXPECT_EQ(-1, config.loadState);
    EXPECT_EQ((std::vector<std::string>{"17 3 0 A"}), host.posted);
    EXPECT_EQ(EffectSwitchSupervisor::SWITCH_SUCCEEDED, supervisor.getSwitchState());
}

TEST(EffectSwitchSupervisor, OutcomesAsATable) {
    struct Case {
        const char* name;
        const char* current;  // selected name; empty: cleared
        VQE::EffectFinishLoadedStatus status;
        const char* root;
        int loadState;
        const char* app;
        int state;
        std::vector<std::string> posted;
    };
    const std::vector<Case> cases = {
        {"failure", "A", VQE::EFFECT_LOAD_FAILED, "/p/", -3, "17 4 7 /p/", 3, {"17 4 0 A"}},
        {"abandoned", "A", VQE::EFFECT_LOAD_ABANDONED, "/p/", -2, "17 3 7 /p/", 1, {}},
        {"success without path", "A", VQE::EFFECT_LOAD_SUCCEEDED, "", -4, "17 3 7 ", 2, {"17 3 0 A"}},
        {"success with empty name", "", VQE::EFFECT_LOAD_SUCCEEDED, "/p/", -1, "17 3 7 /p/", 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        EffectSwitchSupervisor supervisor;
        supervisor.setEffectManager(&host);
        supervisor.refreshEffect("X");
        supervisor.refreshEffect(c.current);
        vqe_effect_st config;
        config.requestId = 7;
        config.rootPath = c.root;
        supervisor.onEffectLoadFinish(&config, c.status);
        EXPECT_EQ(c.loadState, config.loadState);
        EXPECT_EQ((std::vector<std::string>{c.app}), host.app);
        EXPECT_EQ(c.state, supervisor.getSwitchState());
        EXPECT_EQ(c.posted, host.posted);
    }
}

TEST(EffectSwitchSupervisor, CleanCacheForgetsNamesAndState) {
    EffectSwitchSupervisor supervisor;
    supervisor.refreshEffect("A");
    supervisor.refreshEffect("B");
    supervisor.cleanCache();
    EXPECT_TRUE(supervisor.getRecentNames().empty());
    EXPECT_EQ("", supervisor.getCurrentEffectName());
    EXPECT_EQ("", supervisor.getPreviousEffectName());
    EXPECT_FALSE(supervisor.isSwitching());
    EXPECT_TRUE(supervisor.isNameChanged());
}
