#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "algorithm_graph/Base/AlgorithmService.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/GraphNode.h"
#include "algorithm_graph/Base/ZaskAlgorithmMetaData.h"
#include "algorithm_graph/Engine/Zask/Base/Command/ZaskEnableCmd.h"
#include "algorithm_graph/Engine/Zask/Base/Command/ZaskSetParamCmd.h"
#include "foundation/tests/EngineLogCapture.h"

namespace Zask {
namespace {

using LustrinEngine::SharePtr;

// A service with graph "g" (two face nodes, a hand node) and graph "h" (one
// face node and a tracking node).  Every node starts disabled.
struct Commands : ::testing::Test {
    std::unique_ptr<AlgorithmService> service;

    void SetUp() override {
        initAlgorithmMetaData();
        AlgorithmService::InitConfig config;
        config.frameCount = 1;
        config.applicationName = "command-test";
        service = AlgorithmService::createService(config);
        ASSERT_TRUE(service);
        ASSERT_TRUE(service->addGraph(graph("g", {{"face_a", FACE}, {"face_b", FACE}, {"hand", HAND}})));
        ASSERT_TRUE(service->addGraph(graph("h", {{"face_c", FACE}, {"tracker", TRACKING_AR}})));
        for (const char* g : {"g", "h"})
            for (const auto& entry : service->getGraph(g)->getNodes()) entry.second->enable(false);
    }
    static SharePtr<Graph> graph(const std::string& name,
                                 const std::vector<std::pair<std::string, AlgorithmType>>& nodes) {
        GraphCreateInfo info;
        info.name = name;
        for (const auto& node : nodes) {
            GraphNodeCreateInfo nodeInfo;
            nodeInfo.name = node.first;
            nodeInfo.type = node.second;
            info.nodes.push_back(nodeInfo);
        }
        return Graph::createGraph(info);
    }
    GraphNode* node(const char* graphName, const char* nodeName) {
        return service->getGraph(graphName)->getNode(nodeName);
    }
};

TEST_F(Commands, EnableReachesNodesByNameOrTypeInOneOrEveryGraph) {
    struct Row {
        const char* graph;
        const char* node;
        bool result;
        std::vector<std::pair<const char*, const char*>> enabled;
    };
    const Row rows[] = {
        {"g", "face", true, {{"g", "face_a"}, {"g", "face_b"}}},  // a type name: every node of the type
        {"g", "face_b", true, {{"g", "face_b"}}},                 // a node name
        {"", "face", true, {{"g", "face_a"}, {"g", "face_b"}, {"h", "face_c"}}},
        {"nil", "face", true, {{"g", "face_a"}, {"g", "face_b"}, {"h", "face_c"}}},
        {"g", "skeleton", false, {}},  // a type no node of the graph has
        {"g", "nobody", false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.graph) + "/" + row.node);
        SetUp();
        calv_testing::EngineLogCapture log;
        auto command = ZaskEnableCmd::buildCommand(row.graph, row.node, true);
        EXPECT_EQ(command->getCommandType(), ZASK_COMMAND_ENABLE);
        EXPECT_EQ(command->execute(service.get()), row.result);
        EXPECT_EQ(log.count("LEAssert_Return failed"), 0);
        int enabled = 0;
        for (const char* g : {"g", "h"})
            for (const auto& entry : service->getGraph(g)->getNodes()) enabled += entry.second->isEnable() ? 1 : 0;
        EXPECT_EQ(enabled, static_cast<int>(row.enabled.size()));
        for (const auto& on : row.enabled) EXPECT_TRUE(node(on.first, on.second)->isEnable()) << on.second;
    }
}

TEST_F(Commands, MissingServiceOrGraphAssertsWhereTheKindSaysSo) {
    calv_testing::EngineLogCapture log;
    EXPECT_FALSE(ZaskEnableCmd::buildCommand("g", "face", true)->execute(nullptr));
    EXPECT_EQ(log.count("LEAssert_Return failed:service, zask/Engine/src/Zask/Base/Command/ZaskEnableCmd("), 1);
    EXPECT_FALSE(ZaskEnableCmd::buildCommand("nope", "face", true)->execute(service.get()));
    EXPECT_EQ(log.count("LEAssert_Return failed:graph, zask/Engine/src/Zask/Base/Command/ZaskEnableCmd("), 1);

    log.clear();
    EXPECT_FALSE(ZaskSetParamCmd::buildIntCommand("nope", "face", "face_max_num", 2)->execute(service.get()));
    EXPECT_EQ(log.count("LEAssert_Return failed"), 0) << "an unknown graph is silent for parameters";
    EXPECT_FALSE(ZaskSetParamCmd::buildIntCommand("g", "face", "face_max_num", 2)->execute(nullptr));
    EXPECT_EQ(log.count("LEAssert_Return failed:service, zask/Engine/src/Zask/Base/Command/ZaskSetParamCmd("), 1);
}

TEST_F(Commands, ParametersOfEachTypeReachEveryNodeOfTheType) {
    EXPECT_TRUE(ZaskSetParamCmd::buildIntCommand("", "face", "face_max_num", 3)->execute(service.get()));
    for (auto* n : {node("g", "face_a"), node("g", "face_b"), node("h", "face_c")})
        EXPECT_EQ(n->getIntParams().at("face_max_num"), 3);
    EXPECT_EQ(node("g", "hand")->getIntParams().count("face_max_num"), 0u);

    EXPECT_TRUE(ZaskSetParamCmd::buildFloatCommand("g", "face_b", "face_base_smooth_level", 0.5f)
                    ->execute(service.get()));
    EXPECT_FLOAT_EQ(node("g", "face_b")->getFloatParams().at("face_base_smooth_level"), 0.5f);
    EXPECT_EQ(node("g", "face_a")->getFloatParams().count("face_base_smooth_level"), 0u);

    auto text = ZaskSetParamCmd::buildStrCommand("h", "face_c", "face_base_model_key", "");
    EXPECT_EQ(static_cast<ZaskSetParamCmd&>(*text).getParamType(), PARAM_TYPE_STRING);
    EXPECT_TRUE(text->execute(service.get())) << "an empty value is a value";
    EXPECT_EQ(node("h", "face_c")->getStringParams().at("face_base_model_key"), "");
}

TEST_F(Commands, UndeclaredKeyAndDirectlyBuiltCommandFailAtTheNode) {
    calv_testing::EngineLogCapture log;
    EXPECT_FALSE(ZaskSetParamCmd::buildIntCommand("g", "face_a", "hand_max_hand_num", 2)->execute(service.get()));
    EXPECT_EQ(log.count("LEAssert_Return failed:findKey != keyMap.end()"), 1);
    EXPECT_EQ(node("g", "face_a")->getIntParams().count("hand_max_hand_num"), 0u);

    log.clear();
    SharePtr<ZaskCommand> direct(new ZaskSetParamCmd());
    direct->setGraphName("g");
    direct->setNodeName("face");
    EXPECT_FALSE(direct->execute(service.get()));
    // Both face nodes are tried: the OR runs over every node.
    EXPECT_EQ(log.count("LEAssert_Return failed:m_paramType != PARAM_TYPE_INVALID"), 2);
    EXPECT_FALSE(ZaskSetParamCmd::buildIntCommand("g", "nobody", "face_max_num", 1)->execute(service.get()));
}

TEST_F(Commands, APathFromAScriptStaysInsideItsFolder) {
    struct Row {
        const char* value;
        bool accepted;
    };
    for (const Row& row : {Row{"models/tracker.bin", true}, Row{"../../etc/passwd", false},
                           Row{"/etc/passwd", false}, Row{"a/../../b", false}}) {
        SCOPED_TRACE(row.value);
        auto command = ZaskSetParamCmd::buildStrCommand("h", "tracker", "tracking_ar_model_path", row.value);
        EXPECT_EQ(command->execute(service.get()), row.accepted);
        const auto& params = node("h", "tracker")->getStringParams();
        auto found = params.find("tracking_ar_model_path");
        if (row.accepted) {
            ASSERT_NE(found, params.end());
            EXPECT_EQ(found->second, row.value);
        } else {
            EXPECT_TRUE(found == params.end() || found->second != row.value);
        }
    }
}

}  // namespace
}  // namespace Zask
