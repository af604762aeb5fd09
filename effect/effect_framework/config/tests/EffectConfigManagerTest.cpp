#include "effect/effect_framework/config/EffectConfigManager.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <string>
#include <tuple>
#include <vector>

#include "effect/base/EffectSwitchSupervisor.h"
#include "effect/effect_framework/config/ComposerNode.h"
#include "effect/effect_framework/config/EffectConfigHost.h"
#include "foundation/testing/Latch.h"

using namespace VQE;

namespace {

const std::string kData = std::string(CALV_SOURCE_DIR) + "/effect/effect_framework/config/tests/data/";
const std::string kNodes = kData + "composer/";

class RecordingHost : public EffectConfigHost {
public:
    std::vector<std::tuple<int, int, int, std::string>> messages;
    std::vector<std::tuple<int, long, long, std::string>> posted;
    int duetInits = 0, duetResets = 0, duetUpdates = 0;
    void onEffectMessage(int type, int arg, int requestId, const char* text) override {
        messages.emplace_back(type, arg, requestId, text ? text : "");
    }
    void postRenderMessage(int type, long a1, long a2, const char* data) override {
        posted.emplace_back(type, a1, a2, data ? data : "");
    }
    void duetInit() override { ++duetInits; }
    void duetReset() override { ++duetResets; }
    void duetUpdate(const std::shared_ptr<vqe_effect_st>&) override { ++duetUpdates; }
};

void writeConfig(const std::string& dir, const std::string& name) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/config.json") << R"({"version": "9.0.0", "name": ")" << name << R"(", "effect": {}})";
}

}  // namespace

TEST(ComposerNode, NodeStringSplitTable) {
    struct Case {
        const char* node;
        const char* path;
        const char* tag;
        float value;
        int parts;
    } cases[] = {
        {"a/b:tag:0.5", "a/b", "tag", 0.5f, 3},
        {"a/b", "a/b", "", 0.f, 1},
        {"a/b;t", "a/b", "t", 0.f, 2},
        {"a/b;t;x", "a/b", "t", 0.f, 3},
        {";t;2", "", "t", 2.f, 3},
        {"p;t;1;extra", "p", "t", 1.f, 3},
    };
    for (const auto& c : cases) {
        int parts = 0;
        ComposerNodeParts p = getComposerPathTagValue(c.node, &parts);
        EXPECT_EQ(p.path, c.path) << c.node;
        EXPECT_EQ(p.tag, c.tag) << c.node;
        EXPECT_FLOAT_EQ(p.value, c.value) << c.node;
        EXPECT_EQ(parts, c.parts) << c.node;
        EXPECT_EQ(p.parts, c.parts) << c.node;
    }
    EXPECT_EQ(getComposerPath("a/b;t", true), "a/b/");
    EXPECT_EQ(getComposerPath("", true), "/");
    EXPECT_EQ(getComposerPath("a/b/:t", true), "a/b/");
    EXPECT_EQ(getComposerPath("a/b:t", false), "a/b");
    EXPECT_EQ(getComposerPathTag("a:t:1"), "a;t");
    EXPECT_EQ(getComposerPathTag("a;t"), "a;t");
    EXPECT_EQ(ComposerPathTag("x:y:3").path, "x/");
    EXPECT_EQ(ComposerPathTag("x:y:3").tag, "y");
    EXPECT_EQ(ComposerPathTag("", "t").path, "/");
    EXPECT_EQ(getIndexOfNthChar("a;b;c", ';', 2), 3u);
    EXPECT_EQ(getIndexOfNthChar("a;b;c", ';', 3), std::string::npos);
    EXPECT_EQ(getIndexOfNthChar("a;b;c", ';', 0), 0u);
    EXPECT_EQ(getIndexOfNthChar("a;b;c", ';', 1, 2), 3u);
    std::string s = "a:b:c";
    composerStringFormat(s);
    EXPECT_EQ(s, "a;b;c");
}

TEST(ComposerNode, WildcardSceneKeyTable) {
    struct Case {
        const char* a;
        const char* b;
        bool conflict;
    } cases[] = {
        {"face*", "face_sticker", true}, {"face_sticker", "face*", true}, {"face", "face_sticker", false},
        {"face", "face", true},          {"face*", "fac", false},         {"*", "anything", true},
        {"face*", "face*x", true},       {"hand*", "face*", false},       {"face*abc", "face_z", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isSceneKeyConflict(c.a, c.b), c.conflict) << c.a << " / " << c.b;
    }
}

