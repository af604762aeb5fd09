#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmEffectInterface.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "effect/ZaskAlgorithm/tests/ScriptedAdapter.h"
#include "effect/ZaskAlgorithm/tests/TempFolder.h"
#include "effect/base/EffectABConfig.h"
#include "scene_engine/testing/OwnedAlgorithms.h"

using namespace VQE;
using calv_test::makeManager;
using calv_test::requirementOf;
using calv_test::TempFolder;

namespace {

class FakeEffect : public ZaskAlgorithmEffectInterface {
public:
    FakeEffect(std::string name, std::string path, std::map<std::string, bool> tags = {}, bool useGraph = false,
               VqeRequirement requirement = VqeRequirement())
        : m_name(std::move(name)),
          m_path(std::move(path)),
          m_tags(std::move(tags)),
          m_useGraph(useGraph),
          m_requirement(requirement) {}
    std::string getEffectName() const override { return m_name; }
    std::string getEffectPath() const override { return m_path; }
    std::map<std::string, bool> getEffectTagInfos() const override { return m_tags; }
    VqeRequirement getRequirement() const override { return m_requirement; }
    bool getUseZaskAlg() override { return m_useGraph; }

private:
    std::string m_name, m_path;
    std::map<std::string, bool> m_tags;
    bool m_useGraph;
    VqeRequirement m_requirement;
};

std::string description(int width, int height) {
    return R"({"version": "1.0", "mode": 2, "nodes": [{"name": "blit_0", "type": "texture_blit", "config": {"size": {"width": )" +
           std::to_string(width) + R"(, "height": )" + std::to_string(height) + "}}}]}";
}

}  // namespace

