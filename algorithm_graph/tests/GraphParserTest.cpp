#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <cjson/cJSON.h>

#include "algorithm_graph/Base/AlgorithmInput.h"
#include "algorithm_graph/Base/ZaskAlgorithmMetaData.h"
#include "algorithm_graph/Base/ZaskAlgorithmRegistration.h"
#include "algorithm_graph/Base/ZaskGraphParser.h"
#include "algorithm_graph/Base/ZaskJsonUtil.h"
#include "algorithm_graph/Source/ZaskAlgorithmTextureBlitter.h"
#include "foundation/tests/EngineLogCapture.h"

namespace Zask {
namespace {

using LustrinEngine::SharePtr;
using PixelReadParams = ZaskAlgorithmTextureBlitter::PixelReadParams;

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(CALV_SOURCE_DIR) + "/algorithm_graph/tests/data/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string fmt(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// The facts of a graph as sorted lines, so a row states exactly what it expects.
std::set<std::string> facts(const Graph& graph) {
    std::set<std::string> out;
    out.insert("size " + std::to_string(graph.getBlitWidth()) + "x" + std::to_string(graph.getBlitHeight()));
    for (const auto& entry : graph.getNodes()) {
        const GraphNode& node = *entry.second;
        const std::string& name = node.getName();
        out.insert("node " + name + " " + std::to_string(node.getType()) + (node.isEnable() ? "" : " off"));
        for (const auto& input : node.getInputNodes()) {
            out.insert("link " + input.second.second->getName() + ":" + std::to_string(input.second.first) + " " +
                       name + ":" + std::to_string(input.first));
        }
        for (const auto& p : node.getIntParams()) {
            out.insert("int " + name + " " + p.first + "=" + std::to_string(p.second));
        }
        for (const auto& p : node.getFloatParams()) out.insert("float " + name + " " + p.first + "=" + fmt(p.second));
        for (const auto& p : node.getStringParams()) out.insert("string " + name + " " + p.first + "=" + p.second);
        if (const auto* input = dynamic_cast<const AlgorithmInputInfo*>(node.getStructParam())) {
            out.insert("source " + name + "=" + std::to_string(input->inputSource));
        }
        if (const auto* read = dynamic_cast<const PixelReadParams*>(node.getStructParam())) {
            out.insert("blit " + name + " " + std::to_string(read->dstWidth) + "x" + std::to_string(read->dstHeight));
        }
    }
    return out;
}

class GraphParser : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        initAlgorithmMetaData();
        initAlgorithmRegister();
    }
};

struct ParserRow {
    const char* what;
    std::string text;
    std::string resourceDir;
    bool parsed;
    std::set<std::string> expected;  // every fact of the graph
    std::vector<std::string> logs;   // texts that must appear in the log
};

