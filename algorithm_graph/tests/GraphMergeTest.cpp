#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "algorithm_graph/Base/AlgorithmInput.h"
#include "algorithm_graph/Base/DynamicMerge.h"
#include "algorithm_graph/Base/GraphMerger.h"
#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Source/ZaskAlgorithmTextureBlitter.h"
#include "foundation/tests/EngineLogCapture.h"

namespace Zask {
namespace {

using LustrinEngine::SharePtr;
using PixelReadParams = ZaskAlgorithmTextureBlitter::PixelReadParams;

struct NodeWant {
    NodeWant(std::string name, AlgorithmType type = FACE, std::shared_ptr<BaseStructParam> param = nullptr,
             std::string subGraph = "pub", bool isPublic = true, int32_t sharedMode = 1, bool enable = true,
             std::unordered_map<std::string, int64_t> ints = {})
        : name(std::move(name)), type(type), param(std::move(param)), subGraph(std::move(subGraph)),
          isPublic(isPublic), sharedMode(sharedMode), enable(enable), ints(std::move(ints)) {}

    std::string name;
    AlgorithmType type;
    std::shared_ptr<BaseStructParam> param;
    std::string subGraph;
    bool isPublic;
    int32_t sharedMode;
    bool enable;
    std::unordered_map<std::string, int64_t> ints;
};

SharePtr<Graph> makeGraph(const std::string& name, const std::vector<NodeWant>& nodes,
                          const std::vector<Link>& links = {}) {
    SharePtr<Graph> graph(new Graph(name));
    for (const NodeWant& want : nodes) {
        const auto& kind = want.isPublic ? graph->getPublicSubGraphs() : graph->getPrivateSubGraphs();
        auto found = kind.find(want.subGraph);
        SubGraph* sub = found != kind.end() ? found->second.get()
                                            : graph->createSubGraph({want.subGraph, want.isPublic, {}});
        GraphNodeCreateInfo info;
        info.name = want.name;
        info.type = want.type;
        info.sharedMode = want.sharedMode;
        info.enable = want.enable;
        info.structParam = want.param;
        info.intParams = want.ints;
        EXPECT_NE(graph->createNode(info, sub), nullptr);
    }
    for (const Link& link : links) {
        EXPECT_TRUE(graph->linkNode(graph->getNode(link.fromNode), link.fromIndex, graph->getNode(link.toNode),
                                    link.toIndex));
    }
    return graph;
}

std::shared_ptr<BaseStructParam> source(int32_t inputSource) {
    auto info = std::make_shared<AlgorithmInputInfo>();
    info->inputSource = inputSource;
    return info;
}

std::shared_ptr<BaseStructParam> blit(uint32_t width, uint32_t height, uint32_t sizeMode, uint32_t flip = 0) {
    auto params = std::make_shared<PixelReadParams>();
    params->dstWidth = width;
    params->dstHeight = height;
    params->sizeMode = sizeMode;
    params->flipMode = flip;
    return params;
}

// One line per merged node: its graph nodes in attach order, enable state
// and, for blits, the merged read size.
std::set<std::string> mergedFacts(const MergedGraph& merged) {
    std::set<std::string> out;
    for (const auto& node : merged.getNodes()) {
        std::string line;
        for (GraphNode* graphNode : node->getGraphNodes()) {
            line += (line.empty() ? "" : "+") + graphNode->getGraph()->getName() + "/" + graphNode->getName();
        }
        if (!node->isEnable()) line += " off";
        if (const auto* read = dynamic_cast<const PixelReadParams*>(node->getStructParam())) {
            const std::string mode = read->sizeMode == 0   ? " min"
                                     : read->sizeMode == 1 ? " exact"
                                                           : " mode" + std::to_string(read->sizeMode);
            line += " " + std::to_string(read->dstWidth) + "x" + std::to_string(read->dstHeight) + mode;
        }
        out.insert(line);
    }
    return out;
}

bool equalIgnoringNames(void*, AlgorithmType, GraphNode*, GraphNode*) { return true; }

struct MergeRow {
    const char* what;
    std::vector<SharePtr<Graph>> graphs;
    std::set<std::string> expected;
    DynamicMerge::NodeEqualFunc equal = nullptr;
};

TEST(GraphMerge, WhichNodesShare) {
    const Link feed{"in", 0, "blit", 0};
    const MergeRow rows[] = {
        {"equal names in public sub-graphs of one name",
         {makeGraph("g1", {{"face_0"}}), makeGraph("g2", {{"face_0"}})},
         {"g1/face_0+g2/face_0"}},
        {"graph-list order decides the attach order",
         {makeGraph("g2", {{"face_0"}}), makeGraph("g1", {{"face_0"}})},
         {"g2/face_0+g1/face_0"}},
        {"different names", {makeGraph("g1", {{"face_0"}}), makeGraph("g2", {{"face_1"}})},
         {"g1/face_0", "g2/face_1"}},
        {"different names, equality ignoring names",
         {makeGraph("g1", {{"face_0"}}), makeGraph("g2", {{"face_1"}})},
         {"g1/face_0+g2/face_1"},
         &equalIgnoringNames},
        {"two nodes of one graph never share, even in other sub-graphs",
         {makeGraph("g1", {{"a"}, {"b", FACE, nullptr, "other"}})},
         {"g1/a", "g1/b"},
         &equalIgnoringNames},
        {"private sub-graph",
         {makeGraph("g1", {{"face_0"}}), makeGraph("g2", {{"face_0", FACE, nullptr, "pub", false}})},
         {"g1/face_0", "g2/face_0"}},
        {"public sub-graphs of other names",
         {makeGraph("g1", {{"face_0"}}), makeGraph("g2", {{"face_0", FACE, nullptr, "other"}})},
         {"g1/face_0", "g2/face_0"}},
        {"shared mode 0", {makeGraph("g1", {{"face_0"}}), makeGraph("g2", {{"face_0", FACE, nullptr, "pub", true, 0}})},
         {"g1/face_0", "g2/face_0"}},
        {"shared mode 2 shares other types",
         {makeGraph("g1", {{"face_0", FACE, nullptr, "pub", true, 2}}), makeGraph("g2", {{"face_0"}})},
         {"g1/face_0+g2/face_0"}},
        {"types differ", {makeGraph("g1", {{"x", FACE}}), makeGraph("g2", {{"x", HAND}})}, {"g1/x", "g2/x"}},
        {"producers of one input source", 
         {makeGraph("g1", {{"in", EXT_TEXTURE_PRODUCER, source(0)}}),
          makeGraph("g2", {{"in", EXT_TEXTURE_PRODUCER, source(0)}})},
         {"g1/in+g2/in"}},
        {"producers of input sources 0 and 1, and their consumers",
         {makeGraph("g1", {{"in", EXT_TEXTURE_PRODUCER, source(0)}, {"face_0"}}, {{"in", 0, "face_0", 0}}),
          makeGraph("g2", {{"in", EXT_TEXTURE_PRODUCER, source(1)}, {"face_0"}}, {{"in", 0, "face_0", 0}})},
         {"g1/in", "g2/in", "g1/face_0", "g2/face_0"}},
        {"producers share only with shared mode 1",
         {makeGraph("g1", {{"in", EXT_TEXTURE_PRODUCER, source(0), "pub", true, 2}}),
          makeGraph("g2", {{"in", EXT_TEXTURE_PRODUCER, source(0)}})},
         {"g1/in", "g2/in"}},
        {"blits 320x240 and 640x480, both minimum",
         {makeGraph("g1", {{"blit", TEXTURE_BLIT, blit(320, 240, 0)}}),
          makeGraph("g2", {{"blit", TEXTURE_BLIT, blit(640, 480, 0)}})},
         {"g1/blit+g2/blit 640x480 min"}},
        {"blits exact 640x480 and minimum 320x240",
         {makeGraph("g1", {{"blit", TEXTURE_BLIT, blit(640, 480, 1)}}),
          makeGraph("g2", {{"blit", TEXTURE_BLIT, blit(320, 240, 0)}})},
         {"g1/blit+g2/blit 640x480 exact"}},
        {"blits minimum 320x240 and exact 640x480",
         {makeGraph("g1", {{"blit", TEXTURE_BLIT, blit(320, 240, 0)}}),
          makeGraph("g2", {{"blit", TEXTURE_BLIT, blit(640, 480, 1)}})},
         {"g1/blit+g2/blit 640x480 exact"}},
        {"blits exact 320x240 and minimum 640x480: not shared",
         {makeGraph("g1", {{"blit", TEXTURE_BLIT, blit(320, 240, 1)}}),
          makeGraph("g2", {{"blit", TEXTURE_BLIT, blit(640, 480, 0)}})},
         {"g1/blit 320x240 exact", "g2/blit 640x480 min"}},
        {"blits minimum 640x480 and exact 320x240: not shared",
         {makeGraph("g1", {{"blit", TEXTURE_BLIT, blit(640, 480, 0)}}),
          makeGraph("g2", {{"blit", TEXTURE_BLIT, blit(320, 240, 1)}})},
         {"g1/blit 640x480 min", "g2/blit 320x240 exact"}},
        {"blits exact, equal areas",
         {makeGraph("g1", {{"blit", TEXTURE_BLIT, blit(320, 240, 1)}}),
          makeGraph("g2", {{"blit", TEXTURE_BLIT, blit(240, 320, 1)}})},
         {"g1/blit+g2/blit 320x240 exact"}},
        {"blits exact, other areas",
         {makeGraph("g1", {{"blit", TEXTURE_BLIT, blit(320, 240, 1)}}),
          makeGraph("g2", {{"blit", TEXTURE_BLIT, blit(320, 241, 1)}})},
         {"g1/blit 320x240 exact", "g2/blit 320x241 exact"}},
        {"blits of an unknown size mode",
         {makeGraph("g1", {{"blit", TEXTURE_BLIT, blit(320, 240, 2)}}),
          makeGraph("g2", {{"blit", TEXTURE_BLIT, blit(320, 240, 0)}})},
         {"g1/blit 320x240 mode2", "g2/blit 320x240 min"}},
        {"blits with other flips",
         {makeGraph("g1", {{"blit", TEXTURE_BLIT, blit(320, 240, 0, 1)}}),
          makeGraph("g2", {{"blit", TEXTURE_BLIT, blit(320, 240, 0, 0)}})},
         {"g1/blit 320x240 min", "g2/blit 320x240 min"}},
        {"blits whose areas overflow 32 bits",
         {makeGraph("g1", {{"blit", TEXTURE_BLIT, blit(70000, 70000, 1)}}),
          makeGraph("g2", {{"blit", TEXTURE_BLIT, blit(4, 4, 0)}})},
         {"g1/blit+g2/blit 70000x70000 exact"}},
        {"blit and producer chains share",
         {makeGraph("g1", {{"in", EXT_TEXTURE_PRODUCER, source(0)}, {"blit", TEXTURE_BLIT, blit(320, 240, 0)}},
                    {feed}),
          makeGraph("g2", {{"in", EXT_TEXTURE_PRODUCER, source(0)}, {"blit", TEXTURE_BLIT, blit(640, 480, 0)}},
                    {feed})},
         {"g1/in+g2/in", "g1/blit+g2/blit 640x480 min"}},
    };
    for (const MergeRow& row : rows) {
        SCOPED_TRACE(row.what);
        SharePtr<DynamicMerge> policy(new DynamicMerge);
        policy->setNodeEqualFunc(row.equal);
        SharePtr<MergedGraph> merged(new MergedGraph);
        GraphMerger merger;
        merger.addPolicy("Policy1", policy);
        merger.merge(merged.get(), row.graphs);
        EXPECT_EQ(mergedFacts(*merged), row.expected);
        for (const auto& graph : row.graphs) {
            for (const auto& node : graph->getNodes()) {
                MergedGraphNode* m = node.second->getMergedNode();
                ASSERT_NE(m, nullptr);
                ASSERT_NE(m->getSubGraph(), nullptr);
                EXPECT_EQ(m->getSubGraph()->isPublic(), node.second->getSubGraph()->isPublic());
                // Links follow into the merged graph.
                for (const auto& input : node.second->getInputNodes()) {
                    auto mergedInput = m->getInputNodes().find(input.first);
                    ASSERT_NE(mergedInput, m->getInputNodes().end());
                    EXPECT_EQ(mergedInput->second.second, input.second.second->getMergedNode());
                }
            }
        }
    }
}

TEST(GraphMerge, SubGraphsOfTheMergedGraph) {
    std::vector<SharePtr<Graph>> graphs = {
        makeGraph("g1", {{"a"}, {"p", HAND, nullptr, "mine", false}}),
        makeGraph("g2", {{"a"}, {"p", HAND, nullptr, "mine", false}}),
    };
    SharePtr<MergedGraph> merged(new MergedGraph);
    SharePtr<DynamicMerge> policy(new DynamicMerge);
    policy->merge(merged.get(), {graphs[0].get(), graphs[1].get()});
    EXPECT_EQ(merged->getPublicGraphs().size(), 1u);
    ASSERT_NE(merged->getPublicSubGraph("pub"), nullptr);
    EXPECT_EQ(merged->getPublicSubGraph("pub")->getNodes().size(), 1u);
    ASSERT_NE(merged->getPrivateSubGraph("g1", "mine"), nullptr);
    ASSERT_NE(merged->getPrivateSubGraph("g2", "mine"), nullptr);
    EXPECT_NE(merged->getPrivateSubGraph("g1", "mine"), merged->getPrivateSubGraph("g2", "mine"));
    EXPECT_EQ(merged->getPrivateSubGraph("g3", "mine"), nullptr);
    EXPECT_EQ(merged->getPrivateSubGraphs().count("g3"), 1u);  // the lookup leaves an empty entry

    // A removed graph leaves merged nodes without graph nodes; the next merge drops them.
    graphs[1]->detach();
    graphs.pop_back();
    EXPECT_EQ(merged->getNodes().size(), 3u);
    policy->merge(merged.get(), {graphs[0].get()});
    EXPECT_EQ(merged->getNodes().size(), 2u);
    EXPECT_EQ(merged->getPrivateSubGraph("g2", "mine"), nullptr);
}

TEST(GraphMerge, CleanUnusedDropsNodesWithoutGraphNodes) {
    SharePtr<Graph> graph = makeGraph("g1", {{"a"}, {"b"}});
    SharePtr<MergedGraph> merged(new MergedGraph);
    SharePtr<DynamicMerge> policy(new DynamicMerge);
    policy->merge(merged.get(), {graph.get()});
    graph->removeNode("b");
    ASSERT_EQ(merged->getNodes().size(), 2u);

    calv_testing::EngineLogCapture log;
    MergedGraphNode* stray = merged->createNode(*graph->getNode("a"));  // no sub-graph, no graph nodes
    ASSERT_NE(stray, nullptr);
    merged->cleanUnused();
    ASSERT_EQ(merged->getNodes().size(), 1u);
    EXPECT_EQ(merged->getNodes()[0]->getGraphNodes()[0], graph->getNode("a"));
    EXPECT_EQ(log.count("LEAssert failed:node->getSubGraph()"), 1);
}

TEST(GraphMerge, CleanUnusedDropsTheLinksOfDroppedNodes) {
    struct Case {
        const char* removed;
        const char* kept;
    } cases[] = {{"a", "b"}, {"b", "a"}};  // the source goes, then the reader
    for (const Case& c : cases) {
        SharePtr<Graph> graph = makeGraph("g1", {{"a", FACE}, {"b", HAND}}, {{"a", 0, "b", 0}});
        SharePtr<MergedGraph> merged(new MergedGraph);
        SharePtr<DynamicMerge> policy(new DynamicMerge);
        policy->merge(merged.get(), {graph.get()});
        ASSERT_EQ(merged->getNodes().size(), 2u);
        graph->removeNode(c.removed);
        merged->cleanUnused();
        ASSERT_EQ(merged->getNodes().size(), 1u) << c.removed;
        const MergedGraphNode* kept = merged->getNodes()[0].get();
        EXPECT_EQ(kept->getGraphNodes()[0], graph->getNode(c.kept));
        EXPECT_TRUE(kept->getInputNodes().empty()) << c.removed;
        EXPECT_TRUE(kept->getOutputNodes().empty()) << c.removed;
    }
}

TEST(GraphMerge, DisabledGraphNodes) {
    SharePtr<Graph> g1 = makeGraph("g1", {{"face_0", FACE, nullptr, "pub", true, 1, false, {{"k", 1}}}});
    SharePtr<Graph> g2 = makeGraph("g2", {{"face_0", FACE, nullptr, "pub", true, 1, false, {{"k", 2}}}});
    SharePtr<MergedGraph> merged(new MergedGraph);
    SharePtr<DynamicMerge> policy(new DynamicMerge);
    policy->merge(merged.get(), {g1.get(), g2.get()});
    ASSERT_EQ(merged->getNodes().size(), 1u);
    MergedGraphNode* node = merged->getNodes()[0].get();
    EXPECT_FALSE(node->isEnable());
    EXPECT_TRUE(node->getCollectedIntParams().empty());
    EXPECT_TRUE(node->isParamsMerged());

    g2->enableNode("face_0", true);
    policy->merge(merged.get(), {g1.get(), g2.get()});
    ASSERT_EQ(merged->getNodes().size(), 1u);
    node = merged->getNodes()[0].get();
    EXPECT_TRUE(node->isEnable());
    EXPECT_EQ(node->getCollectedIntParams().at("k"), (std::vector<int64_t>{2}));
    EXPECT_FALSE(node->isParamsMerged());
}

// An algorithm that records what it was asked to merge.
class RecordingAlgorithm : public ZaskAlgorithm {
public:
    explicit RecordingAlgorithm(AlgorithmType type, bool* destroyedFlag = nullptr) : m_flag(destroyedFlag) {
        m_type = type;
    }
    ~RecordingAlgorithm() override {
        if (m_flag) *m_flag = true;
    }
    void markDestroyed() { m_destroyed = true; }
    void mergeIntParam(const std::string& key, const std::vector<int64_t>& values, int64_t& out) const override {
        calls.push_back("int " + key + " x" + std::to_string(values.size()));
        ZaskAlgorithm::mergeIntParam(key, values, out);
    }
    mutable std::vector<std::string> calls;

protected:
    uint32_t _doInit() override { return ZASK_STATUS_SUCCESS; }
    uint32_t _doExecute(ZaskAlgorithmNodeContext&) override { return ZASK_STATUS_SUCCESS; }

private:
    bool* m_flag;
};

class FakeAlgorithmNode : public ZaskAlgorithmNode {
public:
    explicit FakeAlgorithmNode(ZaskAlgorithm* algorithm) { attachAlgorithm(SharePtr<ZaskAlgorithm>(algorithm)); }
};

TEST(GraphMerge, FirstEnabledGraphNodeWinsEachKey) {
    SharePtr<Graph> g1 = makeGraph("g1", {{"face_0", FACE, nullptr, "pub", true, 1, false, {{"a", 1}}}});
    SharePtr<Graph> g2 = makeGraph("g2", {{"face_0", FACE, nullptr, "pub", true, 1, true, {{"a", 2}, {"b", 5}}}});
    SharePtr<Graph> g3 = makeGraph("g3", {{"face_0", FACE, nullptr, "pub", true, 1, true, {{"a", 3}}}});
    g3->setNodeFloatParam("face_0", "f", 0.5f);
    g3->setNodeStringParam(g3->getNode("face_0"), "s", "three");
    SharePtr<MergedGraph> merged(new MergedGraph);
    SharePtr<DynamicMerge> policy(new DynamicMerge);
    policy->merge(merged.get(), {g1.get(), g2.get(), g3.get()});
    ASSERT_EQ(merged->getNodes().size(), 1u);
    MergedGraphNode* node = merged->getNodes()[0].get();
    EXPECT_EQ(node->getCollectedIntParams().at("a"), (std::vector<int64_t>{2, 3}));
    EXPECT_EQ(node->getCollectedIntParams().at("b"), (std::vector<int64_t>{5}));

    {
        calv_testing::EngineLogCapture log;
        node->mergeParams();  // no algorithm yet
        EXPECT_EQ(log.count("LEAssert_Return failed:m_algorithm"), 1);
        EXPECT_FALSE(node->isParamsMerged());
    }

    SharePtr<RecordingAlgorithm> algorithm(new RecordingAlgorithm(FACE));
    node->setAlgorithm(algorithm);
    node->mergeParams();
    EXPECT_TRUE(node->isParamsMerged());
    EXPECT_EQ(node->getAlgorithmConfig().intParams.at("a"), 2);
    EXPECT_EQ(node->getAlgorithmConfig().intParams.at("b"), 5);
    EXPECT_EQ(node->getAlgorithmConfig().floatParams.at("f"), 0.5f);
    EXPECT_EQ(node->getAlgorithmConfig().stringParams.at("s"), "three");
    EXPECT_EQ(std::set<std::string>(algorithm->calls.begin(), algorithm->calls.end()),
              (std::set<std::string>{"int a x2", "int b x1"}));
    EXPECT_TRUE(node->getCollectedIntParams().empty());

    algorithm->calls.clear();
    node->mergeParams();  // nothing waits
    EXPECT_TRUE(algorithm->calls.empty());
}

// A payload of some other type, to see which node's parameter the merged node takes.
struct Tag : TemplatedStructParam<Tag> {
    int value = 0;
};

std::shared_ptr<BaseStructParam> tag(int value) {
    auto t = std::make_shared<Tag>();
    t->value = value;
    return t;
}

int tagOf(const MergedGraphNode& node) {
    const auto* t = dynamic_cast<const Tag*>(node.getStructParam());
    return t ? t->value : -1;
}

TEST(GraphMerge, StructuredParameters) {
    const struct {
        const char* what;
        AlgorithmType type;
        std::vector<std::pair<int, bool>> nodes;  // tag (0: none) and enable, per graph
        int expected;
    } rows[] = {
        {"other types: last enabled node with one", FACE, {{1, true}, {2, true}, {0, true}, {3, false}}, 2},
        {"producers: first enabled node with one", RAW_IMAGE_PRODUCER, {{0, true}, {4, false}, {5, true}, {6, true}},
         5},
        {"array producers too", ARRAY_BUFFER_PRODUCER, {{7, true}, {8, true}}, 7},
        {"audio producers: the last, as another type", AUDIO_PRODUCER, {{7, true}, {8, true}}, 8},
        {"nobody enabled", FACE, {{1, false}}, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<SharePtr<Graph>> graphs;
        std::vector<Graph*> plain;
        int index = 0;
        for (const auto& want : row.nodes) {
            NodeWant node{"n", row.type, want.first ? tag(want.first) : nullptr};
            node.enable = want.second;
            graphs.push_back(makeGraph("g" + std::to_string(index++), {node}));
            plain.push_back(graphs.back().get());
        }
        SharePtr<MergedGraph> merged(new MergedGraph);
        SharePtr<DynamicMerge> policy(new DynamicMerge);
        policy->merge(merged.get(), plain);
        ASSERT_EQ(merged->getNodes().size(), 1u);
        EXPECT_EQ(tagOf(*merged->getNodes()[0]), row.expected);
        // The merged node holds its own object.
        for (const auto& graph : graphs) {
            EXPECT_NE(merged->getNodes()[0]->getStructParam(), graph->getNode("n")->getStructParam());
        }
    }
}

std::vector<std::string> mergeCalls;

void recordMerge(void* userData, AlgorithmType type, const std::vector<GraphNode*>& nodes, MergedGraphNode*) {
    mergeCalls.push_back(std::string(static_cast<const char*>(userData)) + " " + std::to_string(type) + " x" +
                         std::to_string(nodes.size()));
}

TEST(GraphMerge, MergeFunctionReplacesTheParameterCollection) {
    SharePtr<Graph> g1 = makeGraph("g1", {{"n", FACE, tag(1), "pub", true, 1, true, {{"k", 1}}}});
    SharePtr<Graph> g2 = makeGraph("g2", {{"n", FACE, tag(2), "pub", true, 1, true, {{"k", 2}}}});
    SharePtr<MergedGraph> merged(new MergedGraph);
    SharePtr<DynamicMerge> policy(new DynamicMerge);
    static char user[] = "user";
    policy->setUserData(user);
    policy->setNodeMergeFunc(&recordMerge);
    mergeCalls.clear();
    policy->merge(merged.get(), {g1.get(), g2.get()});
    EXPECT_EQ(mergeCalls, (std::vector<std::string>{"user 4 x2"}));
    ASSERT_EQ(merged->getNodes().size(), 1u);
    EXPECT_TRUE(merged->getNodes()[0]->getCollectedIntParams().empty());
    EXPECT_EQ(tagOf(*merged->getNodes()[0]), -1);
}

TEST(GraphMerge, BlitWithoutReadParameters) {
    calv_testing::EngineLogCapture log;
    SharePtr<Graph> g1 = makeGraph("g1", {{"blit", TEXTURE_BLIT, blit(320, 240, 0)}});
    SharePtr<Graph> g2 = makeGraph("g2", {{"blit", TEXTURE_BLIT, nullptr}});
    SharePtr<MergedGraph> merged(new MergedGraph);
    SharePtr<DynamicMerge> policy(new DynamicMerge);
    policy->merge(merged.get(), {g1.get(), g2.get()});
    EXPECT_EQ(mergedFacts(*merged), (std::set<std::string>{"g1/blit 320x240 min", "g2/blit"}));
    EXPECT_GE(log.count("LEAssert_Return failed:false"), 1);
}

TEST(GraphMerge, AlgorithmsCarryOverToTheirGraphNodes) {
    SharePtr<Graph> g1 = makeGraph("g1", {{"face_0"}, {"hand_0", HAND}});
    SharePtr<Graph> g2 = makeGraph("g2", {{"face_0"}});
    SharePtr<MergedGraph> merged(new MergedGraph);
    SharePtr<DynamicMerge> policy(new DynamicMerge);
    policy->merge(merged.get(), {g1.get(), g2.get()});

    bool faceGone = false;
    bool handGone = false;
    bool wrongGone = false;
    MergedGraphNode* face = g1->getNode("face_0")->getMergedNode();
    MergedGraphNode* hand = g1->getNode("hand_0")->getMergedNode();
    SharePtr<RecordingAlgorithm> faceAlgorithm(new RecordingAlgorithm(FACE, &faceGone));
    SharePtr<ZaskAlgorithmNode> faceNode(new FakeAlgorithmNode(faceAlgorithm.get()));
    face->setAlgorithm(faceAlgorithm);
    face->setAlgorithmNode(faceNode);
    hand->setAlgorithm(SharePtr<ZaskAlgorithm>(new RecordingAlgorithm(HAND, &handGone)));
    faceAlgorithm = nullptr;

    // Nothing changed: every merged node gets its objects back.
    policy->merge(merged.get(), {g1.get(), g2.get()});
    face = g1->getNode("face_0")->getMergedNode();
    hand = g1->getNode("hand_0")->getMergedNode();
    ASSERT_TRUE(face->getAlgorithm());
    EXPECT_EQ(face->getAlgorithmNode(), faceNode);
    EXPECT_EQ(face->getAlgorithm(), faceNode->getAlgorithm());
    EXPECT_EQ(g2->getNode("face_0")->getMergedNode(), face);
    ASSERT_TRUE(hand->getAlgorithm());
    EXPECT_FALSE(faceGone);
    EXPECT_FALSE(handGone);

    // A destroyed algorithm is not carried over and dies with its last reference;
    // one of another type is not taken either.
    static_cast<RecordingAlgorithm*>(hand->getAlgorithm().get())->markDestroyed();
    face->setAlgorithm(SharePtr<ZaskAlgorithm>(new RecordingAlgorithm(SKELETON, &wrongGone)));
    policy->merge(merged.get(), {g1.get(), g2.get()});
    face = g1->getNode("face_0")->getMergedNode();
    hand = g1->getNode("hand_0")->getMergedNode();
    EXPECT_FALSE(hand->getAlgorithm());
    EXPECT_TRUE(handGone);
    EXPECT_FALSE(face->getAlgorithm());
    EXPECT_TRUE(wrongGone);
    EXPECT_EQ(face->getAlgorithmNode(), faceNode);  // its algorithm is still a face algorithm
}

TEST(GraphMerge, GraphsThatMergeIntoACycleDoNotHang) {
    SharePtr<Graph> g1 = makeGraph("g1", {{"a"}, {"b"}}, {{"a", 0, "b", 0}});
    SharePtr<Graph> g2 = makeGraph("g2", {{"a"}, {"b"}}, {{"b", 0, "a", 0}});
    SharePtr<Graph> g3 = makeGraph("g3", {{"a"}, {"b"}}, {{"a", 0, "b", 1}});
    SharePtr<MergedGraph> merged(new MergedGraph);
    SharePtr<DynamicMerge> policy(new DynamicMerge);
    for (int round = 0; round < 2; ++round) {
        policy->merge(merged.get(), {g1.get(), g2.get(), g3.get()});
        ASSERT_EQ(merged->getNodes().size(), 2u);
        MergedGraphNode* a = g1->getNode("a")->getMergedNode();
        MergedGraphNode* b = g1->getNode("b")->getMergedNode();
        EXPECT_EQ(b->getInputNodes().at(0).second, a);
        EXPECT_EQ(a->getInputNodes().at(0).second, b);
        EXPECT_EQ(g3->getNode("b")->getMergedNode(), b);
    }
}

TEST(GraphMerge, InputSourceFromParameter) {
    const struct {
        AlgorithmType type;
        std::shared_ptr<BaseStructParam> param;
        int32_t expected;
    } rows[] = {
        {RAW_IMAGE_PRODUCER, source(1), 1}, {EXT_TEXTURE_PRODUCER, source(0), 0}, {EXT_TEXTURE_PRODUCER, nullptr, -1},
        {ARRAY_BUFFER_PRODUCER, source(1), -1}, {FACE, source(1), -1}, {EXT_TEXTURE_PRODUCER, tag(1), -1},
    };
    for (const auto& row : rows) EXPECT_EQ(getInputSourceFromParam(row.type, row.param.get()), row.expected);
}

TEST(GraphMerge, MergedNodeEdits) {
    SharePtr<Graph> graph = makeGraph("g", {{"a"}, {"b"}});
    SharePtr<MergedGraph> merged(new MergedGraph);
    SharePtr<MergedGraph> other(new MergedGraph);
    MergedGraphNode* a = merged->createNode(*graph->getNode("a"));
    MergedGraphNode* b = merged->createNode(*graph->getNode("b"));
    MergedGraphNode* x = other->createNode(*graph->getNode("a"));
    calv_testing::EngineLogCapture log;
    EXPECT_FALSE(b->addInput(0, x, 0));
    EXPECT_EQ(log.count("LEAssert_Return failed:node->getGraph() == getGraph()"), 1);
    EXPECT_TRUE(b->addInput(0, a, 0));
    EXPECT_FALSE(b->addInput(0, a, 0));
    EXPECT_TRUE(b->addInput(1, a, 0));
    EXPECT_EQ(a->getOutputNodes().at(0).size(), 2u);

    b->detachGraphNode(graph->getNode("a"));  // never attached
    EXPECT_EQ(log.count("LEAssert_Return failed:false"), 1);

    MergedSubGraph* sub = merged->createPublicSubGraph("s");
    EXPECT_EQ(merged->createPublicSubGraph("s"), sub);
    sub->addNode(a);
    EXPECT_EQ(a->getSubGraph(), sub);
    merged->createPublicSubGraph("t")->addNode(a);  // already in a sub-graph
    EXPECT_EQ(a->getSubGraph(), sub);
    SharePtr<MergedGraphNode> keep(a);
    merged->cleanAll();  // the sub-graph goes first and lets its members go
    EXPECT_EQ(a->getSubGraph(), nullptr);
}

}  // namespace
}  // namespace Zask
