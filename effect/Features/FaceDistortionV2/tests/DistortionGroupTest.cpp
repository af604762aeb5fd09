// How a face's distortions are split over passes and movers and wired, and
// how item words are changed through the group.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/Features/FaceDistortionV2/DistortionFilter.h"
#include "effect/Features/FaceDistortionV2/DistortionGroup.h"
#include "effect/Features/FaceDistortionV2/tests/FaceDistortionV2TestSupport.h"

namespace {

using namespace VQE;

int vec4Total(const std::vector<DistortionBase*>& list) {
    int n = 0;
    for (DistortionBase* d : list) n += d->GetUniformUsed();
    return n;
}

std::vector<std::string> targetTags(VQEProtocol* node) {
    std::vector<std::string> tags;
    for (size_t i = 0; i < node->getAllTargets().size(); ++i)
        tags.push_back(node->getAllTargets()[i]->getTag() + "@" + std::to_string(node->getTargetIndexes()[i]));
    return tags;
}

TEST(DistortionGroup, SplitsByTheUniformBudgetAndWiresMovers) {
    FaceDistortionV2FilterGroup::registerDistortions();
    struct Case {
        const char* name;
        int bulges;
        size_t first, second;
        int firstVec4, secondVec4;
        bool firstMover, secondMover;
    };
    const Case cases[] = {
        {"g5", 5, 5, 0, 15, 0, false, false},
        {"g25", 25, 25, 0, 75, 0, true, false},
        {"g80", 80, 73, 7, 219, 21, true, false},
        {"g100", 100, 73, 27, 219, 81, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vqe_filter_face_distortionV2_st record;
        for (int i = 0; i < c.bulges; ++i) record.items.push_back(fdv2_test::item(1, 46, 74, 77));
        DistortionGroup g;
        g.setTag(c.name);
        g.setParam(&record);
        g.buildFilterChain(0);
        const std::string tag = c.name;
        ASSERT_TRUE(g.firstFilter());
        EXPECT_EQ(g.firstFilter()->getDistortions().size(), c.first);
        EXPECT_EQ(vec4Total(g.firstFilter()->getDistortions()), c.firstVec4);
        EXPECT_EQ(g.firstFilter()->getTag(), tag + ":firstDistortionFilter");
        EXPECT_EQ(g.firstMover() != nullptr, c.firstMover);
        EXPECT_EQ(g.secondFilter() != nullptr, c.second > 0);
        EXPECT_EQ(g.secondMover() != nullptr, c.secondMover);
        if (c.second) {
            EXPECT_EQ(g.secondFilter()->getDistortions().size(), c.second);
            EXPECT_EQ(vec4Total(g.secondFilter()->getDistortions()), c.secondVec4);
        }
        // Shader indices restart at 1 in each pass.
        EXPECT_EQ(g.firstFilter()->getDistortions()[0]->GetParams().name, "param1");

        // Wiring: the first pass (and its mover) read the group's input; stage 1
        // feeds the second pass at 0 and, with a second mover, that mover at 0.
        std::vector<VQEProtocol*> inits = g.getInitFilters();
        VQEProtocol* stage1 = g.firstMover() ? static_cast<VQEProtocol*>(g.firstMover()) : g.firstFilter();
        ASSERT_GE(inits.size(), 1u);
        EXPECT_EQ(inits[0], g.firstFilter());
        if (g.firstMover()) {
            ASSERT_EQ(inits.size(), 2u);
            EXPECT_EQ(inits[1], g.firstMover());
            EXPECT_EQ(targetTags(g.firstFilter()), std::vector<std::string>{tag + ":firstColorMoverFilter@1"});
        }
        if (!g.secondFilter()) {
            EXPECT_EQ(g.getTerminalFilter(), stage1);
        } else if (!g.secondMover()) {
            EXPECT_EQ(targetTags(stage1), std::vector<std::string>{tag + ":secondDistortionFilter@0"});
            EXPECT_EQ(g.getTerminalFilter(), g.secondFilter());
        } else {
            EXPECT_EQ(targetTags(stage1), (std::vector<std::string>{tag + ":secondDistortionFilter@0",
                                                                     tag + ":secondColorMoverFilter@0"}));
            EXPECT_EQ(targetTags(g.secondFilter()), std::vector<std::string>{tag + ":secondColorMoverFilter@1"});
            EXPECT_EQ(g.getTerminalFilter(), g.secondMover());
        }
    }
}

TEST(DistortionGroup, ItemsWithoutAPrimitiveAndValueChanges) {
    FaceDistortionV2FilterGroup::registerDistortions();
    vqe_filter_face_distortionV2_st record;
    record.items = {fdv2_test::item(1, 46, 74, 77), fdv2_test::item(6, 46, 74, 77), fdv2_test::item(8, 46, 74, 77)};
    DistortionGroup g;
    g.setTag("values");
    g.setParam(&record);
    g.buildFilterChain(0);
    EXPECT_TRUE(g.distortionOfItem(0));
    EXPECT_FALSE(g.distortionOfItem(1));
    EXPECT_TRUE(g.distortionOfItem(2));
    EXPECT_EQ(g.firstFilter()->getDistortions().size(), 2u);
    EXPECT_FALSE(g.setValue(1, 17, 0.9f));
    EXPECT_FALSE(g.setValue(3, 17, 0.9f));
    EXPECT_FALSE(g.setValue(0, 0, 2.f));  // the type is not a value
    EXPECT_FALSE(g.setValue(0, 38, 2.f));
    const float before = record.items[0].scale_x;
    EXPECT_TRUE(g.setValue(0, 17, 0.9f));
    EXPECT_TRUE(g.setValue(2, 24, 77.f));
    // Queued for the next draw, not written under it.
    EXPECT_FLOAT_EQ(record.items[0].scale_x, before);
    g.applyPendingValues();
    EXPECT_FLOAT_EQ(record.items[0].scale_x, 0.9f);
    EXPECT_EQ(record.items[2].t_idx1, 77);

    // A group with nothing to draw builds no pass.
    vqe_filter_face_distortionV2_st none;
    none.items = {fdv2_test::item(7, 46, 74, 77)};
    DistortionGroup empty;
    empty.setTag("none");
    empty.setParam(&none);
    empty.buildFilterChain(0);
    EXPECT_FALSE(empty.firstFilter());
}

}  // namespace