TEST(GraphRefresh, TagStatuses) {
    struct Row {
        const char* what;
        std::vector<std::map<std::string, bool>> effects;
        int32_t face;
    };
    const std::vector<Row> rows = {
        {"on then off", {{{"bALG_FACE", true}}, {{"bALG_FACE", false}}}, -1},
        {"off then on", {{{"bALG_FACE", false}}, {{"bALG_FACE", true}}}, -1},
        {"on twice", {{{"bALG_FACE", true}}, {{"bALG_FACE", true}}}, 1},
        {"not named", {{{"other", true}}, {}}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto manager = makeManager();
        std::vector<std::unique_ptr<FakeEffect>> effects;
        std::vector<ZaskAlgorithmEffectInterface*> list;
        for (size_t i = 0; i < row.effects.size(); ++i) {
            effects.push_back(std::make_unique<FakeEffect>("e" + std::to_string(i), "/p" + std::to_string(i),
                                                           row.effects[i]));
            list.push_back(effects.back().get());
        }
        manager->refreshAlgorithmGraphConfig(list, VqeRequirement(), false);
        const auto& tags = manager->getZaskABConfig()->getStickerAlgorithmTags();
        ASSERT_EQ(tags.count(Zask::FACE), 1u);
        EXPECT_EQ(tags.at(Zask::FACE), row.face);
        EXPECT_EQ(tags.at(Zask::HAND), 0);
    }
}

TEST(GraphRefresh, GraphsByTagOrSwitchAndTheirBlitSize) {
    TempFolder folder("refresh_graphs");
    folder.write("small/algorithmConfig.json", description(128, 224));
    folder.write("large/algorithmConfig.json", description(360, 640));
    folder.write("none/algorithmConfig.json", description(640, 640));
    auto manager = makeManager();
    manager->setDisplayMetric(720, 1280);
    FakeEffect bySwitch("small", folder.path() + "/small", {}, true);
    FakeEffect byTag("large", folder.path() + "/large", {{B_ALG_ZASK_CONFIG, true}});
    FakeEffect off("none", folder.path() + "/none", {{B_ALG_ZASK_CONFIG, false}}, false,
                   requirementOf({11}));
    manager->refreshAlgorithmGraphConfig({&bySwitch, &byTag, &off}, VqeRequirement(), false);
    EXPECT_TRUE(manager->hasEffectGraphs());
    EXPECT_FALSE(manager->isZaskGraphEmpty());
    ZaskProcessInfo info = manager->getProcessInfo(VqeRequirement(), {});
    EXPECT_EQ(info.currentGraphs.size(), 2u);
    // The larger fitted area wins.
    EXPECT_EQ(manager->getGraphAlgorithmConfig().width, 360);
    EXPECT_EQ(manager->getGraphAlgorithmConfig().height, 640);
    // Used types: the effect's requirement (SKELETON) and the graphs' nodes (the blit).
    const auto& used = manager->getZaskABConfig()->getZaskConfigAlgorithmTypes();
    EXPECT_EQ(used.count(Zask::SKELETON), 1u);
    EXPECT_EQ(used.count(Zask::TEXTURE_BLIT), 1u);
    EXPECT_EQ(manager->getConfigKey(), ":" + folder.path() + "/small:" + folder.path() + "/large:" + folder.path() +
                                           "/none");

    // A new display size zeroes the graph size until the next refresh.
    manager->setDisplayMetric(1280, 720);
    EXPECT_EQ(manager->getGraphAlgorithmConfig().width, 0);
    EXPECT_EQ(manager->getGraphAlgorithmConfig().height, 0);
    manager->refreshAlgorithmGraphConfig({&bySwitch}, VqeRequirement(), false);
    // Landscape display; the horizontal switch is off by default, so the
    // 128 x 224 size widens to the display's ratio and keeps its orientation.
    EXPECT_EQ(manager->getGraphAlgorithmConfig().width, 398);
    EXPECT_EQ(manager->getGraphAlgorithmConfig().height, 224);
    // The switch on allows rotation: 128 x 224 turns to 227 x 128.
    bool yes = true;
    EffectABConfig::configABValue("enable_horizontal_algorithm_refact", &yes, EffectABConfig::AB_BOOL);
    manager->initABConfig(1);
    EffectABConfig::resetForTesting();
    manager->refreshAlgorithmGraphConfig({&bySwitch}, VqeRequirement(), false);
    EXPECT_EQ(manager->getGraphAlgorithmConfig().width, 227);
    EXPECT_EQ(manager->getGraphAlgorithmConfig().height, 128);

    // No graph at all.
    manager->refreshAlgorithmGraphConfig({&off}, VqeRequirement(), false);
    EXPECT_FALSE(manager->hasEffectGraphs());
    EXPECT_TRUE(manager->isZaskGraphEmpty());
    EXPECT_EQ(manager->getGraphAlgorithmConfig().width, 0);
    EXPECT_EQ(manager->getProcessInfo(VqeRequirement(), {}).removedGraphs.size(), 1u);
}

TEST(GraphRefresh, EffectOrderMakesTheConfigurationKey) {
    calv_test::AdapterJournal journal;
    calv_test::AdapterScript script;
    script.nodeName = DEFAUT_FACE_NODE_NAME;
    calv_test::ScopedAdapter face(Zask::FACE, script, &journal);
    auto manager = makeManager();
    calv_testing::OwnedAlgorithmManager bridgeOwner;
    LustrinEngine::LEAlgorithmManager& bridge = *bridgeOwner;
    manager->attachAlgorithmManager(&bridge);
    calv_test::BufferFrame frame(720, 1280);
    FakeEffect a("a", "/a");
    FakeEffect b("b", "/b");
    auto frameUpdates = [&] {
        ZaskProcessInfo info = manager->getProcessInfo(requirementOf({0}, 1ull << 28), {});
        manager->prepare(info, frame.runtime);
        return journal.count("update face_0 seq 0");
    };
    manager->refreshAlgorithmGraphConfig({&a, &b}, VqeRequirement(), false);
    const int first = frameUpdates();
    EXPECT_EQ(frameUpdates(), first);
    manager->refreshAlgorithmGraphConfig({&a, &b}, VqeRequirement(), false);
    EXPECT_EQ(manager->getConfigKey(), ":/a:/b");
    EXPECT_EQ(frameUpdates(), first);
    manager->refreshAlgorithmGraphConfig({&b, &a}, VqeRequirement(), false);
    EXPECT_EQ(manager->getConfigKey(), ":/b:/a");
    EXPECT_EQ(frameUpdates(), first + 1);
}

TEST(GraphRefresh, ClearFlagDropsQueuedCommands) {
    auto manager = makeManager();
    calv_testing::OwnedAlgorithmManager bridgeOwner;
    LustrinEngine::LEAlgorithmManager& bridge = *bridgeOwner;
    manager->attachAlgorithmManager(&bridge);
    bridge.setAlgorithmParamFloat("g", "n", "p", 1.0f);
    manager->refreshAlgorithmGraphConfig({}, VqeRequirement(), false);
    EXPECT_EQ(bridge.pendingCommandCount(), 1u);
    manager->refreshAlgorithmGraphConfig({}, VqeRequirement(), true);
    EXPECT_EQ(bridge.pendingCommandCount(), 0u);
}

TEST(GraphRefresh, InactiveManagerIgnoresTheRefresh) {
    AlgorithmManager manager(nullptr);
    AlgorithmManager::InitConfig init;  // no scene engine
    manager.init(init);
    FakeEffect a("a", "/a", {{"bALG_FACE", true}});
    manager.refreshAlgorithmGraphConfig({&a}, VqeRequirement(), true);
    EXPECT_EQ(manager.getConfigKey(), "");
    EXPECT_TRUE(manager.getZaskABConfig()->getStickerAlgorithmTags().empty());
}

TEST(GraphRefresh, ScaleWithDisplayRatio) {
    struct Row {
        int width, height, displayWidth, displayHeight;
        bool rotate;
        int outWidth, outHeight;
    };
    const std::vector<Row> rows = {
        {128, 224, 720, 1280, false, 128, 227},
        {128, 224, 1280, 720, true, 227, 128},
        {128, 224, 1280, 720, false, 398, 224},
        {128, 224, 100, 100, false, 100, 100},
        {360, 640, 720, 1280, false, 360, 640},
        // No display: the size stays.
        {128, 224, 0, 720, false, 128, 224},
        {128, 224, 1280, 0, true, 128, 224},
        {128, 224, -5, -5, false, 128, 224},
        // Sides whose products pass 32 bits.
        {70000, 70000, 100000, 100000, false, 70000, 70000},
        {100000, 100000, 70000, 70000, false, 70000, 70000},
    };
    for (const Row& row : rows) {
        int width = row.width;
        int height = row.height;
        AlgorithmManager::scaleWithDisplayRatio(width, height, row.displayWidth, row.displayHeight, row.rotate);
        EXPECT_EQ(width, row.outWidth) << row.width << "x" << row.height << " on " << row.displayWidth << "x"
                                       << row.displayHeight;
        EXPECT_EQ(height, row.outHeight) << row.width << "x" << row.height << " on " << row.displayWidth << "x"
                                         << row.displayHeight;
    }
}
