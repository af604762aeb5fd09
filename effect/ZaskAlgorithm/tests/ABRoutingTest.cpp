#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/ZaskAlgorithm/ZaskABConfig.h"
#include "effect/ZaskAlgorithm/tests/ScriptedAdapter.h"
#include "effect/base/EffectABConfig.h"
#include "effect/base/EffectManager.h"
#include "render_core/testing/LogCapture.h"

using namespace VQE;
using calv_test::AdapterScript;
using calv_test::ScopedAdapter;

namespace {

// Switches are process-wide: every test starts from and returns to the defaults.
struct ABRouting : ::testing::Test {
    void SetUp() override { EffectABConfig::resetForTesting(); }
    void TearDown() override { EffectABConfig::resetForTesting(); }
    static void setSwitch(const char* key) {
        bool on = true;
        EffectABConfig::configABValue(key, &on, EffectABConfig::AB_BOOL);
    }
};

AdapterScript named(const std::string& name, std::vector<Zask::AlgorithmType> deps = {}) {
    AdapterScript script;
    script.nodeName = name;
    script.dependencies = std::move(deps);
    return script;
}

}  // namespace

TEST_F(ABRouting, DefaultsComeFromTheDefaultAlgorithmTable) {
    ZaskABConfig config(nullptr, nullptr);
    EXPECT_TRUE(config.isZaskAlgorithmToExecute(Zask::SKY_SEG));
    EXPECT_TRUE(config.isZaskAlgorithmToExecute(Zask::ACTION_DETECT));
    EXPECT_FALSE(config.isZaskAlgorithmToExecute(Zask::FACE));
    EXPECT_FALSE(config.isZaskAlgorithmToExecute(Zask::TEXTURE_BLIT));
    EXPECT_TRUE(config.isActivated());
    EXPECT_EQ(ZaskABConfig::getDefaultAlgorithmConfig().count(Zask::ACTION_DETECT), 3u);
    EXPECT_EQ(ZaskABConfig::getAlgorithmTags().at(ALGORITHM_ALL), std::string("bALG_ALL"));
}