TEST_F(GraphParser, DescriptionsGiveTheseGraphs) {
    const char* const kParseFailed = "ZaskGraphParser: parse config file: described failed";
    const ParserRow rows[] = {
        {"version and mode only", fixture("minimal.json"), "pkg", true, {"size 128x224"}, {}},
        {"small top-level size", fixture("size_small.json"), "pkg", true, {"size 128x300"}, {}},
        {"large top-level size, nodes not an array", fixture("size_large.json"), "pkg", true, {"size 640x480"}, {}},
        {"negative top-level side counts 0", fixture("size_negative.json"), "pkg", true, {"size 128x480"}, {}},
        {"oversized sizes", fixture("size_oversized.json"), "pkg", true,
         {"size 16384x16384", "node neg 3", "blit neg 0x300", "node max 3", "blit max 16384x16384",
          "node input_0 1", "source input_0=0", "link input_0:0 neg:0", "link input_0:0 max:0"},
         {"LEAssert_Return failed:blitWidth <= kMaxBlitSide && blitHeight <= kMaxBlitSide"}},
        {"blit sizes grow by area", fixture("blits.json"), "pkg", true,
         {"size 200x400", "node b1 3", "node b2 3", "node b3 3", "blit b1 320x240", "blit b2 200x400",
          "blit b3 200x400", "node input_0 1", "source input_0=0", "link input_0:0 b1:0", "link input_0:0 b2:0",
          "link input_0:0 b3:0"},
         {}},
        // rawfed is fed by an image producer: its producer input_0 is made but stays unlinked.
        {"producers for unfed blits", fixture("channels.json"), "", true,
         {"size 128x224", "node c2a 3", "node c2b 3", "node c5 3", "node p7 1", "node fed 3", "node raw 0",
          "int c2a input_channel=2", "int c2b input_channel=2", "int c5 input_channel=5",
          "int p7 input_channel=7", "int raw input_channel=1", "blit c2a 0x0", "blit c2b 0x0", "blit c5 0x0",
          "blit fed 0x0", "source p7=0", "source raw=1", "link p7:0 fed:0", "node input_2 1", "source input_2=2",
          "link input_2:0 c2a:0", "link input_2:0 c2b:0", "node input_5 1", "source input_5=0",
          "link input_5:0 c5:0", "node rawfed 3", "blit rawfed 0x0", "link raw:0 rawfed:0", "node input_0 1",
          "source input_0=0"},
         {}},
        {"keys, enable, dropped nodes and links", fixture("keys.json"), "pkg", true,
         {"size 128x224", "node face_0 4 off", "node vm 37", "node hand_0 6", "int face_0 face_max_num=3",
          "int face_0 face_detect_mode=2", "float face_0 face_base_smooth_level=0.75",
          "float face_0 face_extra_smooth_level=0.5", "string face_0 face_base_model_key=base",
          "float hand_0 hand_max_hand_num=2", "link face_0:1 hand_0:2"},
         {"LEAssert_Return failed:cJSON_IsNumber(item)", "LEAssert_Return failed:ret != ZaskAlgorithmTypeMap.end()",
          "LEAssert_Return failed:ZaskJsonUtil::getStringObject(nodeJson, NAME, algorithmConfig.name)",
          "LEAssert_Return failed:ZaskJsonUtil::getStringObject(nodeJson, TYPE, type)",
          "LEAssert_Return failed:ZaskJsonUtil::getStringObject(linkJson, TO_NODE, linkInfo.toNode)",
          "LEAssert_Return failed:ZaskJsonUtil::getStringObject(linkJson, FROM_NODE, linkInfo.fromNode)"}},
        {"path joined to the folder", fixture("paths.json"), "pkg", true,
         {"size 128x224", "node hair_0 11", "node foot_0 45", "string hair_0 hp_model_name=pkg/m/a.model",
          "string foot_0 foot_right_shoe=pkg/r.model"},
         {}},
        {"path joined to a folder ending in /", fixture("paths.json"), "pkg/", true,
         {"size 128x224", "node hair_0 11", "node foot_0 45", "string hair_0 hp_model_name=pkg/m/a.model",
          "string foot_0 foot_right_shoe=pkg/r.model"},
         {}},
        {"path with an empty folder", fixture("paths.json"), "", true,
         {"size 128x224", "node hair_0 11", "node foot_0 45", "string hair_0 hp_model_name=m/a.model",
          "string foot_0 foot_right_shoe=r.model"},
         {}},
        {"a refused link breaks no cycle", fixture("refused_link_breaks_cycle.json"), "pkg", true,
         {"size 128x224", "node a 4", "node b 6", "node c 7", "link a:0 b:0", "link b:0 c:0"},
         {}},
        {"links closing a cycle", fixture("cycle.json"), "pkg", false, {},
         {kParseFailed}},
        {"empty text", "", "pkg", false, {}, {"ZaskGraphParser: invalid empty config"}},
        {"not JSON", "{\"version\": ", "pkg", false, {}, {"LEAssert_Return failed:object"}},
        {"version 1.0.0", R"({"version": "1.0.0", "mode": 2})", "pkg", false, {},
         {"zask cannot find corresponding parser"}},
        {"version 1", R"({"version": "1", "mode": 2})", "pkg", false, {}, {"zask cannot find corresponding parser"}},
        // Only the front end's own line: the description parser says nothing.
        {"numeric version", R"({"version": 1.0, "mode": 2})", "pkg", false, {}, {kParseFailed}},
        {"mode as a string", R"({"version": "1.0", "mode": "2"})", "pkg", false, {}, {kParseFailed}},
        {"mode 3", R"({"version": "1.0", "mode": 3})", "pkg", false, {}, {"LEAssert_Return failed:mode == 2"}},
    };
    ZaskGraphParser parser(true);
    for (const ParserRow& row : rows) {
        SCOPED_TRACE(row.what);
        calv_testing::EngineLogCapture log;
        SharePtr<Graph> graph = parser.parse("described", row.text, row.resourceDir);
        ASSERT_EQ(static_cast<bool>(graph), row.parsed);
        if (graph) {
            EXPECT_EQ(facts(*graph), row.expected);
            ASSERT_EQ(graph->getPublicSubGraphs().size(), 1u);
            SubGraph* sub = graph->getSubGraph("calvorine_defaut_subgraph");
            ASSERT_NE(sub, nullptr);
            EXPECT_EQ(sub->getNodes().size(), graph->getNodes().size());
        }
        for (const std::string& text : row.logs) EXPECT_GE(log.count(text), 1) << text;
        if (row.logs.size() == 1 && row.logs[0] == kParseFailed) {
            EXPECT_EQ(log.lines().size(), 1u);
        }
    }
}

