#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "effect/Features/Base/FTTriggerStatus.h"

namespace VQE {
namespace {

// One call of switchTiggerStatus: the actions given, then the state, the
// fade index and the cycle count expected after it.
struct Step {
    int32_t actions;
    int32_t state;
    int32_t animIndex;
    int32_t cycles;
};

struct TriggerCase {
    std::string name;
    vqe_ft_trigger_st item;
    std::vector<Step> steps;
};

vqe_ft_trigger_st makeItem(int32_t mask, int32_t delay, int32_t loops) {
    vqe_ft_trigger_st item;
    item.actionMask = mask;
    item.delay = delay;
    item.loopCount = loops;
    return item;
}

std::vector<TriggerCase> triggerCases() {
    std::vector<TriggerCase> cases;
    // No action needed, no delay, no fade, no limit: every call ends one
    // cycle and starts the next.
    cases.push_back({"always_on", makeItem(0, 0, 0), {{0, 1, 0, 1}, {0, 1, 0, 2}, {0, 1, 0, 3}}});
    // Three frames of delay before the cycle ends.
    cases.push_back({"delay3", makeItem(0, 3, 0), {{0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 1}}});
    // The action bit is needed to leave idle.
    cases.push_back({"needs_action", makeItem(4, 0, 0), {{0, 0, 0, 0}, {2, 0, 0, 0}, {4 | 1, 1, 0, 1}}});
    {
        // Once-only, one loop: fires one cycle then ignores actions.
        auto item = makeItem(1, 0, 1);
        item.once = true;
        cases.push_back({"once", item, {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}}});
    }
    {
        // Stop without action, keep: the action is checked at the end of a
        // cycle; missing, the state holds at cycle end.
        auto item = makeItem(1, 1, 0);
        item.stopWithoutAction = true;
        item.keep = true;
        cases.push_back({"stop_keep", item, {{1, 1, 0, 0}, {0, 4, 0, 0}, {0, 4, 0, 0}}});
    }
    {
        // Stop without action, no keep: back to idle.
        auto item = makeItem(1, 1, 0);
        item.stopWithoutAction = true;
        cases.push_back({"stop_idle", item, {{1, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 0, 0}}});
    }
    {
        // Fade of 3 frames with auto reverse, two loops, not kept.
        auto item = makeItem(0, 0, 2);
        item.animation = true;
        item.autoReverse = true;
        item.animationLength = 3;
        cases.push_back({"fade_reverse",
                         item,
                         {{0, 2, 1, 0},
                          {0, 2, 2, 0},
                          {0, 3, 2, 0},  // reached 3, fading out one step
                          {0, 3, 1, 0},
                          {0, 1, 0, 1},  // back at 0: cycle end, new cycle
                          {0, 2, 1, 1},
                          {0, 2, 2, 1},
                          {0, 3, 2, 1},
                          {0, 3, 1, 1},
                          {0, 0, 0, 0}}});  // all loops done
    }
    {
        // Keep with finished loops and the action present: a new cycle.
        auto item = makeItem(1, 0, 1);
        item.keep = true;
        cases.push_back({"keep_loops_done", item, {{1, 1, 0, 0}, {0, 0, 0, 0}, {1, 1, 0, 0}}});
    }
    return cases;
}

TEST(FTTriggerStatusTest, StateSequences) {
    for (auto& c : triggerCases()) {
        SCOPED_TRACE(c.name);
        FTTriggerStatus status;
        status.setTriggerItem(&c.item);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            const Step& s = c.steps[i];
            status.switchTiggerStatus(s.actions);
            EXPECT_EQ(status.getStatus(), s.state);
            EXPECT_EQ(status.getAnimIndex(), s.animIndex);
            EXPECT_EQ(status.getCycleCount(), s.cycles);
        }
    }
}

TEST(FTTriggerStatusTest, OnceStaysFinishedUntilReset) {
    auto item = makeItem(1, 0, 1);
    item.once = true;
    FTTriggerStatus status;
    status.setTriggerItem(&item);
    status.switchTiggerStatus(1);
    EXPECT_TRUE(status.isFinished());
    status.switchTiggerStatus(1);
    EXPECT_EQ(status.getStatus(), FT_TRIGGER_IDLE);
    status.resetStatus();
    EXPECT_FALSE(status.isFinished());
    status.switchTiggerStatus(0);  // missing action: stays idle
    EXPECT_EQ(status.getStatus(), FT_TRIGGER_IDLE);
}

