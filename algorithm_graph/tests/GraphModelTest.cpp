#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/MergedGraph.h"
#include "algorithm_graph/Source/ZaskAlgorithmTextureBlitter.h"

namespace Zask {
namespace {

using LustrinEngine::SharePtr;
using PixelReadParams = ZaskAlgorithmTextureBlitter::PixelReadParams;

GraphNodeCreateInfo nodeInfo(const std::string& name, AlgorithmType type = FACE) {
    GraphNodeCreateInfo info;
    info.name = name;
    info.type = type;
    return info;
}

// Graph "g" with nodes a, b, c and the link a:0 -> b:0.
class GraphModel : public ::testing::Test {
public:
    void SetUp() override {
        graph = SharePtr<Graph>(new Graph("g"));
        a = graph->createNode(nodeInfo("a"));
        b = graph->createNode(nodeInfo("b"));
        c = graph->createNode(nodeInfo("c"));
        ASSERT_TRUE(graph->linkNode(a, b));
    }

    // Every link is listed at both ends.
    void expectLinksConsistent() {
        for (const auto& entry : graph->getNodes()) {
            GraphNode* node = entry.second.get();
            for (const auto& out : node->getOutputNodes()) {
                for (const auto& dest : out.second) {
                    auto in = dest.second->getInputNodes().find(dest.first);
                    ASSERT_NE(in, dest.second->getInputNodes().end());
                    EXPECT_EQ(in->second, std::make_pair(out.first, node));
                }
            }
            for (const auto& in : node->getInputNodes()) {
                const auto& outs = in.second.second->getOutputNodes().at(in.second.first);
                EXPECT_NE(std::find(outs.begin(), outs.end(), std::make_pair(in.first, node)), outs.end());
            }
        }
    }

