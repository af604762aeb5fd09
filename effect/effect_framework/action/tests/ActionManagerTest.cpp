#include "effect/effect_framework/action/ActionManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "effect/effect_framework/action/ActionSet.h"
#include "effect/effect_framework/action/tests/ActionTestSupport.h"

using actiontest::probe;
using actiontest::Probe;
using namespace VQE;

namespace {

// Records the dt of every step it gets.
class DtProbe : public Action {
public:
    std::vector<float> dts;
    void step(float dt) override {
        if (isIniting() || isRuning()) dts.push_back(dt);
        Action::step(dt);
    }
};

Actor* actorAt(uintptr_t v) { return reinterpret_cast<Actor*>(v); }

TEST(ActionManagerTest, ManagerTimeTraces) {
    struct Op {
        const char* op;  // "update", "pause", "resume", "stop", "start"
        long long now;
    };
    struct Case {
        const char* name;
        std::vector<Op> ops;
        std::vector<float> dts;
    };
    const std::vector<Case> cases = {
        {"first update after start steps 0 ms", {{"update", 1000}, {"update", 1016}, {"update", 1040}}, {0, 16, 24}},
        {"paused time is lost",
         {{"update", 1000}, {"pause", 0}, {"update", 1016}, {"update", 1500}, {"resume", 0}, {"update", 1516}, {"update", 1532}},
         {0, 0, 16}},
        {"stopped time is lost", {{"update", 10}, {"stop", 0}, {"update", 20}, {"start", 0}, {"update", 900}, {"update", 950}},
         {0, 0, 50}},
        {"a clock set back steps 0 ms", {{"update", 5000}, {"update", 4000}, {"update", 4010}}, {0, 0, 10}},
    };
    for (const auto& c : cases) {
        ActionManager manager;
        VRC::SharePtr<DtProbe> a(new DtProbe);
        manager.addAction(a.get());
        manager.start();
        for (const Op& op : c.ops) {
            const std::string name = op.op;
            if (name == "update") manager.update(op.now);
            if (name == "pause") manager.pause();
            if (name == "resume") manager.resume();
            if (name == "stop") manager.stop();
            if (name == "start") manager.start();
        }
        EXPECT_EQ(a->dts, c.dts) << c.name;
    }
}

TEST(ActionManagerTest, StateTable) {
    ActionManager m;
    EXPECT_FALSE(m.isRuning());
    m.pause();
    EXPECT_FALSE(m.isPaused());  // only from running
    m.resume();
    EXPECT_FALSE(m.isRuning());  // only from paused
    m.start();
    EXPECT_TRUE(m.isRuning());
    m.pause();
    EXPECT_TRUE(m.isPaused());
    m.start();
    EXPECT_TRUE(m.isPaused());  // start only from initing or stopped
    m.stop();
    EXPECT_TRUE(m.isStopped());
    m.start();
    EXPECT_TRUE(m.isRuning());
}

TEST(ActionManagerTest, NothingIsSteppedUnlessRunning) {
    ActionManager m;
    auto a = probe(100);
    m.addAction(a.get());
    m.update(100);
    EXPECT_TRUE(a->progress.empty());
}

TEST(ActionManagerTest, AddingTwiceRegistersOnceAndDoesNotRestart) {
    ActionManager m;
    m.start();
    auto a = probe(100);
    m.addAction(a.get());
    m.update(1000);
    m.update(1050);
    m.addAction(a.get());
    EXPECT_EQ(m.actionCount(), 1u);
    m.update(1100);
    EXPECT_TRUE(a->isDone());
    EXPECT_EQ(a->progress, (std::vector<float>{0.0f, 0.5f, 1.0f}));
}

TEST(ActionManagerTest, DoneActionsAreRemovedNextUpdateWithoutAStep) {
    ActionManager m;
    m.start();
    auto a = probe(0);
    m.addAction(a.get());
    m.update(10);
    EXPECT_TRUE(a->isDone());
    EXPECT_TRUE(m.isRegistered(a.get()));
    m.update(20);
    EXPECT_FALSE(m.isRegistered(a.get()));
    EXPECT_EQ(a->progress.size(), 1u);
    EXPECT_EQ(a->getRefCount(), 1);  // the manager released its reference

    m.addAction(a.get());  // done and removed: starts again from the beginning
    EXPECT_TRUE(a->isIniting());
    m.update(30);
    EXPECT_EQ(a->progress.size(), 2u);
}

TEST(ActionManagerTest, ManagerKeepsActionsAliveUntilRemoved) {
    ActionManager m;
    m.start();
    bool destroyed = false;
    struct Watched : Probe {
        explicit Watched(bool* flag) : Probe(0), m_flag(flag) {}
        ~Watched() override { *m_flag = true; }
        bool* m_flag;
    };
    m.addAction(new Watched(&destroyed));
    m.update(1);
    EXPECT_FALSE(destroyed);
    m.update(2);
    EXPECT_TRUE(destroyed);
}

TEST(ActionManagerTest, StoppedAndPausedActionsStayRegisteredAndAreSkipped) {
    ActionManager m;
    m.start();
    auto stopped = probe(100), paused = probe(100);
    m.addAction(stopped.get());
    m.addAction(paused.get());
    m.update(1);
    stopped->stop();
    m.pauseAction(paused.get());
    m.update(50);
    m.update(100);
    EXPECT_TRUE(m.isRegistered(stopped.get()));
    EXPECT_TRUE(m.isRegistered(paused.get()));
    EXPECT_EQ(stopped->progress.size(), 1u);
    EXPECT_EQ(paused->progress.size(), 1u);
    m.resumeAction(paused.get());
    m.update(125);
    EXPECT_FLOAT_EQ(paused->progress.back(), 0.25f);  // continues where it was
}

TEST(ActionManagerTest, ActorsGroupTheirActions) {
    ActionManager m;
    m.start();
    auto a1 = probe(100), a2 = probe(100), b1 = probe(100);
    a1->setActor(actorAt(0x100));
    a2->setActor(actorAt(0x100));
    b1->setActor(actorAt(0x200));
    for (auto* a : {a1.get(), a2.get(), b1.get()}) m.addAction(a);
    ASSERT_NE(m.actorInfo(actorAt(0x100)), nullptr);
    EXPECT_EQ(m.actorInfo(actorAt(0x100))->m_actions, (std::vector<Action*>{a1.get(), a2.get()}));

    m.pauseActor(actorAt(0x100));
    EXPECT_TRUE(a1->isPaused() && a2->isPaused());
    EXPECT_FALSE(b1->isPaused());
    m.resumeActor(actorAt(0x100));
    EXPECT_FALSE(a1->isPaused() || a2->isPaused());
    m.pauseActor(actorAt(0x999));  // unknown: ignored

    m.removeAction(a1.get());
    ASSERT_NE(m.actorInfo(actorAt(0x100)), nullptr);  // the entry stays
    EXPECT_EQ(m.actorInfo(actorAt(0x100))->m_actions, (std::vector<Action*>{a2.get()}));
    m.removeAction(actorAt(0x100));
    EXPECT_EQ(m.actorInfo(actorAt(0x100)), nullptr);
    EXPECT_FALSE(m.isRegistered(a2.get()));
    EXPECT_TRUE(m.isRegistered(b1.get()));
}

TEST(ActionManagerTest, RemovesByTagGroupTagAndCondition) {
    ActionManager m;
    auto a = probe(1), b = probe(1), c = probe(1);
    a->setTag("x");
    b->setTag("y");
    b->setGroupTag("g");
    c->setGroupTag("g");
    for (auto* p : {a.get(), b.get(), c.get()}) m.addAction(p);
    m.removeActionByTag("x");
    EXPECT_FALSE(m.isRegistered(a.get()));
    m.removeActionByGroupTag("g");
    EXPECT_EQ(m.actionCount(), 0u);
    m.addAction(a.get());
    m.removeActionByCondition([&](ActionRegistInfo* info) { return info->m_action.get() == a.get(); });
    EXPECT_EQ(m.actionCount(), 0u);
}

TEST(ActionManagerTest, ActionRemovedByAnotherDuringAnUpdateIsNotStepped) {
    ActionManager m;
    m.start();
    auto victim = probe(100);
    struct Remover : Probe {
        Remover(ActionManager* m, Action* v) : Probe(100), m_manager(m), m_victim(v) {}
        void onUpdate(float p) override {
            Probe::onUpdate(p);
            m_manager->removeAction(m_victim);
        }
        ActionManager* m_manager;
        Action* m_victim;
    };
    VRC::SharePtr<Remover> remover(new Remover(&m, victim.get()));
    m.addAction(remover.get());
    m.addAction(victim.get());
    m.update(1);
    // Whichever went first, the victim is gone and was stepped at most once.
    EXPECT_FALSE(m.isRegistered(victim.get()));
    EXPECT_LE(victim->progress.size(), 1u);
    m.update(2);
    EXPECT_LE(victim->progress.size(), 1u);
}

TEST(ActionSetTest, NeedsAManager) { EXPECT_FALSE(ActionSet::create(nullptr)); }

TEST(ActionSetTest, StartsPausesStopsAndRemovesByTag) {
    ActionManager m;
    m.start();
    auto set = ActionSet::create(&m);
    auto a = probe(100);
    a->setTag("spin");
    set->addAction(a.get());
    EXPECT_FALSE(m.isRegistered(a.get()));  // adding does not register
    set->startAction("spin");
    EXPECT_TRUE(m.isRegistered(a.get()));
    set->pauseAction("spin");
    EXPECT_TRUE(a->isPaused());
    set->resumeAction("spin");
    set->stopAction("spin");
    EXPECT_TRUE(a->isStopped());
    set->startAction("spin");  // a stopped action begins again
    EXPECT_TRUE(a->isIniting());
    set->startAction("unknown");
    set->removeAction("spin");
    EXPECT_FALSE(m.isRegistered(a.get()));
    EXPECT_TRUE(a->isStopped());
    EXPECT_EQ(set->size(), 0u);
}

TEST(ActionSetTest, SecondActionUnderATagReplacesAndUnregistersTheFirst) {
    ActionManager m;
    auto set = ActionSet::create(&m);
    auto first = probe(100), second = probe(100);
    first->setTag("t");
    second->setTag("t");
    set->addAction(first.get());
    set->startAction("t");
    set->addAction(second.get());
    EXPECT_FALSE(m.isRegistered(first.get()));
    EXPECT_FALSE(first->isStopped());  // removed without being stopped
    EXPECT_EQ(set->getAction("t"), second.get());
    set->addAction(second.get());  // the same action again changes nothing
    EXPECT_EQ(set->size(), 1u);
}

TEST(ActionSetTest, AllActionOperationsAndDestruction) {
    ActionManager m;
    m.start();
    auto a = probe(100), b = probe(100);
    a->setTag("a");
    b->setTag("b");
    {
        auto set = ActionSet::create(&m);
        set->addAction(a.get());
        set->addAction(b.get());
        set->startAllAction();
        EXPECT_EQ(m.actionCount(), 2u);
        m.update(1);
        set->pauseAllAction();
        EXPECT_TRUE(a->isPaused() && b->isPaused());
        set->resumeAllAction();
        EXPECT_TRUE(a->isRuning() && b->isRuning());
        set->stopAllAction();
        EXPECT_TRUE(a->isStopped() && b->isStopped());
        set->startAllAction();  // registered but stopped: they begin again
        EXPECT_TRUE(a->isIniting() && b->isIniting());
    }
    EXPECT_EQ(m.actionCount(), 0u);
    EXPECT_TRUE(a->isStopped() && b->isStopped());
}

}  // namespace
