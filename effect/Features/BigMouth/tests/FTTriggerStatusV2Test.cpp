#include "effect/Features/BigMouth/FTTriggerStatusV2.h"

#include <gtest/gtest.h>

namespace VQE {
namespace {

vqe_ft_trigger_st animated(std::vector<double> times, std::vector<double> values, int duration) {
    vqe_ft_trigger_st t;
    t.animation = true;
    t.animationLength = duration;
    t.keyTimes = std::move(times);
    t.keyValues = std::move(values);
    return t;
}

TEST(FTTriggerStatusV2Test, HitInIdleWithoutDelayOrAnimationRunsToDelayInOneCall) {
    vqe_ft_trigger_st t;  // delay 0, animation off, loop 0 (endless)
    t.actionMask = 4;
    FTTriggerStatusV2 s;
    s.setTriggerItem(&t);
    s.switchTiggerStatus(4);
    EXPECT_EQ(s.getStatus(), FT_TRIGGER_DELAY);
    EXPECT_EQ(s.getLoopCount(), 1);
    // The next run passes delay and active again.
    s.switchTiggerStatus(4);
    EXPECT_EQ(s.getStatus(), FT_TRIGGER_DELAY);
    EXPECT_EQ(s.getLoopCount(), 2);
}

TEST(FTTriggerStatusV2Test, LinearAnimationValuesFollowKeys) {
    vqe_ft_trigger_st t = animated({0, 10, 20}, {0, 1, 0}, 20);
    FTTriggerStatusV2 s;
    s.setTriggerItem(&t);
    const std::vector<float>& v = s.getAnimationValues();
    ASSERT_EQ(v.size(), 20u);
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(v[i], 0.1f * i, 1e-6f) << i;
    for (int i = 10; i < 20; ++i) EXPECT_NEAR(v[i], 1.0f - 0.1f * (i - 10), 1e-6f) << i;

    // The call that enters the animation shows its frame 0; one run, held
    // while the action lasts.
    t.actionMask = 1;
    t.loopCount = 1;
    t.keep = true;
    s.switchTiggerStatus(1);
    EXPECT_EQ(s.getStatus(), FT_TRIGGER_ANIMATING);
    EXPECT_EQ(s.getAnimationFrame(), 0);
    EXPECT_NEAR(s.calculateAnimationValue(), v[0], 1e-6f);
    for (int f = 1; f < 20; ++f) {
        s.switchTiggerStatus(1);
        EXPECT_EQ(s.getAnimationFrame(), f);
        EXPECT_NEAR(s.calculateAnimationValue(), v[f], 1e-6f);
    }
    s.switchTiggerStatus(1);  // end of the curve -> active, held
    EXPECT_EQ(s.getStatus(), FT_TRIGGER_ACTIVE);
    EXPECT_EQ(s.getAnimationFrame(), 20);
    EXPECT_FLOAT_EQ(s.calculateAnimationValue(), 1.0f);
}

TEST(FTTriggerStatusV2Test, AnimationTableCases) {
    struct Case {
        const char* name;
        std::vector<double> times, values;
        int duration;
        size_t expected;
    };
    const Case cases[] = {
        {"falling step adds nothing", {0, 10, 5}, {0, 1, 0}, 10, 10},
        {"one key", {0}, {1}, 10, 0},
        {"duration zero", {0, 10}, {0, 1}, 0, 0},
        {"uneven lists use the shorter", {0, 4, 8}, {0, 1}, 10, 4},
    };
    for (const Case& c : cases) {
        vqe_ft_trigger_st t = animated(c.times, c.values, c.duration);
        FTTriggerStatusV2 s;
        s.setTriggerItem(&t);
        EXPECT_EQ(s.getAnimationValues().size(), c.expected) << c.name;
        if (c.expected == 0) {
            EXPECT_FLOAT_EQ(s.calculateAnimationValue(), 1.0f) << c.name;
        }
    }
}

// The big-mouth machine holds key times to the same budget: a span of 2^31
// frames makes no table (the trigger plays at full strength).
TEST(FTTriggerStatusV2Test, KeyTimesPastTheBudgetMakeNoTable) {
    vqe_ft_trigger_st item;
    item.animationLength = 10;
    item.keyValues = {0, 1};
    item.keyTimes = {0, 2147483648.0};
    FTTriggerStatusV2 status;
    status.setTriggerItem(&item);
    EXPECT_TRUE(status.getAnimationValues().empty());
    EXPECT_FLOAT_EQ(status.calculateAnimationValue(), 1.0f);
}

TEST(FTTriggerStatusV2Test, DisableOnceWithAutoReverseStaysIdleUntilReset) {
    vqe_ft_trigger_st t = animated({0, 2}, {0, 1}, 2);
    t.actionMask = 1;
    t.loopCount = 1;
    t.once = true;
    t.autoReverse = true;
    FTTriggerStatusV2 s;
    s.setTriggerItem(&t);
    s.switchTiggerStatus(1);  // idle -> delay -> animating, frame 0
    EXPECT_EQ(s.getStatus(), FT_TRIGGER_ANIMATING);
    EXPECT_EQ(s.getAnimationFrame(), 0);
    s.switchTiggerStatus(1);  // frame 1
    EXPECT_EQ(s.getAnimationFrame(), 1);
    s.switchTiggerStatus(1);  // -> active, loops done -> reversing (only stored)
    EXPECT_EQ(s.getStatus(), FT_TRIGGER_REVERSING);
    EXPECT_EQ(s.getAnimationFrame(), 2);
    EXPECT_TRUE(s.isOnceDone());
    s.switchTiggerStatus(1);
    EXPECT_EQ(s.getAnimationFrame(), 1);
    s.switchTiggerStatus(1);  // frame 0 -> idle, blocked by the once flag
    EXPECT_EQ(s.getStatus(), FT_TRIGGER_IDLE);
    for (int i = 0; i < 5; ++i) {
        s.switchTiggerStatus(1);
        EXPECT_EQ(s.getStatus(), FT_TRIGGER_IDLE);
    }
    s.resetStatus();
    s.switchTiggerStatus(1);
    EXPECT_EQ(s.getStatus(), FT_TRIGGER_ANIMATING);
}

TEST(FTTriggerStatusV2Test, HitRules) {
    struct Case {
        int action, type;
        bool hit;
    } cases[] = {{0, 0, true}, {7, 0, true}, {2, 2, true}, {3, 2, true}, {1, 2, false}, {0, 2, false}};
    for (const Case& c : cases) EXPECT_EQ(FTTriggerStatusV2::hitAcition(c.action, c.type), c.hit) << c.action << "/" << c.type;

    vqe_ft_trigger_st t;
    t.actionMask = 2;
    t.keep = true;
    EXPECT_TRUE(FTTriggerStatusV2::needTriggerKeep(2, &t));
    EXPECT_FALSE(FTTriggerStatusV2::needTriggerKeep(1, &t));
    t.keep = false;
    EXPECT_FALSE(FTTriggerStatusV2::needTriggerKeep(2, &t));
}

TEST(FTTriggerStatusV2Test, TriggerTypeZeroIgnoresStopAndFiresWithoutAction) {
    vqe_ft_trigger_st t;
    t.stopWithoutAction = true;  // no effect with type 0
    FTTriggerStatusV2 s;
    s.setTriggerItem(&t);
    s.switchTiggerStatus(0);
    EXPECT_EQ(s.getStatus(), FT_TRIGGER_DELAY);
    EXPECT_EQ(s.getLoopCount(), 1);
}

TEST(FTTriggerStatusV2Test, StopWithoutActionEndsRun) {
    vqe_ft_trigger_st t;
    t.actionMask = 1;
    t.delay = 1;
    t.stopWithoutAction = true;
    FTTriggerStatusV2 s;
    s.setTriggerItem(&t);
    s.switchTiggerStatus(1);  // idle -> delay, count 1
    EXPECT_EQ(s.getStatus(), FT_TRIGGER_DELAY);
    EXPECT_EQ(s.getDelayCount(), 1);
    s.switchTiggerStatus(0);  // delay done -> active, action gone -> idle
    EXPECT_EQ(s.getStatus(), FT_TRIGGER_IDLE);
    EXPECT_EQ(s.getLoopCount(), 0);
}

TEST(FTTriggerStatusV2Test, NegativeDelayCountsAsNone) {
    struct Case {
        int delay;
        int callsToFire;  // calls until the run is active
    } cases[] = {{-3, 1}, {-1, 1}, {0, 1}, {2, 3}};
    for (const Case& c : cases) {
        vqe_ft_trigger_st t;
        t.actionMask = 1;
        t.loopCount = 1;
        t.keep = true;
        t.delay = c.delay;
        FTTriggerStatusV2 s;
        s.setTriggerItem(&t);
        for (int call = 1; call < c.callsToFire; ++call) {
            s.switchTiggerStatus(1);
            EXPECT_EQ(s.getStatus(), FT_TRIGGER_DELAY) << c.delay << " call " << call;
        }
        s.switchTiggerStatus(1);
        EXPECT_EQ(s.getStatus(), FT_TRIGGER_ACTIVE) << c.delay;
    }
    // A negative delay before an animation: the first call shows frame 0.
    vqe_ft_trigger_st t = animated({0, 4}, {0, 1}, 4);
    t.actionMask = 1;
    t.delay = -3;
    FTTriggerStatusV2 s;
    s.setTriggerItem(&t);
    s.switchTiggerStatus(1);
    EXPECT_EQ(s.getStatus(), FT_TRIGGER_ANIMATING);
    EXPECT_EQ(s.getAnimationFrame(), 0);
}

TEST(FTTriggerStatusV2Test, KeepHoldsActiveWhileActionPresent) {
    vqe_ft_trigger_st t;
    t.actionMask = 1;
    t.loopCount = 1;
    t.keep = true;
    FTTriggerStatusV2 s;
    s.setTriggerItem(&t);
    s.switchTiggerStatus(1);
    EXPECT_EQ(s.getStatus(), FT_TRIGGER_ACTIVE);
    s.switchTiggerStatus(1);  // loop count 1 again: done, still held
    EXPECT_EQ(s.getStatus(), FT_TRIGGER_ACTIVE);
    s.switchTiggerStatus(0);
    EXPECT_EQ(s.getStatus(), FT_TRIGGER_IDLE);
}

TEST(FTTriggerStatusV2Test, UnknownStatesAndMissingTriggerDoNothing) {
    vqe_ft_trigger_st t;
    FTTriggerStatusV2 s;
    s.switchTiggerStatus(1);  // no trigger record
    EXPECT_EQ(s.getStatus(), FT_TRIGGER_IDLE);
    s.setTriggerItem(&t);
    for (int v : {-1, 5, 99}) {
        s.setStatus(static_cast<FTTiggerStatus>(v));
        s.switchTiggerStatus(1);
        EXPECT_EQ(static_cast<int>(s.getStatus()), v);
        EXPECT_EQ(s.getLoopCount(), 0);
    }
}

}  // namespace
}  // namespace VQE
