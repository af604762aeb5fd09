// The effect manager's bus objects: translators and timer attached at
// construction, the action manager and detection actions made by init, and
// the frame's event step that serves them all.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "effect/base/EffectManager.h"
#include "effect/base/tests/EffectManagerTestSupport.h"
#include "effect/effect_framework/action/ActionManager.h"
#include "effect/effect_framework/action/DetectActionSystem.h"
#include "effect/effect_framework/action/tests/ActionTestSupport.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvents.h"

using namespace VQE;

namespace {

struct Seen : VQS::IEventProducer {
    std::vector<float> distances;
    bool distance(const VQS::NtfEvent<VQS::HandDistanceEvent>* e) {
        distances.push_back(e->m_data.distance);
        return true;
    }
    std::vector<uint32_t> faceActions;
    std::vector<uint32_t> timers;
    bool face(const VQS::NtfEvent<VQS::FaceActionEvent>* e) {
        faceActions.push_back(e->m_data.actionId);
        return true;
    }
    bool timer(const VQS::NtfEvent<VQS::TimerEvent>* e) {
        timers.push_back(e->m_data.timerId);
        return true;
    }
};

}  // namespace

namespace {

// One face posted the way the face adapter posts it (through the manager, as a
// detection result) becomes "appeared" then "has face" in the same frame.
void expectOneFaceBecomesFaceActions(EffectManager& manager) {
    Seen seen;
    seen.InitEventSystem(manager.getEventSystem());
    seen.addConsumerFunc(&Seen::face);
    algorithm_result_face_st faces;
    faces.face_info.face_count = 1;
    VQS::IEventProducer& producer = manager;
    ASSERT_TRUE(producer.outsideNtfEvent(VQS::NtfEvent<algorithm_result_face_st>(faces, VQS::EVENT_QUEUE_LAYER_3)));
    manager.processEvents();
    EXPECT_EQ(seen.faceActions, (std::vector<uint32_t>{65536, 2097152}));
    seen.InitEventSystem(nullptr);
}

}  // namespace

TEST(EffectManagerEvents, FaceResultBecomesFaceActionsInTheSameFrame) {
    EffectManager manager;
    expectOneFaceBecomesFaceActions(manager);
}

TEST(EffectManagerEvents, AnInstanceInitialisedAgainAfterReleaseStillTranslates) {
    EffectManager manager;
    const uint64_t faceResults = VQS::NtfEvent<algorithm_result_face_st>::getEventKeyStatic();
    ASSERT_EQ(manager.init(nullptr, &em_test::noFinder, "unit", nullptr), 0);
    const size_t attached = manager.getEventSystem()->consumerCount(faceResults);
    ASSERT_GE(attached, 1u);
    manager.release();
    // The translators freed by release left the bus with them.
    EXPECT_EQ(manager.getEventSystem()->consumerCount(faceResults), attached - 1);
    ASSERT_EQ(manager.init(nullptr, &em_test::noFinder, "unit", nullptr), 0);
    EXPECT_EQ(manager.getEventSystem()->consumerCount(faceResults), attached);
    expectOneFaceBecomesFaceActions(manager);
    manager.release();
}

TEST(EffectManagerEvents, ScriptTimersAreServed) {
    EffectManager manager;
    Seen seen;
    seen.InitEventSystem(manager.getEventSystem());
    seen.addConsumerFunc(&Seen::timer);
    VQS::TimerReqEvent request{VQS::TimerEvent{42, VQS::VQE_TIMER_EVENT_ONCE, 1}, true};
    ASSERT_TRUE(manager.getEventSystem()->reqEvent(VQS::ReqEvent<VQS::TimerReqEvent>(request)));
    manager.processEvents();
    for (int frame = 0; frame < 50 && seen.timers.empty(); ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        manager.processEvents();
    }
    EXPECT_EQ(seen.timers, (std::vector<uint32_t>{42}));
    seen.InitEventSystem(nullptr);
}

TEST(EffectManagerEvents, InitMakesTheActionManagerAndDetectionActions) {
    EffectManager manager;
    EXPECT_EQ(manager.getActionManager(), nullptr);
    manager.processEvents();  // nothing to step yet
    ASSERT_EQ(manager.init(nullptr, &em_test::noFinder, "unit", nullptr), 0);
    ActionManager* actions = manager.getActionManager();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->isRuning());
    ASSERT_NE(manager.getDetectActionSystem(), nullptr);

    // An action advances with the frame clock.
    auto probe = actiontest::probe(1000000.0f);
    actions->addAction(probe.get());
    manager.processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    manager.processEvents();
    ASSERT_FALSE(probe->progress.empty());
    EXPECT_GT(probe->progress.back(), 0.0f);
    EXPECT_LT(probe->progress.back(), 0.01f);
}

TEST(EffectManagerEvents, HandDistancesAreMeasuredAgainstTheDisplay) {
    EffectManager manager;
    manager.setDisplayMetric(1000, 100);
    Seen seen;
    seen.InitEventSystem(manager.getEventSystem());
    seen.addConsumerFunc(&Seen::distance);
    algorithm_result_hand_st hands;
    hands.hand_count = 2;
    hands.hands[0].info.rect = AIRect{0, 0, 100, 100};
    hands.hands[1].info.rect = AIRect{300, 0, 400, 100};
    VQS::IEventProducer& producer = manager;
    ASSERT_TRUE(producer.outsideNtfEvent(VQS::NtfEvent<algorithm_result_hand_st>(hands, VQS::EVENT_QUEUE_LAYER_3)));
    manager.processEvents();
    ASSERT_EQ(seen.distances.size(), 1u);
    EXPECT_FLOAT_EQ(seen.distances[0], 0.3f);
    seen.InitEventSystem(nullptr);
}