TEST(EffectConfigManager, CacheHitDoesNotReadTheFileAgain) {
    const std::string dir = std::string(CALV_TEST_OUTPUT_DIR) + "/config_cache_pkg";
    writeConfig(dir, "first");
    EffectConfigManager manager;
    manager.init(nullptr);
    auto a = manager.getEffectConfig(dir, true, true, nullptr);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name, "first");
    writeConfig(dir, "second");
    auto b = manager.getEffectConfig(dir, true, true, nullptr);
    EXPECT_EQ(b, a);
    EXPECT_EQ(b->name, "first");
    auto c = manager.getEffectConfig(dir, true, false, nullptr);  // read again, replaces the cached one
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name, "second");
    EXPECT_EQ(manager.getEffectConfig(dir, true, true, nullptr), c);
    EXPECT_EQ(a->name, "first");  // records handed out stay valid
    writeConfig(dir, "third");
    auto d = manager.getEffectConfig(dir, false, false, nullptr);  // not added
    EXPECT_EQ(d->name, "third");
    EXPECT_EQ(manager.getEffectConfig(dir, true, true, nullptr), c);
    manager.clearCacheConfigs();
    EXPECT_EQ(manager.getEffectConfig(dir, true, true, nullptr)->name, "third");
    EXPECT_FALSE(manager.getEffectConfig(dir + "_missing", true, true, nullptr));
}

TEST(EffectConfigManager, SwitchCallbacksFireOnceWithRequestIds) {
    RecordingHost host;
    EffectConfigManager manager;
    manager.init(&host);
    EXPECT_EQ(host.duetInits, 1);
    const std::string a = kNodes + "node_a", b = kNodes + "node_b";
    ASSERT_TRUE(manager.switchEffect(a, 11, 1, 0, "", nullptr));
    EXPECT_TRUE(host.messages.empty());
    auto cur = manager.getCurrentEffectConfig();
    ASSERT_TRUE(cur);
    EXPECT_EQ(cur->rootPath, a);
    EXPECT_EQ(cur->stickerId, 11u);
    EXPECT_EQ(cur->requestId, 1);
    EXPECT_EQ(cur->loadState, 1);

    ASSERT_TRUE(manager.switchEffect(b, 12, 2, 0, "", nullptr));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], std::make_tuple(17, 3, 1, a));
    EXPECT_EQ(cur->loadState, -2);

    // The same package again while request 2 waits for its report: request 2
    // is superseded and answered now; the report will answer request 3.
    ASSERT_TRUE(manager.switchEffect(b, 12, 3, 0, "", nullptr));
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[1], std::make_tuple(17, 3, 2, b));
    EXPECT_EQ(manager.getCurrentEffectConfig()->requestId, 3);
    EXPECT_EQ(manager.getCurrentEffectConfig()->loadState, 1);
    // The same request id twice is one request: it is not answered as superseded.
    ASSERT_TRUE(manager.switchEffect(b, 12, 3, 0, "", nullptr));
    EXPECT_EQ(host.messages.size(), 2u);

    ASSERT_TRUE(manager.switchEffect("", 0, 4, 0, "", nullptr));  // the empty effect
    ASSERT_EQ(host.messages.size(), 3u);
    EXPECT_EQ(host.messages[2], std::make_tuple(17, 3, 3, b));
    EXPECT_EQ(manager.getCurrentEffectConfig()->loadState, 0);

    // A package that does not parse leaves the current record in place.
    EXPECT_FALSE(manager.switchEffect(kNodes + "missing", 0, 5, 0, "", nullptr));
    ASSERT_TRUE(manager.getCurrentEffectConfig());
    EXPECT_EQ(manager.getCurrentEffectConfig()->requestId, 4);
    EXPECT_EQ(manager.getCurrentEffectConfig()->loadState, 0);
    EXPECT_EQ(host.messages.size(), 3u);

    // Sticker engine switches come from the configuration text.
    ASSERT_TRUE(manager.switchEffect(a, 0, 6, 1, R"({"calvorine_config": "{\"bLTG\": true}"})", nullptr));
    EXPECT_EQ(manager.getCurrentEffectConfig()->stickerEngineSwitches.at("bLTG"), true);
    EXPECT_EQ(manager.getCurrentEffectConfig()->forceReload, 1);
}

TEST(EffectConfigManager, BackgroundMusicPathJoinsWithSlash) {
    RecordingHost host;
    EffectConfigManager manager;
    manager.init(&host);
    const std::string pkg = kNodes + "with_music";
    ASSERT_TRUE(manager.switchEffect(pkg, 0, 1, 0, "", nullptr));
    EXPECT_EQ(manager.getBgmPath(), pkg + "/music/bgm.mp3");
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(std::get<0>(host.posted[0]), 20);
    EXPECT_EQ(std::get<1>(host.posted[0]), 7);
    EXPECT_EQ(std::get<2>(host.posted[0]), static_cast<long>(manager.getBgmPath().size()));
    EXPECT_EQ(std::get<3>(host.posted[0]), manager.getBgmPath());
}

