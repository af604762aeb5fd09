#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "effect/ZaskAlgorithm/AlgorithmGraphBuilder.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmEffectInterface.h"
#include "effect/ZaskAlgorithm/tests/TempFolder.h"
#include "foundation/tests/EngineLogCapture.h"

using namespace VQE;
using calv_test::TempFolder;

namespace {

std::string description(int blitWidth, int blitHeight) {
    return R"({"version": "1.0", "mode": 2, "nodes": [{"name": "blit_0", "type": "texture_blit", "config": {"size": {"width": )" +
           std::to_string(blitWidth) + R"(, "height": )" + std::to_string(blitHeight) + "}}}]}";
}

std::set<std::string> names(const std::vector<LustrinEngine::SharePtr<Zask::Graph>>& graphs) {
    std::set<std::string> out;
    for (const auto& graph : graphs) out.insert(graph->getName());
    return out;
}

const char* kReadFailed = "ZaskGraphParser: read config file falied";

}  // namespace

TEST(GraphBuilder, PathFormsNameTheFileAndResourceFolder) {
    struct Row {
        std::string path;
        std::string file;
        std::string dir;
    };
    const std::vector<Row> rows = {
        {"/pkg/effect/", "/pkg/effect/algorithmConfig.json", "/pkg/effect/"},
        {"/pkg/effect", "/pkg/effect/algorithmConfig.json", "/pkg/effect"},
        {"/pkg/effect/graph.json", "/pkg/effect/graph.json", "/pkg/effect"},
        {"graph.json", "graph.json", "./"},
        {"", "algorithmConfig.json", ""},
    };
    for (const Row& row : rows) {
        std::string file;
        std::string dir;
        AlgorithmGraphBuilder::resolveConfigPath(row.path, file, dir);
        EXPECT_EQ(file, row.file) << row.path;
        EXPECT_EQ(dir, row.dir) << row.path;
    }
}

TEST(GraphBuilder, FolderWithAndWithoutSlashAndFileParse) {
    TempFolder folder("builder_forms");
    folder.write("a/algorithmConfig.json", description(320, 240));
    const std::string json = folder.write("b/custom.json", description(200, 400));
    AlgorithmGraphBuilder builder;
    for (const std::string& path : {folder.path() + "/a/", folder.path() + "/a", json}) {
        auto graph = builder._parseGraphFromConfig("g", path);
        ASSERT_TRUE(graph) << path;
        EXPECT_NE(graph->getNode("blit_0"), nullptr);
    }
}

TEST(GraphBuilder, CyclesParseOnceAndReportDroppedGraphsOnce) {
    TempFolder folder("builder_cycles");
    folder.write("one/algorithmConfig.json", description(320, 240));
    folder.write("two/algorithmConfig.json", description(200, 400));
    const std::string one = folder.path() + "/one";
    const std::string two = folder.path() + "/two";
    AlgorithmGraphBuilder builder;

    builder.beginGraphConfig();
    builder.addGraphConfig("first", one);
    builder.addGraphConfig("second", two);
    builder.addGraphConfig("again", one);  // same path: keeps its first name
    builder.endGraphConfig();
    auto graphs = builder.getGraphs();
    EXPECT_EQ(names(graphs.currentGraphs), (std::set<std::string>{"first", "second"}));
    EXPECT_TRUE(graphs.removedGraphs.empty());

    // The same paths again: no second parse (the same graph objects).
    builder.beginGraphConfig();
    builder.addGraphConfig("first", one);
    builder.addGraphConfig("second", two);
    builder.endGraphConfig();
    auto again = builder.getGraphs();
    std::set<Zask::Graph*> before{graphs.currentGraphs[0].get(), graphs.currentGraphs[1].get()};
    std::set<Zask::Graph*> after{again.currentGraphs[0].get(), again.currentGraphs[1].get()};
    EXPECT_EQ(before, after);

    // "second" dropped: in this cycle's removed list only.
    builder.beginGraphConfig();
    builder.addGraphConfig("first", one);
    builder.endGraphConfig();
    EXPECT_EQ(names(builder.getGraphs().currentGraphs), (std::set<std::string>{"first"}));
    EXPECT_EQ(names(builder.getGraphs().removedGraphs), (std::set<std::string>{"second"}));
    builder.beginGraphConfig();
    builder.addGraphConfig("first", one);
    builder.endGraphConfig();
    EXPECT_TRUE(builder.getGraphs().removedGraphs.empty());

    // An empty cycle drops everything.
    builder.beginGraphConfig();
    builder.endGraphConfig();
    EXPECT_TRUE(builder.isEmpty());
    EXPECT_EQ(names(builder.getGraphs().removedGraphs), (std::set<std::string>{"first"}));
}