TEST_F(ABRouting, SwitchesTagsAndUsedTypes) {
    // FACE depends on SKELETON, SKELETON on HAIR: enabling FACE enables both, and the blit.
    ScopedAdapter face(Zask::FACE, named("face_0", {Zask::SKELETON}));
    ScopedAdapter skeleton(Zask::SKELETON, named("skeleton_0", {Zask::HAIR}));
    ScopedAdapter hair(Zask::HAIR, named("hair_0"));
    struct Row {
        std::string what;
        std::vector<const char*> switches;
        ZaskABConfig::StatusMap tags;
        ZaskABConfig::TypeMap used;
        int mode;
        std::vector<std::pair<int32_t, bool>> expected;
    };
    const std::vector<Row> rows = {
        {"no switch", {}, {}, {}, 0, {{Zask::FACE, false}, {Zask::SKY_SEG, true}, {Zask::TEXTURE_BLIT, false}}},
        {"allow list, no tag", {"enable_new_algorithm_system_face_hand_allowlist"}, {}, {}, 0,
         {{Zask::FACE, false}, {Zask::HAND, false}}},
        {"allow list, tag on",
         {"enable_new_algorithm_system_face_hand_allowlist"},
         {{Zask::FACE, 1}},
         {},
         0,
         {{Zask::FACE, true}, {Zask::HAND, false}, {Zask::TEXTURE_BLIT, true}, {Zask::SKELETON, true},
          {Zask::HAIR, true}}},
        {"system switch allows", {"enable_new_algorithm_system"}, {{Zask::HAND, 1}}, {}, 0,
         {{Zask::HAND, true}, {Zask::FACE, false}}},
        {"block list", {"enable_new_algorithm_system_face_hand_blocklist"}, {}, {}, 0,
         {{Zask::FACE, true}, {Zask::HAND, true}}},
        {"block list, tag off", {"enable_new_algorithm_system_face_hand_blocklist"}, {{Zask::FACE, -1}}, {}, 0,
         {{Zask::FACE, false}, {Zask::HAND, true}}},
        {"used type wins over tag off",
         {"enable_new_algorithm_system_face_hand_blocklist"},
         {{Zask::FACE, -1}},
         {{Zask::FACE, true}},
         0,
         {{Zask::FACE, true}}},
        {"all off empties the table",
         {"enable_new_algorithm_system_face_hand_blocklist"},
         {{ALGORITHM_ALL, -1}},
         {},
         0,
         {{Zask::FACE, false}, {Zask::SKY_SEG, true}, {Zask::TEXTURE_BLIT, false}}},
        {"slam lists", {"enable_new_algorithm_system_tarn_slam_blocklist"}, {}, {}, 0, {{Zask::SLAM_TARN, true}}},
        {"head seg block", {"enable_new_algorithm_system_head_seg_blocklist"}, {{Zask::HEAD_SEG, -1}}, {}, 0,
         {{Zask::HEAD_SEG, false}}},
        {"mode forces the main types", {}, {}, {}, 1,
         {{Zask::FACE, true}, {Zask::HAIR, true}, {Zask::EXPRESSION_DETECT, true}, {Zask::SLAM_TARN, false}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EffectABConfig::resetForTesting();
        for (const char* key : row.switches) setSwitch(key);
        EffectManager effectManager;
        AlgorithmManager manager(&effectManager);
        AlgorithmManager::InitConfig init;
        init.useEngine = true;
        manager.init(init);
        ZaskABConfig& config = *manager.getZaskABConfig();
        config.initABConfig(row.mode);
        config.setStickerAlgorithmTags(row.tags);
        config.setZaskConfigAlgorithmTypes(row.used);
        for (const auto& expected : row.expected)
            EXPECT_EQ(config.isZaskAlgorithmToExecute(expected.first), expected.second) << "type " << expected.first;
    }
}

TEST_F(ABRouting, ModeForcesHairOntoBothLists) {
    EffectManager effectManager;
    ZaskABConfig config(&effectManager, nullptr);
    config.initABConfig(1);
    EXPECT_TRUE(config.isAllowListABConfigEnabled(Zask::HAIR));
    EXPECT_TRUE(config.isBlockListABConfigEnabled(Zask::HAIR));
    EXPECT_FALSE(config.isBlockListABConfigEnabled(Zask::SLAM_TARN));
    EXPECT_TRUE(config.isAnyABEnabled());
}

TEST_F(ABRouting, WithoutEffectManagerTheSwitchesAreNotRead) {
    setSwitch("enable_new_algorithm_system_face_hand_blocklist");
    ZaskABConfig config(nullptr, nullptr);
    calv_test::LogCapture log;
    config.initABConfig(0);
    EXPECT_TRUE(log.contains("initABConfig failed, algorithmManager is not initialized!"));
    EXPECT_FALSE(config.isBlockListABConfigEnabled(Zask::FACE));
    EXPECT_FALSE(config.isAnyABEnabled());
}

TEST_F(ABRouting, DependenciesAreListedDepthFirst) {
    ScopedAdapter face(Zask::FACE, named("face_0", {Zask::SKELETON, Zask::HAND}));
    ScopedAdapter skeleton(Zask::SKELETON, named("skeleton_0", {Zask::HAIR}));
    ScopedAdapter hand(Zask::HAND, named("hand_0", {Zask::HAIR}));
    ScopedAdapter hair(Zask::HAIR, named("hair_0"));
    AlgorithmManager manager(nullptr);
    AlgorithmManager::InitConfig init;
    init.useEngine = true;
    manager.init(init);
    EXPECT_EQ(manager.getZaskABConfig()->getDependFrontAlgorithms(Zask::FACE),
              (std::vector<int32_t>{Zask::HAIR, Zask::SKELETON, Zask::HAIR, Zask::HAND}));
    EXPECT_TRUE(manager.getZaskABConfig()->getDependFrontAlgorithms(Zask::SKY_SEG).empty());
}