TEST(EffectConfigManager, ExclusionCompareTable) {
    EffectConfigManager manager;
    manager.init(nullptr);
    struct Case {
        const char* newNode;
        const char* oldNode;
        const char* tag;
        int result;
    } cases[] = {
        {"node_a", "node_b", "", -1},  // shared key, new priority 1 below old 2
        {"node_b", "node_a", "", 1},
        {"node_a", "node_e", "", 1},   // equal priorities match
        {"node_a", "node_c", "", 0},   // "face*" is not the same key here
        {"node_a", "node_d", "", 0},   // nothing to compare
        {"node_d", "node_a", "", 0},
        {"node_a", "node_b", "ta", -1},
        {"node_a", "node_b", "ck", 0},  // node_b has nothing for "ck"
        {"node_a", "missing", "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(manager.composerExclusionCompare(kNodes + c.newNode, kNodes + c.oldNode, c.tag), c.result)
            << c.newNode << " vs " << c.oldNode << " tag " << c.tag;
    }
}

TEST(EffectConfigManager, SceneKeyTableAndExclusionCheck) {
    RecordingHost host;
    EffectConfigManager manager;
    manager.init(&host);
    manager.setComposerNodes({kNodes + "node_a"});
    EXPECT_EQ(manager.getSceneKeyTable(), (std::unordered_map<std::string, int32_t>{{"face_sticker", 1}, {"makeup", 3}}));
    EXPECT_EQ(host.duetUpdates, 1);

    manager.setComposerNodes({kNodes + "node_a:ta"});
    EXPECT_EQ(manager.getSceneKeyTable(), (std::unordered_map<std::string, int32_t>{{"face_sticker", 1}}));
    manager.setComposerNodes({kNodes + "node_a;ck;0.5", kNodes + "node_b"});
    EXPECT_EQ(manager.getSceneKeyTable(), (std::unordered_map<std::string, int32_t>{{"face_sticker", 2}}));

    manager.setComposerNodes({kNodes + "node_a"});
    struct Case {
        const char* node;
        std::unordered_map<std::string, int32_t> extra;
        int result;
    } cases[] = {
        {"node_c", {}, 1},                 // face* (2) over face_sticker (1)
        {"node_b", {}, 1},
        {"node_e", {}, 1},                 // ties
        {"node_a", {}, 1},                 // a composer node conflicts with itself at equal priority
        {"node_c", {{"face_x", 5}}, -1},   // loses against the caller's key
        {"node_e", {{"makeup", 9}}, 1},    // no conflict with makeup
        {"node_d", {}, 0},
        {"with_music", {}, 0},
    };
    for (auto& c : cases) {
        std::unordered_map<std::string, int32_t> keys = c.extra;
        EXPECT_EQ(manager.checkComposerExclusion(kNodes + c.node, "", keys), c.result) << c.node;
        if (c.result != 0) {
            EXPECT_EQ(keys.count("makeup"), 1u) << c.node;  // the manager's table was merged in
        }
    }
    std::unordered_map<std::string, int32_t> higher{{"makeup", 10}};
    manager.checkComposerExclusion(kNodes + "node_c", "", higher);
    EXPECT_EQ(higher["makeup"], 10);

    // The current effect's exclusions join the table.
    ASSERT_TRUE(manager.switchEffect(kNodes + "with_music", 0, 1, 0, "", nullptr));
    EXPECT_EQ(manager.getSceneKeyTable().at("music"), 4);
    manager.setComposerNodes({});
    EXPECT_EQ(manager.getSceneKeyTable(), (std::unordered_map<std::string, int32_t>{{"music", 4}}));
}

TEST(EffectConfigManager, ExclusionPairsOfAPackage) {
    EffectConfigManager manager;
    manager.init(nullptr);
    auto a = manager.getEffectConfig(kNodes + "node_a", true, true, nullptr);
    ASSERT_TRUE(a);
    std::vector<std::pair<std::string, int32_t>> pairs;
    EXPECT_TRUE(getComposerExclusionKeyAndPriority(a.get(), nullptr, pairs));
    EXPECT_EQ(pairs, (std::vector<std::pair<std::string, int32_t>>{{"face_sticker", 1}, {"makeup", 3}}));
    pairs.clear();
    EXPECT_TRUE(getComposerExclusionKeyAndPriority(a.get(), "ta", pairs));
    EXPECT_EQ(pairs.size(), 1u);
    pairs.clear();
    EXPECT_FALSE(getComposerExclusionKeyAndPriority(a.get(), "nothing", pairs));
    EXPECT_FALSE(getComposerExclusionKeyAndPriority(nullptr, "", pairs));
}

// The app thread sets nodes and asks about exclusion while the frame thread
// switches effects; run under ThreadSanitizer to prove the locking.
TEST(EffectConfigManager, ConcurrentSwitchNodesAndChecks) {
    EffectConfigManager manager;
    manager.init(nullptr);
    std::mutex m;
    std::condition_variable cv;
    int ready = 0;
    auto start = [&] {
        std::unique_lock<std::mutex> lock(m);
        ++ready;
        cv.notify_all();
        cv.wait(lock, [&] { return ready == 3; });
    };
    std::thread switcher([&] {
        start();
        for (int i = 0; i < 50; ++i) {
            manager.switchEffect(kNodes + (i % 2 ? "node_b" : "with_music"), 0, i, 0, "", nullptr);
            manager.getCurrentEffectConfig();
        }
    });
    std::thread composer([&] {
        start();
        for (int i = 0; i < 50; ++i) {
            manager.setComposerNodes({kNodes + "node_a", kNodes + (i % 2 ? "node_c" : "node_e")});
        }
    });
    std::thread checker([&] {
        start();
        for (int i = 0; i < 50; ++i) {
            std::unordered_map<std::string, int32_t> keys;
            int r = manager.checkComposerExclusion(kNodes + "node_b", "", keys);
            EXPECT_TRUE(r == -1 || r == 0 || r == 1);
            manager.composerExclusionCompare(kNodes + "node_a", kNodes + "node_b", "");
        }
    });
    switcher.join();
    composer.join();
    checker.join();
}

// The configuration host of the race tests: records messages from any thread.
class LockedConfigHost : public EffectConfigHost {
public:
    void onEffectMessage(int type, int arg, int requestId, const char* text) override {
        std::lock_guard<std::mutex> lock(mutex);
        messages.emplace_back(type, arg, requestId, text ? text : "");
    }
    std::mutex mutex;
    std::vector<std::tuple<int, int, int, std::string>> messages;
};

// Runs `switches` on an app thread while a frame thread repeats `frameStep`
// until the switching is over; both start together.
template <class Switches, class FrameStep>
void raceSwitchesAgainstFrames(Switches switches, FrameStep frameStep) {
    calv_test::Latch go;
    calv_test::Latch switched;
    std::thread app([&] {
        go.wait();
        switches();
        switched.open();
    });
    std::thread frame([&] {
        go.wait();
        do {
            frameStep();
        } while (!switched.isOpen());
    });
    go.open();
    app.join();
    frame.join();
}

// The app thread switches between two packages while the frame thread reports
// the current record loaded: both sides move the same record's load-report
// code, so every record switched to is reported, and the reports never tear.
// Run under ThreadSanitizer to prove the record's switch fields are safe.
TEST(EffectConfigManager, LoadReportsRaceSwitchOutsOnTheSameRecord) {
    LockedConfigHost host;
    EffectConfigManager manager;
    manager.init(&host);
    EffectSwitchSupervisor supervisor;
    supervisor.setEffectManager(&host);
    const std::string a = kNodes + "node_a", b = kNodes + "node_b";
    constexpr int kSwitches = 200;

    raceSwitchesAgainstFrames(
        [&] {
            for (int i = 1; i <= kSwitches; ++i) manager.switchEffect(i % 2 ? a : b, 0, i, 0, "", nullptr);
        },
        [&] {
            if (auto cfg = manager.getCurrentEffectConfig())
                supervisor.onEffectLoadFinish(cfg.get(), VQE::EFFECT_LOAD_SUCCEEDED);
        });
    // The last record may still be waiting for its frame.
    if (auto cfg = manager.getCurrentEffectConfig()) supervisor.onEffectLoadFinish(cfg.get(), VQE::EFFECT_LOAD_SUCCEEDED);

    // One report at least for every switch; each names a request of its package.
    EXPECT_GE(host.messages.size(), static_cast<size_t>(kSwitches));
    for (const auto& [type, arg, requestId, path] : host.messages) {
        EXPECT_EQ(type, 17);
        EXPECT_EQ(arg, 3);
        ASSERT_GE(requestId, 1);
        ASSERT_LE(requestId, kSwitches);
        EXPECT_EQ(path, requestId % 2 ? a : b) << requestId;
    }
}

// The app thread switches back and forth between two packages (so each
// record is re-armed for new requests while the frame thread may hold it)
// while the frame thread copies the current record's switch settings and
// reports it loaded.  Every request is answered exactly once: by the frame's
// load report or by the switch that moved past it, never by both.  Run under
// ThreadSanitizer to prove the record's shared fields are safe.
TEST(EffectConfigManager, EachRequestIsAnsweredOnceWhileSwitchesRaceLoadReports) {
    LockedConfigHost host;
    EffectConfigManager manager;
    manager.init(&host);
    EffectSwitchSupervisor supervisor;
    supervisor.setEffectManager(&host);
    supervisor.setConfigManager(&manager);
    const std::string a = kNodes + "node_a", b = kNodes + "node_b";
    const std::string withSwitch = R"({"calvorine_config": "{\"bLTG\": true}"})";
    constexpr int kSwitches = 400;

    int tornCopies = 0;
    raceSwitchesAgainstFrames(
        [&] {
            for (int i = 1; i <= kSwitches; ++i) {
                // The sticker id names the request; the engine switch is on for every other visit of a package.
                EXPECT_TRUE(manager.switchEffect(i % 2 ? a : b, static_cast<uint32_t>(i), i, 0,
                                                 i % 4 < 2 ? withSwitch : "", nullptr));
            }
        },
        [&] {
            if (auto cfg = manager.getCurrentEffectConfig()) {
                const vqe_effect_switch_st settings = manager.getSwitchSettings(*cfg);
                const bool on = settings.stickerEngineSwitches.count("bLTG") > 0;
                if (settings.stickerId != 0 && on != (settings.stickerId % 4 < 2)) ++tornCopies;
                supervisor.onEffectLoadFinish(cfg.get(), VQE::EFFECT_LOAD_SUCCEEDED);
            }
        });
    // The last request may still be waiting for its frame.
    if (auto cfg = manager.getCurrentEffectConfig()) supervisor.onEffectLoadFinish(cfg.get(), VQE::EFFECT_LOAD_SUCCEEDED);

    EXPECT_EQ(tornCopies, 0);
    std::vector<int> answers(kSwitches + 1, 0);
    for (const auto& [type, arg, requestId, path] : host.messages) {
        EXPECT_EQ(type, 17);
        EXPECT_EQ(arg, 3);
        ASSERT_GE(requestId, 1);
        ASSERT_LE(requestId, kSwitches);
        EXPECT_EQ(path, requestId % 2 ? a : b) << requestId;
        ++answers[static_cast<size_t>(requestId)];
    }
    for (int i = 1; i <= kSwitches; ++i) EXPECT_EQ(answers[static_cast<size_t>(i)], 1) << "request " << i;
}