TEST(GraphBuilder, OutOfOrderCallsChangeNothing) {
    TempFolder folder("builder_order");
    folder.write("one/algorithmConfig.json", description(320, 240));
    AlgorithmGraphBuilder builder;
    calv_testing::EngineLogCapture log;
    builder.addGraphConfig("first", folder.path() + "/one");
    builder.endGraphConfig();
    EXPECT_EQ(log.count("LEAssert_Return failed:m_configStatus"), 2);
    EXPECT_EQ(builder.getConfigStatus(), AlgorithmGraphBuilder::ConfigStatus::NONE);
    EXPECT_TRUE(builder.isEmpty());
    // Empty names and paths are ignored but the cycle goes on.
    builder.beginGraphConfig();
    builder.addGraphConfig("", folder.path() + "/one");
    builder.addGraphConfig("x", "");
    EXPECT_EQ(builder.getConfigStatus(), AlgorithmGraphBuilder::ConfigStatus::BUILDING);
    builder.endGraphConfig();
    EXPECT_TRUE(builder.isEmpty());
    // A second end without begin is refused.
    log.clear();
    builder.endGraphConfig();
    EXPECT_EQ(log.count("LEAssert_Return failed:m_configStatus"), 1);
}

TEST(GraphBuilder, UnreadableDescriptionIsTriedAgainNextCycle) {
    TempFolder folder("builder_retry");
    const std::string path = folder.path() + "/late";
    AlgorithmGraphBuilder builder;
    calv_testing::EngineLogCapture log;
    builder.beginGraphConfig();
    builder.addGraphConfig("late", path);
    builder.endGraphConfig();
    EXPECT_TRUE(builder.isEmpty());
    EXPECT_EQ(log.count(kReadFailed), 1);
    // An empty file counts as unreadable too.
    folder.write("late/algorithmConfig.json", "");
    builder.beginGraphConfig();
    builder.addGraphConfig("late", path);
    builder.endGraphConfig();
    EXPECT_TRUE(builder.isEmpty());
    EXPECT_EQ(log.count(kReadFailed), 2);
    folder.write("late/algorithmConfig.json", description(320, 240));
    builder.beginGraphConfig();
    builder.addGraphConfig("late", path);
    builder.endGraphConfig();
    EXPECT_EQ(names(builder.getGraphs().currentGraphs), (std::set<std::string>{"late"}));
}

TEST(GraphBuilder, DescriptionLinkedOutOfItsPackageIsRefused) {
    TempFolder folder("builder_link");
    const std::string outside = folder.write("outside/graph.json", description(320, 240));
    std::filesystem::create_directories(folder.path() + "/pkg");
    std::filesystem::create_symlink(outside, folder.path() + "/pkg/algorithmConfig.json");
    AlgorithmGraphBuilder builder;
    EXPECT_FALSE(builder._parseGraphFromConfig("pkg", folder.path() + "/pkg"));
    // A link that stays inside works.
    folder.write("pkg2/real.json", description(320, 240));
    std::filesystem::create_symlink(folder.path() + "/pkg2/real.json", folder.path() + "/pkg2/algorithmConfig.json");
    EXPECT_TRUE(builder._parseGraphFromConfig("pkg2", folder.path() + "/pkg2"));
}

TEST(GraphBuilder, EffectWrappers) {
    AlgorithmEffect none(nullptr);
    EXPECT_EQ(none.getEffectName(), "");
    EXPECT_EQ(none.getEffectPath(), "");
    EXPECT_TRUE(none.getEffectTagInfos().empty());
    EXPECT_TRUE(none.getRequirement().empty());
    EXPECT_FALSE(none.getUseZaskAlg());
    JsonPathEffect json("image", "/x/graph.json");
    EXPECT_EQ(json.getEffectPath(), "/x/graph.json");
    EXPECT_TRUE(json.getUseZaskAlg());
}
