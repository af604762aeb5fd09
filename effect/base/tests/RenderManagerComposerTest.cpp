// Composer node lists of the render manager, without GL: unique paths,
// tagged lists, sequence numbers, values waiting for their node, dumps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/base/RenderManager.h"

namespace {

using VQE::RenderManager;
using Strings = std::vector<std::string>;

TEST(RenderManagerComposerTest, DiffOfSortedVectorGivesWhatTheNewListAppends) {
    struct Case {
        Strings old, next, added;
    };
    const std::vector<Case> cases = {
        {{"A", "B"}, {"A", "B", "C"}, {"C"}},
        {{"A", "B"}, {"B", "C"}, {"C"}},
        {{}, {"A", "B"}, {"A", "B"}},
        {{"A", "B"}, {"A"}, {}},
        {{"A", "B", "C"}, {"C", "D", "E"}, {"D", "E"}},
        {{"A", "B"}, {"X", "Y"}, {"X", "Y"}},
        {{"A", "B"}, {"A", "B"}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(RenderManager::diffOfSortedVector(c.old, c.next), c.added);
}

TEST(RenderManagerComposerTest, NodeListsKeepUniquePathsByLastOccurrenceAndNumberAdditions) {
    RenderManager rm;
    ASSERT_EQ(rm.setComposerEffectNodes({"/p/A", "/p/B;t;0.5", "/p/A"}), 0);
    EXPECT_EQ(rm.getComposerNodePaths(), (Strings{"/p/B", "/p/A"}));
    Strings tagged;
    rm.getComposerEffectNodes(tagged);
    EXPECT_EQ(tagged, (Strings{"/p/A", "/p/B;t", "/p/A"}));

    rm.setComposerEffectNodes({"/p/A", "/p/B"});
    const int32_t first = rm.getNodeSequence("/p/B");
    ASSERT_GE(first, 0);
    // The same list again: the last node is the newest.
    rm.setComposerEffectNodes({"/p/A", "/p/B"});
    EXPECT_EQ(rm.getAddedComposerNodePaths(), (Strings{"/p/B"}));
    EXPECT_GT(rm.getNodeSequence("/p/B"), first);
    EXPECT_GT(rm.getNodeSequence("/p/B"), rm.getNodeSequence("/p/A"));

    rm.setComposerEffectNodes({"/p/A", "/p/B", "/p/C"});
    EXPECT_EQ(rm.getAddedComposerNodePaths(), (Strings{"/p/C"}));
    rm.setComposerEffectNodes({"/p/B", "/p/C", "/p/D"});
    EXPECT_EQ(rm.getAddedComposerNodePaths(), (Strings{"/p/D"}));
    // The tagged node counts as a node of its own for exclusion order.
    rm.setComposerEffectNodes({"/p/B", "/p/C", "/p/D;smooth"});
    EXPECT_GE(rm.getNodeSequence("/p/D;smooth"), 0);
}

TEST(RenderManagerComposerTest, ValuesWaitOncePerKeyAndGoWithTheirNode) {
    RenderManager rm;
    rm.setComposerEffectNodes({"/p/n;smooth;0.2", "/p/m"});
    float v = 0.f;
    ASSERT_TRUE(rm.getNodeValue("/p/n", "smooth", v));
    EXPECT_FLOAT_EQ(v, 0.2f);
    EXPECT_EQ(rm.getPendingNodeValueCount(), 1u);
    // The latest value per (path, key) waits; the list does not grow.
    for (int i = 0; i < 100; ++i) rm.updateComposerEffectNode("/p/n", "smooth", 0.01f * i);
    EXPECT_EQ(rm.getPendingNodeValueCount(), 1u);
    ASSERT_TRUE(rm.getNodeValue("/p/n", "smooth", v));
    EXPECT_FLOAT_EQ(v, 0.99f);
    // 3 paths, 2 keys, 4 values: 2 updates.
    rm.updateComposerMultipleEffectNodes({"/p/m", "/p/n", "/p/x"}, {"a", "b"}, {1.f, 2.f, 3.f, 4.f});
    EXPECT_EQ(rm.getPendingNodeValueCount(), 3u);
    EXPECT_TRUE(rm.getNodeValue("/p/m", "a", v));
    EXPECT_TRUE(rm.getNodeValue("/p/n", "b", v));
    EXPECT_FALSE(rm.getNodeValue("/p/x", "a", v));
    // A value of a node that leaves the list is forgotten with it.
    rm.setComposerEffectNodes({"/p/m"});
    EXPECT_FALSE(rm.getNodeValue("/p/n", "smooth", v));
    EXPECT_TRUE(rm.getNodeValue("/p/m", "a", v));
}

TEST(RenderManagerComposerTest, NodeValueOfAPathWithoutEffectLeavesTheOutput) {
    RenderManager rm;
    rm.setComposerEffectNodes({"/p/n;smooth;0.2"});
    float out = 7.f;
    EXPECT_EQ(rm.getComposerEffectNodeValue("/p/n", "smooth", out), -1);
    EXPECT_EQ(out, 7.f);
    EXPECT_FALSE(rm.checkComposerEffectExist("/p/n"));
}

TEST(RenderManagerComposerTest, DumpListsTaggedNodesWithValuesAndTagTexts) {
    RenderManager rm;
    rm.setComposerEffectNodes_with_tags({"/p/a;smooth;0.5", "/p/b", "/p/c:k"}, {"ta", "tb", "tc"});
    rm.updateComposerEffectNode("/p/b", "w", 2.f);
    std::vector<std::pair<std::string, std::string>> dump;
    ASSERT_EQ(rm.dumpComposerEffectNodes(dump), 0);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"/p/a;smooth;0.5", "ta"}, {"/p/b/", "tb"}, {"/p/b/;w;2", "tb"}, {"/p/c;k", "tc"}};
    EXPECT_EQ(dump, expected);
    std::map<std::string, std::string> map;
    rm.getComposerEffectNodeMap(map);
    EXPECT_EQ(map, (std::map<std::string, std::string>{{"/p/a", "ta"}, {"/p/b", "tb"}, {"/p/c", "tc"}}));
}

TEST(RenderManagerComposerTest, SwitchingTheEffectOutsideComposerModeForgetsTheNodes) {
    RenderManager rm;
    rm.setComposerEffectNodes({"/p/a", "/p/b"});
    rm.setEffect("", 0, 1, false, "", nullptr);
    EXPECT_TRUE(rm.getComposerNodePaths().empty());
    rm.setComposerEnable(true);
    rm.setComposerEffectNodes({"/p/a"});
    rm.setEffect("", 0, 2, false, "", nullptr);
    EXPECT_EQ(rm.getComposerNodePaths(), (Strings{"/p/a"}));
}

}  // namespace