TEST(FTTriggerStatusTest, FadeCurveRisesAndFalls) {
    vqe_ft_trigger_st item = makeItem(0, 0, 0);
    item.animation = true;
    item.autoReverse = true;
    item.animationLength = 10;
    item.keyTimes = {0, 10};
    item.keyValues = {0, 1};
    FTTriggerStatus status;
    status.setTriggerItem(&item);
    ASSERT_EQ(status.getAnimValues().size(), 10u);
    EXPECT_FLOAT_EQ(status.getAnimValues()[9], 0.9f);
    EXPECT_FLOAT_EQ(status.calculateAnimationValue(), 0.f);
    std::vector<float> strengths;
    for (int i = 0; i < 20; ++i) {
        status.switchTiggerStatus(0);
        strengths.push_back(status.calculateAnimationValue());
    }
    // Fading in: 0.1 .. 0.9, then index 10 (outside the table) gives 1 for
    // one frame only because fading out starts in the same call.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(strengths[i], 0.1f * (i + 1), 1e-5) << i;
    EXPECT_NEAR(strengths[9], 0.9f, 1e-5);  // 10 reached, one step back at once
    EXPECT_NEAR(strengths[10], 0.8f, 1e-5);
    EXPECT_NEAR(strengths[17], 0.1f, 1e-5);
    EXPECT_NEAR(strengths[18], 0.0f, 1e-5);  // back at the first table value
}

TEST(FTTriggerStatusTest, CurveTables) {
    struct CurveCase {
        std::vector<double> times;
        std::vector<double> values;
        int32_t length;
        std::vector<float> expected;
    };
    const std::vector<CurveCase> cases = {
        {{0, 2, 4}, {0, 1, 0}, 4, {0.f, 0.5f, 1.f, 0.5f}},
        {{0, 2, 4}, {0, 1}, 4, {0.f, 0.5f}},      // only keys present in both lists
        {{0, 0, 2}, {5, 0, 1}, 2, {0.f, 0.5f}},   // a zero step adds nothing
        {{0, 2}, {0, 1}, 0, {}},                  // no animation length
        {{0}, {1}, 3, {}},                        // fewer than two keys
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        vqe_ft_trigger_st item;
        item.keyTimes = cases[i].times;
        item.keyValues = cases[i].values;
        item.animationLength = cases[i].length;
        FTTriggerStatus status;
        status.setTriggerItem(&item);
        ASSERT_EQ(status.getAnimValues().size(), cases[i].expected.size());
        for (size_t j = 0; j < cases[i].expected.size(); ++j)
            EXPECT_FLOAT_EQ(status.getAnimValues()[j], cases[i].expected[j]);
    }
}

// Key times spanning more frames than the budget (2^31, or many keys that
// add up, or NaN and infinities) leave the animation out at once, without
// allocating a value per frame; the trigger plays at full strength.
TEST(FTTriggerStatusTest, KeyTimesPastTheBudgetAreRefused) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* name;
        std::vector<double> times;
        size_t values;
    };
    std::vector<double> many(1000);
    for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<double>(i) * 100.0;
    const std::vector<Row> rows = {
        {"2^31", {0, 2147483648.0}, 0},
        {"many keys adding up", many, 0},
        {"infinity", {0, inf}, 0},
        {"NaN then a time", {nan, 20}, 20},
        {"at the budget", {0, 18000}, 18000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vqe_ft_trigger_st item;
        item.keyTimes = row.times;
        item.keyValues.assign(row.times.size(), 0.5);
        item.animationLength = 10;
        const auto start = std::chrono::steady_clock::now();
        FTTriggerStatus status;
        status.setTriggerItem(&item);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
        EXPECT_EQ(status.getAnimValues().size(), row.values);
    }
}

TEST(FTTriggerStatusTest, NothingWithoutItem) {
    FTTriggerStatus status;
    status.switchTiggerStatus(1);
    EXPECT_EQ(status.getStatus(), FT_TRIGGER_IDLE);
    EXPECT_FLOAT_EQ(status.calculateAnimationValue(), 1.f);
}

}  // namespace
}  // namespace VQE