    SharePtr<Graph> graph;
    GraphNode* a = nullptr;
    GraphNode* b = nullptr;
    GraphNode* c = nullptr;
};

TEST_F(GraphModel, LinkEdits) {
    struct Row {
        const char* what;
        std::function<bool(GraphModel&)> act;
        bool expected;
    };
    const Row rows[] = {
        {"occupied input slot, other source", [](GraphModel& f) { return f.graph->linkNode(f.c, f.b); }, false},
        {"occupied input slot, same source and slot", [](GraphModel& f) { return f.graph->linkNode(f.a, f.b); },
         false},
        {"duplicate output entry", [](GraphModel& f) { return f.a->addOutput(0, f.b, 0); }, false},
        {"second input slot", [](GraphModel& f) { return f.graph->linkNode(f.c, 0, f.b, 1); }, true},
        {"one output feeds many", [](GraphModel& f) { return f.graph->linkNode(f.a, 0, f.c, 0); }, true},
        {"unlink a missing link", [](GraphModel& f) { return f.graph->unlinkNode(f.a, 1, f.b, 0); }, false},
        {"unlink the other direction", [](GraphModel& f) { return f.graph->unlinkNode(f.b, 0, f.a, 0); },
         false},
        {"unlink the link", [](GraphModel& f) { return f.graph->unlinkNode(f.a, 0, f.b, 0); }, true},
        {"link closing a cycle", [](GraphModel& f) { return f.graph->linkNode(f.b, 0, f.a, 0); }, false},
        {"link closing a longer cycle",
         [](GraphModel& f) { return f.graph->linkNode(f.b, f.c) && f.graph->linkNode(f.c, 0, f.a, 0); }, false},
        {"link to itself", [](GraphModel& f) { return f.graph->linkNode(f.c, 0, f.c, 1); }, false},
        {"null node", [](GraphModel& f) { return f.graph->linkNode(nullptr, f.c); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetUp();
        const auto inputsBefore = b->getInputNodes();
        const bool result = row.act(*this);
        EXPECT_EQ(result, row.expected);
        expectLinksConsistent();
        if (!row.expected && std::string(row.what).find("occupied") == 0) {
            EXPECT_EQ(b->getInputNodes(), inputsBefore);
            EXPECT_TRUE(c->getOutputNodes().empty());
        }
    }
}

TEST_F(GraphModel, LinkAcrossGraphsIsRefused) {
    SharePtr<Graph> other(new Graph("other"));
    GraphNode* x = other->createNode(nodeInfo("x"));
    EXPECT_FALSE(graph->linkNode(c, x));
    EXPECT_TRUE(x->getInputNodes().empty());
}

TEST_F(GraphModel, SettersAnswerWhetherTheyChangedSomething) {
    EXPECT_TRUE(a->setIntParam("k", 3));
    EXPECT_FALSE(a->setIntParam("k", 3));
    EXPECT_TRUE(a->setIntParam("k", 4));
    EXPECT_TRUE(a->setFloatParam("f", 0.5f));
    EXPECT_FALSE(a->setFloatParam("f", 0.5f));
    EXPECT_TRUE(a->setStringParam("s", "x"));
    EXPECT_FALSE(a->setStringParam("s", "x"));
    EXPECT_TRUE(a->setStringParam("s", ""));
    EXPECT_FALSE(a->enable(true));
    EXPECT_TRUE(a->enable(false));
    EXPECT_TRUE(graph->setNodeIntParam("b", "k", 1));
    EXPECT_FALSE(graph->setNodeIntParam("b", "k", 1));
    EXPECT_FALSE(graph->setNodeIntParam("missing", "k", 1));
    EXPECT_TRUE(graph->enableNode("b", false));
    EXPECT_FALSE(graph->enableNode("b", false));

    SharePtr<Graph> other(new Graph("other"));
    GraphNode* x = other->createNode(nodeInfo("x"));
    EXPECT_FALSE(graph->setNodeFloatParam(x, "f", 1.0f));
    EXPECT_TRUE(x->getFloatParams().empty());
}

TEST_F(GraphModel, StructParamKeepsItsIdentity) {
    PixelReadParams first;
    first.dstWidth = 320;
    EXPECT_TRUE(graph->setNodeStructParam(a, first));
    const BaseStructParam* stored = a->getStructParam();
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, &first);  // a clone, not the caller's object

    PixelReadParams second;
    second.dstWidth = 640;
    second.sizeMode = 1;
    EXPECT_TRUE(a->setStructParam(second));
    EXPECT_EQ(a->getStructParam(), stored);
    const auto* now = dynamic_cast<const PixelReadParams*>(stored);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->dstWidth, 640u);
    EXPECT_EQ(now->sizeMode, 1u);

    // Copying the configuration shares the parameter object.
    ZaskAlgorithmConfig copy = a->getAlgorithmConfig();
    EXPECT_EQ(copy.structParam.get(), stored);
}

TEST_F(GraphModel, RemoveNodeClearsBothEnds) {
    ASSERT_TRUE(graph->linkNode(b, 0, c, 0));
    SubGraph* sub = graph->createSubGraph({"s", true, {"b"}});
    ASSERT_EQ(b->getSubGraph(), sub);

    graph->removeNode("missing");
    EXPECT_EQ(graph->getNodes().size(), 3u);

    graph->removeNode("b");
    EXPECT_EQ(graph->getNode("b"), nullptr);
    EXPECT_TRUE(a->getOutputNodes().empty());
    EXPECT_TRUE(c->getInputNodes().empty());
    EXPECT_TRUE(sub->getNodes().empty());
    expectLinksConsistent();
}

TEST_F(GraphModel, SubGraphs) {
    SubGraph* first = graph->createSubGraph({"one", false, {"a", "b", "missing"}});
    SubGraph* second = graph->createSubGraph({"two", false, {"b", "c"}});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(a->getSubGraph(), first);
    EXPECT_EQ(b->getSubGraph(), first);  // the first sub-graph wins
    EXPECT_EQ(c->getSubGraph(), second);
    EXPECT_EQ(second->getNodes().size(), 1u);

    EXPECT_EQ(graph->createSubGraph({"one", false, {}}), nullptr);
    SubGraph* pub = graph->createSubGraph({"one", true, {}});
    ASSERT_NE(pub, nullptr);
    EXPECT_EQ(graph->getSubGraph("one"), pub);
    EXPECT_EQ(graph->getPrivateSubGraphs().at("one").get(), first);

    // A member added again changes nothing; a node of another graph is refused.
    first->addNode(a);
    EXPECT_EQ(first->getNodes().size(), 2u);
    SharePtr<Graph> other(new Graph("other"));
    GraphNode* x = other->createNode(nodeInfo("x"));
    first->addNode(x);
    EXPECT_EQ(x->getSubGraph(), nullptr);
    first->removeNode(c);  // not a member
    EXPECT_EQ(c->getSubGraph(), second);

    EXPECT_EQ(graph->createNode(nodeInfo("d"), nullptr), nullptr);
    EXPECT_EQ(graph->getNode("d"), nullptr);
    EXPECT_EQ(graph->createNode(nodeInfo("a"), second), nullptr);
    EXPECT_EQ(a->getSubGraph(), first);
}

TEST(GraphModelCreate, CreateGraphSkipsLinksToMissingNodes) {
    GraphCreateInfo info;
    info.name = "made";
    info.nodes = {nodeInfo("in", EXT_TEXTURE_PRODUCER), nodeInfo("blit", TEXTURE_BLIT), nodeInfo("face"),
                  nodeInfo("face")};
    info.subGraphs = {{"pub", true, {"in", "blit"}}, {"priv", false, {"blit", "face"}}};
    info.links = {{"in", 0, "blit", 0}, {"blit", 0, "ghost", 0}, {"blit", 0, "face", 0}, {"face", 0, "in", 1}};
    SharePtr<Graph> graph = Graph::createGraph(info);
    ASSERT_TRUE(graph);
    EXPECT_EQ(graph->getName(), "made");
    EXPECT_EQ(graph->getNodes().size(), 3u);
    GraphNode* in = graph->getNode("in");
    GraphNode* blit = graph->getNode("blit");
    GraphNode* face = graph->getNode("face");
    EXPECT_EQ(blit->getInputNodes().at(0), std::make_pair(0, in));
    EXPECT_EQ(face->getInputNodes().at(0), std::make_pair(0, blit));
    EXPECT_TRUE(in->getInputNodes().empty());  // the cycle-closing link was refused
    EXPECT_EQ(blit->getSubGraph(), graph->getSubGraph("pub"));
    EXPECT_EQ(face->getSubGraph(), graph->getSubGraph("priv"));
}

TEST(GraphModelCreate, SubGraphWithoutGraphStaysEmpty) {
    SharePtr<Graph> graph(new Graph("g"));
    GraphNode* node = graph->createNode(nodeInfo("a"));
    SharePtr<SubGraph> orphan(new SubGraph("s", true, nullptr));
    orphan->addNode(node);
    EXPECT_TRUE(orphan->getNodes().empty());
    EXPECT_EQ(node->getSubGraph(), nullptr);
}

TEST(GraphModelCreate, RemovingAndDestroyingDetachFromMergedNodes) {
    SharePtr<Graph> graph(new Graph("g"));
    GraphNode* a = graph->createNode(nodeInfo("a"));
    GraphNode* b = graph->createNode(nodeInfo("b"));
    SharePtr<MergedGraph> merged(new MergedGraph);
    MergedGraphNode* m = merged->createNode(*a);
    m->attachGraphNode(a);
    m->attachGraphNode(b);
    m->attachGraphNode(b);  // twice: refused
    ASSERT_EQ(m->getGraphNodes().size(), 2u);
    EXPECT_EQ(a->getMergedNode(), m);

    graph->removeNode("a");
    ASSERT_EQ(m->getGraphNodes().size(), 1u);
    EXPECT_EQ(m->getGraphNodes()[0], b);
    graph = nullptr;
    EXPECT_TRUE(m->getGraphNodes().empty());
}

}  // namespace
}  // namespace Zask
