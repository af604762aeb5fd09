#include "effect/effect_framework/action/Action.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effect/effect_framework/action/FixedDurationAction.h"
#include "effect/effect_framework/action/tests/ActionTestSupport.h"

using actiontest::probe;
using actiontest::Probe;
using namespace VQE;

namespace {

struct ProgressCase {
    const char* name;
    float duration;
    std::vector<float> steps;
    std::vector<float> progress;  // after each step
    int doneAfterStep;            // 1-based; 0 = never
};

TEST(ActionTest, FixedDurationProgressTraces) {
    const std::vector<ProgressCase> cases = {
        {"first step's time does not count", 1000, {16, 400, 400, 400}, {0, 0.4f, 0.8f, 1}, 4},
        {"exact end", 100, {5, 50, 50}, {0, 0.5f, 1}, 3},
        {"zero duration is done on its first step", 0, {16}, {1}, 1},
        {"overshoot clamps to one", 100, {0, 250}, {0, 1}, 2},
        {"zero steps keep progress", 100, {0, 0, 0}, {0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        auto a = probe(c.duration);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            a->step(c.steps[i]);
            ASSERT_EQ(a->progress.size(), i + 1) << c.name;
            EXPECT_NEAR(a->progress[i], c.progress[i], 1e-6) << c.name << " step " << i + 1;
            EXPECT_EQ(a->isDone(), c.doneAfterStep != 0 && static_cast<int>(i) + 1 >= c.doneAfterStep)
                << c.name << " step " << i + 1;
        }
    }
}

TEST(ActionTest, FactoryRefusesNegativeDurations) {
    EXPECT_FALSE(FixedDurationAction::create(-1.0f));
    EXPECT_FALSE(FixedDurationAction::create(std::nanf("")));
    auto a = FixedDurationAction::create(0.0f);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->getDuration(), 0.0f);
    EXPECT_FALSE(a->reverse());
}

TEST(ActionTest, DoneActionIgnoresStepsUntilRestarted) {
    auto a = probe(100);
    a->step(0);
    a->step(100);
    ASSERT_TRUE(a->isDone());
    a->step(50);
    EXPECT_EQ(a->progress.size(), 2u);
    EXPECT_EQ(a->getStepCount(), 2);
    a->start();
    EXPECT_TRUE(a->isIniting());
    EXPECT_EQ(a->getElapsed(), 0.0f);
    EXPECT_EQ(a->getStepCount(), 0);
    a->step(30);  // a new first step: its time does not count
    EXPECT_EQ(a->getElapsed(), 0.0f);
    EXPECT_TRUE(a->isRuning());
}

TEST(ActionTest, StatusTransitionsAndTheirHooks) {
    struct Case {
        const char* name;
        std::vector<std::string> ops;  // applied in order
        int32_t status;
        std::vector<std::string> hooks;
    };
    const std::vector<Case> cases = {
        {"pause running", {"step", "pause"}, ACTION_STATUS_PAUSED, {"start", "pause"}},
        {"resume paused", {"step", "pause", "resume"}, ACTION_STATUS_RUNNING, {"start", "pause", "resume"}},
        {"stop paused", {"step", "pause", "stop"}, ACTION_STATUS_STOPPED, {"start", "pause", "stop"}},
        {"pause on stopped does nothing", {"step", "stop", "pause"}, ACTION_STATUS_STOPPED, {"start", "stop"}},
        {"resume when not paused does nothing", {"step", "resume"}, ACTION_STATUS_RUNNING, {"start"}},
        {"stop on stopped does nothing", {"stop", "stop"}, ACTION_STATUS_STOPPED, {"stop"}},
        {"stop on done does nothing", {"step", "finish", "stop"}, ACTION_STATUS_DONE, {"start", "done"}},
        {"pause on done does nothing", {"step", "finish", "pause"}, ACTION_STATUS_DONE, {"start", "done"}},
        {"start on running does nothing", {"step", "start"}, ACTION_STATUS_RUNNING, {"start"}},
        {"start on stopped resets", {"stop", "start"}, ACTION_STATUS_INITING, {"stop", "reset"}},
        {"skip first status", {"skip"}, ACTION_STATUS_DONE, {}},
        {"skip only from initing", {"step", "skip"}, ACTION_STATUS_RUNNING, {"start"}},
        {"paused step is ignored", {"step", "pause", "step"}, ACTION_STATUS_PAUSED, {"start", "pause"}},
    };
    for (const auto& c : cases) {
        auto a = probe(100);
        for (const auto& op : c.ops) {
            if (op == "step") a->step(10);
            if (op == "finish") a->step(1000);
            if (op == "pause") a->pause();
            if (op == "resume") a->resume();
            if (op == "stop") a->stop();
            if (op == "start") a->start();
            if (op == "skip") a->skipFirstStatus();
        }
        EXPECT_EQ(a->getStatus(), c.status) << c.name;
        EXPECT_EQ(a->hooks, c.hooks) << c.name;
    }
}

TEST(ActionTest, PausedBeforeItsFirstStepStillStartsProperly) {
    auto a = probe(100);
    a->pause();
    a->step(40);  // ignored while paused
    a->resume();
    a->step(40);  // the real first step: starts, and its time does not count
    EXPECT_EQ(a->hooks, (std::vector<std::string>{"pause", "resume", "start"}));
    EXPECT_EQ(a->getElapsed(), 0.0f);
    a->step(40);
    EXPECT_FLOAT_EQ(a->progress.back(), 0.4f);
}

TEST(ActionTest, InterpolatorReshapesProgressAndListenerSeesTheRawOne) {
    struct Square : Interpolator {
        float interpolate(float p) override { return p * p; }
    };
    struct Log : ActionListener {
        std::vector<std::string> calls;
        std::vector<float> raw;
        void onActionStart(Action*, float dt) override { calls.push_back("start" + std::to_string(int(dt))); }
        void onActionPause(Action*) override { calls.push_back("pause"); }
        void onActionResume(Action*) override { calls.push_back("resume"); }
        void onActionUpdate(Action*, float p, float) override { raw.push_back(p); }
        void onActionDone(Action*) override { calls.push_back("done"); }
        void onActionStop(Action*) override { calls.push_back("stop"); }
    };
    auto a = probe(100);
    a->setInterpolator(VRC::SharePtr<Interpolator>(new Square));
    VRC::SharePtr<Log> log(new Log);
    a->setListener(log);
    a->step(16);
    a->step(50);
    a->pause();
    a->resume();
    a->step(50);
    a->stop();
    EXPECT_EQ(a->progress, (std::vector<float>{0.0f, 0.25f, 1.0f}));
    EXPECT_EQ(log->raw, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(log->calls, (std::vector<std::string>{"start16", "pause", "resume", "done"}));
}

TEST(ActionTest, AccessorsHoldTheirValues) {
    auto a = probe(10);
    a->setTag("t");
    a->setGroupTag("g");
    a->setType("move");
    a->setFlags(5u);
    auto* actor = reinterpret_cast<Actor*>(0x10);
    a->setActor(actor);
    EXPECT_EQ(a->getTag(), "t");
    EXPECT_EQ(a->getGroupTag(), "g");
    EXPECT_EQ(a->getType(), "move");
    EXPECT_EQ(a->getFlags(), 5u);
    EXPECT_EQ(a->getActor(), actor);
}

}  // namespace
