#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/effect_framework/action/ActionBuilder.h"
#include "effect/effect_framework/action/DelayAction.h"
#include "effect/effect_framework/action/ParallelAction.h"
#include "effect/effect_framework/action/RepeatAction.h"
#include "effect/effect_framework/action/SequenceAction.h"
#include "effect/effect_framework/action/tests/ActionTestSupport.h"
#include "render_core/testing/LogCapture.h"

using actiontest::probe;
using actiontest::Probe;
using namespace VQE;

namespace {

// One row per frame: the dt given and what is expected after the step.
struct RepeatRow {
    float dt;
    float innerProgress;
    int repeatCount;
    bool done;
};

TEST(CompositeActionTest, RepeatOfThreeRunsTrace) {
    auto inner = probe(100);
    auto repeat = RepeatAction::create(inner.get(), 3);
    ASSERT_TRUE(repeat);
    const std::vector<RepeatRow> rows = {
        {0, 0.0f, 0, false},  {50, 0.5f, 0, false}, {50, 1.0f, 1, false},
        {50, 0.0f, 1, false},  // restarting step: its time does not count
        {50, 0.5f, 1, false}, {50, 1.0f, 2, false}, {50, 0.0f, 2, false},
        {50, 0.5f, 2, false}, {50, 1.0f, 3, true},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        repeat->step(rows[i].dt);
        EXPECT_FLOAT_EQ(inner->progress.back(), rows[i].innerProgress) << "frame " << i + 1;
        EXPECT_EQ(repeat->getRepeatCount(), rows[i].repeatCount) << "frame " << i + 1;
        EXPECT_EQ(repeat->isDone(), rows[i].done) << "frame " << i + 1;
    }
}

TEST(CompositeActionTest, RepeatForeverNeverFinishesAndForwardsPauseAndStop) {
    auto inner = probe(20);
    auto repeat = RepeatAction::createForever(inner.get());
    ASSERT_TRUE(repeat);
    for (int i = 0; i < 101; ++i) repeat->step(20);  // ends on a restarting step
    EXPECT_TRUE(repeat->isRuning());
    EXPECT_EQ(repeat->getRepeatCount(), 50);
    repeat->pause();
    EXPECT_TRUE(inner->isPaused());
    repeat->resume();
    EXPECT_TRUE(inner->isRuning());
    repeat->stop();
    EXPECT_TRUE(inner->isStopped());
}

TEST(CompositeActionTest, RefusedRepeatsAndDelays) {
    calv_test::LogCapture log;
    auto inner = probe(10);
    EXPECT_FALSE(RepeatAction::create(inner.get(), 0));
    EXPECT_TRUE(log.contains("Calvorine-960 [RepeatAction.cpp"));
    EXPECT_TRUE(log.contains("Action: Error!!! RepeatAction init fail !!! nullptr == action？0, repeatForever: 0, repeatTime: 0"));
    EXPECT_FALSE(RepeatAction::create(nullptr, 2));
    EXPECT_TRUE(log.contains("nullptr == action？1, repeatForever: 0, repeatTime: 2"));
    EXPECT_FALSE(RepeatAction::createForever(nullptr));
    EXPECT_FALSE(DelayAction::create(nullptr, 10));
    EXPECT_FALSE(DelayAction::create(inner.get(), -1));
    EXPECT_TRUE(DelayAction::create(inner.get(), 0));
}

TEST(CompositeActionTest, SequenceStepsTheNextItemInTheFollowingFrame) {
    auto a = probe(100);
    auto b = probe(100);
    auto seq = SequenceAction::create(a.get(), b.get());
    struct Row {
        size_t aUpdates, bUpdates;
        int current;
        bool done;
    };
    const std::vector<Row> rows = {{1, 0, 0, false}, {2, 0, 0, false}, {3, 0, 1, false},
                                   {3, 1, 1, false}, {3, 2, 1, false}, {3, 3, -1, true}};
    for (size_t i = 0; i < rows.size(); ++i) {
        seq->step(i == 0 ? 0.0f : 50.0f);
        EXPECT_EQ(a->progress.size(), rows[i].aUpdates) << "frame " << i + 1;
        EXPECT_EQ(b->progress.size(), rows[i].bUpdates) << "frame " << i + 1;
        EXPECT_EQ(seq->getCurrent(), rows[i].current) << "frame " << i + 1;
        EXPECT_EQ(seq->isDone(), rows[i].done) << "frame " << i + 1;
    }
    EXPECT_EQ(b->progress, (std::vector<float>{0.0f, 0.5f, 1.0f}));
}

TEST(CompositeActionTest, SequencePauseGoesToTheCurrentItemAndResetRestartsAll) {
    auto a = probe(10);
    auto b = probe(10);
    auto seq = SequenceAction::create(a.get(), b.get());
    seq->pause();  // no current item yet
    EXPECT_TRUE(a->isIniting());
    seq->resume();
    seq->step(0);
    seq->pause();
    EXPECT_TRUE(a->isPaused());
    EXPECT_TRUE(b->isIniting());
    seq->stop();
    EXPECT_TRUE(b->isStopped());
    seq->start();
    EXPECT_TRUE(a->isIniting());
    EXPECT_TRUE(b->isIniting());
}

TEST(CompositeActionTest, EmptyCompositesAreDoneAtOnce) {
    EXPECT_TRUE(SequenceAction::create(nullptr, nullptr)->isDone());
    EXPECT_TRUE(ParallelAction::create(nullptr, nullptr)->isDone());
    auto a = probe(10);
    auto seq = SequenceAction::create(nullptr, a.get());
    EXPECT_EQ(seq->size(), 1u);
    EXPECT_FALSE(seq->isDone());
}

TEST(CompositeActionTest, ParallelRunsTogetherUntilAllAreDone) {
    auto a = probe(100);
    auto b = probe(50);
    auto par = ParallelAction::create(a.get(), b.get());
    par->addAction(nullptr);
    EXPECT_EQ(par->size(), 2u);
    par->step(0);
    par->step(50);
    EXPECT_TRUE(b->isDone());
    EXPECT_FALSE(par->isDone());
    par->step(50);
    EXPECT_TRUE(par->isDone());
    EXPECT_EQ(b->progress.size(), 2u);  // a finished item ignores further steps
    EXPECT_EQ(a->progress, (std::vector<float>{0.0f, 0.5f, 1.0f}));
}

TEST(CompositeActionTest, DelayStartsStrictlyAfterItsDelay) {
    auto a = probe(100);
    auto delay = DelayAction::create(a.get(), 500);
    struct Row {
        float dt;
        bool started;
        size_t updates;
        bool done;
    };
    const std::vector<Row> rows = {{0, false, 0, false},   {250, false, 0, false}, {250, false, 0, false},
                                   {10, true, 1, false},   {50, true, 2, false},   {50, true, 3, true}};
    for (size_t i = 0; i < rows.size(); ++i) {
        delay->step(rows[i].dt);
        EXPECT_EQ(delay->isStarted(), rows[i].started) << "frame " << i + 1;
        EXPECT_EQ(a->progress.size(), rows[i].updates) << "frame " << i + 1;
        EXPECT_EQ(delay->isDone(), rows[i].done) << "frame " << i + 1;
    }
    EXPECT_FLOAT_EQ(a->progress[0], 0.0f);  // the delayed action's first step does not count
}

TEST(CompositeActionTest, DelayForwardsActorAndPausesOnlyOnceStarted) {
    auto a = probe(100);
    auto delay = DelayAction::create(a.get(), 100);
    auto* actor = reinterpret_cast<Actor*>(0x20);
    delay->setActor(actor);
    EXPECT_EQ(a->getActor(), actor);
    EXPECT_EQ(delay->getActor(), actor);
    delay->step(0);
    delay->pause();
    EXPECT_TRUE(a->isIniting());  // not started yet: not forwarded
    delay->resume();
    delay->step(150);
    delay->pause();
    EXPECT_TRUE(a->isPaused());
}

TEST(CompositeActionTest, BuilderNestsOutwardsAndTagsTheOutermost) {
    auto a = probe(100);
    ActionBuilder builder;
    builder.setAction(a).setDelay(500).setRepeatTime(2).setTag("move").setGroupTag("emitters").build();
    auto* repeat = dynamic_cast<RepeatAction*>(builder.m_action.get());
    ASSERT_NE(repeat, nullptr);
    auto* delay = dynamic_cast<DelayAction*>(repeat->getInnerAction());
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->getInnerAction(), a.get());
    EXPECT_EQ(repeat->getTag(), "move");
    EXPECT_EQ(repeat->getGroupTag(), "emitters");
    EXPECT_EQ(a->getTag(), "");
}