// Once reported, a record is not reported again, and a switch away from it
// answers nothing more; the claim hands out the request id it answers.
TEST(EffectConfigManager, LoadReportIsClaimedOncePerArming) {
    EffectConfigManager manager;
    manager.init(nullptr);
    const std::string a = kNodes + "node_a", b = kNodes + "node_b";
    ASSERT_TRUE(manager.switchEffect(a, 5, 7, 0, "", nullptr));
    auto record = manager.getCurrentEffectConfig();
    ASSERT_TRUE(record);
    int32_t requestId = 0;
    EXPECT_TRUE(manager.claimLoadReport(*record, -1, requestId));
    EXPECT_EQ(requestId, 7);
    EXPECT_EQ(record->loadState, -1);
    requestId = 0;
    EXPECT_FALSE(manager.claimLoadReport(*record, -3, requestId));
    EXPECT_EQ(requestId, 0);
    EXPECT_EQ(record->loadState, -1);
    // Switched to again, the same record answers the new request.
    ASSERT_TRUE(manager.switchEffect(b, 0, 8, 0, "", nullptr));
    ASSERT_TRUE(manager.switchEffect(a, 6, 9, 0, "", nullptr));
    ASSERT_EQ(manager.getCurrentEffectConfig(), record);
    EXPECT_EQ(manager.getSwitchSettings(*record).stickerId, 6u);
    // The frame, still on the record from before, abandons it for the switch
    // it saw in between: request 9 is not what it abandons, and stays armed.
    EXPECT_FALSE(manager.claimLoadReport(*record, -2, requestId));
    EXPECT_EQ(record->loadState, 1);
    EXPECT_EQ(manager.getCurrentEffectConfig(), record);
    EXPECT_TRUE(manager.claimLoadReport(*record, -1, requestId));
    EXPECT_EQ(requestId, 9);
}
