// The render graph's order, the lending pool and the manager that drives a
// graph with reuse.

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/MusicVideo/Utils/ReuseableRenderingGraphManager.h"

namespace {

using VQE::Graph;

TEST(MVGraph, SortsEdgesAndEmptiesOnACycle) {
    Graph<int> g;
    g.addEdge(1, 2);
    g.addEdge(2, 3);
    EXPECT_EQ(g.nodeCount(), 3u);
    EXPECT_EQ(g.topologicalSort(), (std::vector<int>{1, 2, 3}));
    g.addEdge(3, 1);
    EXPECT_TRUE(g.topologicalSort().empty());
    Graph<int> self;
    self.addEdge(4, 4);
    EXPECT_EQ(self.nodeCount(), 1u);
    EXPECT_TRUE(self.topologicalSort().empty());
}

TEST(MVGraph, DiamondKeepsEveryEdgeSatisfied) {
    Graph<int> g;
    g.addEdge(1, 2);
    g.addEdge(1, 3);
    g.addEdge(2, 4);
    g.addEdge(3, 4);
    g.addEdge(2, 3);
    const std::vector<int> order = g.topologicalSort();
    ASSERT_EQ(order.size(), 4u);
    const auto pos = [&](int n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
    for (const auto& e : std::vector<std::pair<int, int>>{{1, 2}, {1, 3}, {2, 4}, {3, 4}, {2, 3}})
        EXPECT_LT(pos(e.first), pos(e.second)) << e.first << "->" << e.second;
}

TEST(MVGraph, CachedOrderUntilTheNextEdge) {
    Graph<int> g;
    g.addEdge(1, 2);
    const std::vector<int>* first = &g.topologicalSort();
    EXPECT_FALSE(g.changed());
    EXPECT_EQ(&g.topologicalSort(), first);
    std::vector<int> copy;
    g.topologicalSort(copy);
    EXPECT_EQ(copy, (std::vector<int>{1, 2}));
    g.addEdge(0, 1);
    EXPECT_TRUE(g.changed());
    std::vector<int> fresh;
    g.topologicalSort(fresh);  // the non-caching form leaves the flag
    EXPECT_TRUE(g.changed());
    EXPECT_EQ(fresh, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(g.topologicalSort(), fresh);
    g.clear();
    EXPECT_EQ(g.nodeCount(), 0u);
    EXPECT_TRUE(g.topologicalSort().empty());
}

void* sortLongChain(void* arg) {
    auto* sorted = static_cast<size_t*>(arg);
    Graph<int> g;
    for (int i = 0; i < 20000; ++i) g.addEdge(i, i + 1);
    *sorted = g.topologicalSort().size();
    return nullptr;
}

TEST(MVGraph, LongChainSortsOnASmallStack) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    size_t sorted = 0;
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, &sortLongChain, &sorted), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(sorted, 20001u);
}

// ---- the pool and the manager, over counted fake resources --------------------------------

struct Format {
    int width = 0;
    int height = 0;
};
using Resource = std::shared_ptr<std::string>;
using Node = std::shared_ptr<std::string>;
using Manager = VQE::ReuseableRenderingGraphManager<Resource, Node, Format>;

TEST(MVResourcesPool, LendsReusesAndDrops) {
    VQE::ResourcesPool<Resource, Format> pool;
    int made = 0;
    pool.setAllocResourceFunc([&](const Format& f) {
        if (f.width == 0) return Resource();
        return std::make_shared<std::string>("r" + std::to_string(made++));
    });
    pool.setIsResourceReuseableFunc([](const Format& f, const Resource&) { return f.width == 4; });
    const Resource a = pool.getUseableResource({4, 4});
    const Resource b = pool.getUseableResource({4, 4});
    EXPECT_NE(a, b);  // a is in use
    EXPECT_EQ(pool.getUseableResource({0, 0}), nullptr);
    EXPECT_EQ(pool.entries().size(), 2u);
    pool.markResourceFree(a);
    EXPECT_EQ(pool.getUseableResource({4, 4}), a);
    EXPECT_NE(pool.getUseableResource({8, 8}), a);  // the reuse test refuses
    pool.markResourceFree(a);
    pool.markResourceFree(b);
    pool.clearUnusedResources({b});
    ASSERT_EQ(pool.entries().size(), 2u);  // a dropped; b used; the 8 x 8 one still in use
    EXPECT_EQ(pool.entries()[0].resource, b);
    EXPECT_EQ(a.use_count(), 1);  // the pool let go of a
    pool.clearResource(b);
    pool.clear();
    EXPECT_TRUE(pool.entries().empty());
}

class MVManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager.setAllocResourceFunc([this](const Format& f) {
            if (f.width == 0 || f.height == 0) return Resource();
            return std::make_shared<std::string>("t" + std::to_string(made++));
        });
        manager.setIsResourceReuseableFunc(
            [](const Format& f, const Resource& r) { return r && f.width == 8 && f.height == 8; });
        manager.setFormatFunc([this](const Node& n) {
            return manager.graph().successorsOf(n).empty() ? Format{0, 0} : Format{8, 8};
        });
        manager.setBindFunc([this](const Node& n, const Resource& r, const std::vector<Node>&) {
            bound.push_back(*n + "=" + (r ? *r : std::string("none")));
            held[n] = r;
        });
        manager.setResourceFunc([this](const Node& n) { return held[n]; });
    }
    Node node(const char* name) { return std::make_shared<std::string>(name); }

    Manager manager;
    int made = 0;
    std::vector<std::string> bound;
    std::map<Node, Resource> held;
};

TEST_F(MVManagerTest, ChainReusesTheFirstTextureOnceTheSecondIsBound) {
    const Node a = node("A"), b = node("B"), c = node("C"), d = node("D");
    manager.graph().addEdge(a, b);
    manager.graph().addEdge(b, c);
    manager.graph().addEdge(c, d);
    ASSERT_TRUE(manager.drive());
    // A's texture is free once B is bound, so C takes it; the sink gets none.
    EXPECT_EQ(bound, (std::vector<std::string>{"A=t0", "B=t1", "C=t0", "D=none"}));
    bound.clear();
    ASSERT_TRUE(manager.drive());  // the next pass lends the same two again
    EXPECT_EQ(bound, (std::vector<std::string>{"A=t0", "B=t1", "C=t0", "D=none"}));
    EXPECT_EQ(made, 2);
}

TEST_F(MVManagerTest, PruningAfterARebuildReleasesWhatThePassDidNotUse) {
    const Node a = node("A"), b = node("B"), c = node("C"), d = node("D");
    manager.graph().addEdge(a, b);
    manager.graph().addEdge(a, c);
    manager.graph().addEdge(b, d);
    manager.graph().addEdge(c, d);
    ASSERT_TRUE(manager.drive());
    EXPECT_EQ(manager.pool().entries().size(), 3u);
    manager.graph().clear();
    manager.graph().addEdge(a, d);
    manager.setPruneAfterDrive(true);
    ASSERT_TRUE(manager.drive());
    EXPECT_FALSE(manager.pruneAfterDrive());
    ASSERT_EQ(manager.pool().entries().size(), 1u);
    EXPECT_FALSE(manager.pool().entries()[0].inUse);
}

TEST_F(MVManagerTest, CycleIsNotDriven) {
    const Node a = node("A"), b = node("B");
    manager.graph().addEdge(a, b);
    manager.graph().addEdge(b, a);
    EXPECT_FALSE(manager.drive());
    EXPECT_TRUE(bound.empty());
}

}  // namespace