TEST(CompositeActionTest, BuilderRunWithAddsToAnExistingParallel) {
    auto a = probe(10), b = probe(10), c = probe(10);
    ActionBuilder builder;
    builder.setAction(a).runWith(b).runWith(c).build();
    auto* par = dynamic_cast<ParallelAction*>(builder.getAction().get());
    ASSERT_NE(par, nullptr);
    EXPECT_EQ(par->size(), 3u);
}

TEST(CompositeActionTest, BuilderAfterAndBeforeOrderTheRuns) {
    struct Order : Probe {
        Order(std::vector<char>* log, char name) : Probe(10), m_log(log), m_name(name) {}
        void onStart() override { m_log->push_back(m_name); }
        std::vector<char>* m_log;
        char m_name;
    };
    std::vector<char> started;
    VRC::SharePtr<Action> a(new Order(&started, 'a')), b(new Order(&started, 'b')), c(new Order(&started, 'c'));
    ActionBuilder builder;
    builder.setAction(a).afterWith(b).beforeWith(c).build();  // c, then (a, b)
    for (int i = 0; i < 20 && !builder.m_action->isDone(); ++i) builder.m_action->step(10);
    EXPECT_TRUE(builder.m_action->isDone());
    EXPECT_EQ(started, (std::vector<char>{'c', 'a', 'b'}));
}