TEST_F(GraphParser, UnlistedKeysAndTypesWithoutMetadataAreSilent) {
    calv_testing::EngineLogCapture log;
    ZaskGraphParser parser(true);
    SharePtr<Graph> graph = parser.parse("g", R"({"version": "1.0", "mode": 2, "nodes": [
        {"name": "f", "type": "face", "config": {"keyMaps": {"intParam": {"unknown": 1}}}},
        {"name": "v", "type": "video_matting", "config": {"keyMaps": {"intParam": {"x": "not even a number"}}}}]})",
                                         "pkg");
    ASSERT_TRUE(graph);
    EXPECT_TRUE(graph->getNode("f")->getIntParams().empty());
    EXPECT_TRUE(graph->getNode("v")->getIntParams().empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(GraphParser, PrivateSubGraphNamedAfterTheGraph) {
    ZaskGraphParser parser(false);
    SharePtr<Graph> graph = parser.parse("effect_a", fixture("blits.json"), "pkg");
    ASSERT_TRUE(graph);
    EXPECT_TRUE(graph->getPublicSubGraphs().empty());
    SubGraph* sub = graph->getSubGraph("effect_a");
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(sub->isPublic());
    EXPECT_EQ(sub->getNodes().size(), 4u);
}

TEST_F(GraphParser, ProducerNodeReusesAnExistingName) {
    SharePtr<Graph> graph(new Graph("g"));
    SubGraph* sub = graph->createSubGraph({"s", true, {}});
    GraphNodeCreateInfo info;
    info.name = "input_3";
    info.type = FACE;
    GraphNode* face = graph->createNode(info, sub);
    EXPECT_EQ(createExtTextureProducerNode(graph.get(), sub, 3), face);

    GraphNode* negative = createExtTextureProducerNode(graph.get(), sub, -1);
    ASSERT_NE(negative, nullptr);
    EXPECT_EQ(negative->getName(), "input_-1");
    EXPECT_EQ(negative->getType(), EXT_TEXTURE_PRODUCER);
    EXPECT_EQ(negative->getSubGraph(), sub);
    EXPECT_TRUE(negative->getAlgorithmConfig().enabledOutputs.empty());
    const auto* input = dynamic_cast<const AlgorithmInputInfo*>(negative->getStructParam());
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->inputSource, 0);
    EXPECT_EQ(input->inputType, 0);
}

TEST(ZaskJsonUtil, ReadsOnlyMembersOfTheirKind) {
    std::unique_ptr<cJSON, void (*)(cJSON*)> doc(
        cJSON_Parse(R"({"b": true, "n": 2.7, "z": 0, "s": "x", "a": [1, 2], "o": {}, "big": 1e12})"), cJSON_Delete);
    bool flag = false;
    EXPECT_TRUE(ZaskJsonUtil::getBoolObject(doc.get(), "b", flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(ZaskJsonUtil::getBoolObject(doc.get(), "z", flag));
    EXPECT_FALSE(flag);
    flag = true;
    EXPECT_FALSE(ZaskJsonUtil::getBoolObject(doc.get(), "s", flag));
    EXPECT_TRUE(flag);
    int32_t value = -1;
    EXPECT_TRUE(ZaskJsonUtil::getIntObject(doc.get(), "n", value));
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(ZaskJsonUtil::getIntObject(doc.get(), "big", value));
    EXPECT_EQ(value, INT32_MAX);
    EXPECT_FALSE(ZaskJsonUtil::getIntObject(doc.get(), "s", value));
    EXPECT_FALSE(ZaskJsonUtil::getIntObject(nullptr, "n", value));
    EXPECT_FALSE(ZaskJsonUtil::getIntObject(doc.get(), nullptr, value));
    std::string text;
    EXPECT_FALSE(ZaskJsonUtil::getStringObject(doc.get(), "n", text));
    EXPECT_TRUE(ZaskJsonUtil::getStringObject(doc.get(), "s", text));
    EXPECT_EQ(text, "x");
    EXPECT_NE(ZaskJsonUtil::getJsonArray(doc.get(), "a"), nullptr);
    EXPECT_EQ(ZaskJsonUtil::getJsonArray(doc.get(), "o"), nullptr);
    EXPECT_NE(ZaskJsonUtil::getJsonObject(doc.get(), "o"), nullptr);
    EXPECT_EQ(ZaskJsonUtil::getJsonObject(doc.get(), "a"), nullptr);
    std::vector<int> seen;
    ZaskJsonUtil::bypassJsonArray(ZaskJsonUtil::getJsonArray(doc.get(), "a"),
                                  [&](const cJSON* item, int index) { seen.push_back(item->valueint * 10 + index); });
    EXPECT_EQ(seen, (std::vector<int>{10, 21}));
}

}  // namespace
}  // namespace Zask
