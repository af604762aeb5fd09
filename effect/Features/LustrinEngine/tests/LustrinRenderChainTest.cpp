// The render-target walk over scene groups.
#include <gtest/gtest.h>

#include "effect/Features/LustrinEngine/Base/Manager/LustrinRenderChain.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"

namespace LustrinEngine {
namespace {

constexpr int kIn = RenderChainStep::kBuiltinInput;

LESceneGroupInfo group(int order, int rtCount, std::vector<std::pair<int, std::vector<int>>> scenes,
                       int attachment = 0) {
    LESceneGroupInfo g;
    g.order = order;
    g.rtCount = rtCount;
    for (auto& s : scenes) {
        LESceneInfo info;
        info.rtSlot = s.first;
        info.inputSlots = s.second;
        info.outputAttachment = attachment;
        g.scenes.push_back(info);
    }
    return g;
}

std::vector<std::pair<int, std::vector<int>>> flatten(const RenderChainPlan& plan) {
    std::vector<std::pair<int, std::vector<int>>> out;
    for (const RenderChainStep& s : plan.steps) out.push_back({s.outputRT, s.inputRTs});
    return out;
}

TEST(LustrinRenderChain, NothingToRenderWithoutGroups) {
    EXPECT_EQ(planRenderChain({}).maxRT, 0);
    LESceneGroupInfo empty;
    EXPECT_TRUE(planRenderChain({&empty}).steps.empty());
}

TEST(LustrinRenderChain, OneSceneReadsTheFrameAndWritesTexture0) {
    LESceneGroupInfo g = group(20000, 2, {{1, {}}});
    const RenderChainPlan plan = planRenderChain({&g});
    EXPECT_EQ(plan.maxRT, 2);
    EXPECT_EQ(flatten(plan), (std::vector<std::pair<int, std::vector<int>>>{{0, {kIn}}}));
}

TEST(LustrinRenderChain, GroupsChainInOrderWhateverOrderTheyCameIn) {
    LESceneGroupInfo late = group(20000, 2, {{1, {}}});
    LESceneGroupInfo early = group(10000, 2, {{1, {}}});
    const auto expected = std::vector<std::pair<int, std::vector<int>>>{{1, {kIn}}, {0, {1}}};
    EXPECT_EQ(flatten(planRenderChain({&late, &early})), expected);
    EXPECT_EQ(flatten(planRenderChain({&early, &late})), expected);
    EXPECT_EQ(planRenderChain({&late, &early}).steps[0].scene, early.scenes[0].scene.get());
}

TEST(LustrinRenderChain, SlotsWrapAndExplicitInputsAreGroupRelative) {
    // Three targets; the second group's scenes read the group input (slot 0) and each other.
    LESceneGroupInfo first = group(10000, 3, {{1, {}}, {2, {1}}});
    LESceneGroupInfo second = group(20000, 3, {{1, {0}}, {2, {0, 1}}}, 4);
    const RenderChainPlan plan = planRenderChain({&second, &first});
    EXPECT_EQ(plan.maxRT, 3);
    EXPECT_EQ(plan.attachment, 4);
    // Last group: base = 0 - 2 + 3 = 1; its scenes write 2 and 0 and read 1 (its input).
    // First group: base = 1 - 2 + 3 = 2; its scenes write 0 and 1; the first reads the frame.
    EXPECT_EQ(flatten(plan), (std::vector<std::pair<int, std::vector<int>>>{
                                 {0, {kIn}}, {1, {0}}, {2, {1}}, {0, {1, 2}}}));
}

}  // namespace
}  // namespace LustrinEngine