TEST(CompositeActionTest, BuilderRefusalsLeaveNoAction) {
    calv_test::LogCapture log;
    struct Case {
        const char* name;
        std::function<void(ActionBuilder&)> steps;
    };
    const std::vector<Case> cases = {
        {"negative delay", [](ActionBuilder& b) { b.setDelay(-1); }},
        {"zero runs", [](ActionBuilder& b) { b.setRepeatTime(0); }},
        {"negative runs", [](ActionBuilder& b) { b.setRepeatTime(-3); }},
        {"refusal sticks", [](ActionBuilder& b) { b.setDelay(-5).setRepeatTime(2).runWith(probe(1)).setDelay(1); }},
        {"null partner", [](ActionBuilder& b) { b.afterWith(nullptr); }},
    };
    for (const auto& c : cases) {
        ActionBuilder builder;
        builder.setAction(probe(10));
        c.steps(builder);
        builder.setTag("x").build();
        EXPECT_FALSE(builder.m_action) << c.name;
    }
    ActionBuilder empty;
    EXPECT_FALSE(empty.setRepeatForver().build().m_action);
}

TEST(CompositeActionTest, BuilderInterpolatorGoesOnTheCurrentAction) {
    struct Half : Interpolator {
        float interpolate(float p) override { return p / 2; }
    };
    auto a = probe(100);
    ActionBuilder builder;
    builder.setAction(a).setInterpolator(VRC::SharePtr<Interpolator>(new Half)).setDelay(0).build();
    for (int i = 0; i < 3; ++i) builder.m_action->step(100);
    EXPECT_EQ(a->progress, (std::vector<float>{0.0f, 0.5f}));
}

}  // namespace
