#include <gtest/gtest.h>

#include <memory>

#include "effect/base/EffectEventTriggers.h"

using namespace VQE;

namespace {

template <class T>
std::shared_ptr<VQS::IEvent> proto(const T& payload) {
    return std::make_shared<VQS::NtfEvent<T>>(payload);
}

EventToAction rule(std::vector<std::shared_ptr<VQS::IEvent>> events) {
    EventToAction r;
    r.eventFlags.assign(events.size(), false);
    r.events = std::move(events);
    return r;
}

}  // namespace

TEST(EffectEventTriggers, PayloadRulesPerKind) {
    VQS::FaceActionEvent fa{0, 0x6, 0};
    EXPECT_TRUE(triggers::matches(fa, VQS::FaceActionEvent{0, 0x2, 0}));   // shares a bit
    EXPECT_FALSE(triggers::matches(fa, VQS::FaceActionEvent{0, 0x8, 0}));  // no common bit
    EXPECT_FALSE(triggers::matches(fa, VQS::FaceActionEvent{1, 0x2, 0}));  // other face

    EXPECT_TRUE(triggers::matches(VQS::HandGestureEvent{1, 5}, VQS::HandGestureEvent{1, 5}));
    EXPECT_FALSE(triggers::matches(VQS::HandGestureEvent{1, 5}, VQS::HandGestureEvent{1, 6}));

    EXPECT_TRUE(triggers::matches(VQS::HandDistanceEvent{0, 0.5f}, VQS::HandDistanceEvent{0, 0.6f}));
    EXPECT_FALSE(triggers::matches(VQS::HandDistanceEvent{0, 0.5f}, VQS::HandDistanceEvent{0, 0.5f}));

    VQS::AnimationEvent a{};
    VQS::copyEventText(a.featureTag, "sticker");
    VQS::copyEventText(a.entityName, "cat");
    VQS::copyEventText(a.animationClipName, "jump");
    a.eventCode = VQS::VQE_ANIMATION_END;
    VQS::AnimationEvent b = a;
    EXPECT_TRUE(triggers::matches(a, b));
    VQS::copyEventText(b.animationClipName, "run");
    EXPECT_FALSE(triggers::matches(a, b));

    VQS::FeatureEvent f1{}, f2{};
    VQS::copyEventText(f1.featureTag, "tagA");
    VQS::copyEventText(f2.featureTag, "tagA");
    f2.eventCode = VQS::VQE_FEATURE_START;
    EXPECT_TRUE(triggers::matches(f1, f2));  // the tag alone decides

    EXPECT_TRUE(triggers::matches(VQS::TimerEvent{7, VQS::VQE_TIMER_EVENT_ONCE, 10},
                                  VQS::TimerEvent{7, VQS::VQE_TIMER_EVENT_CIRCLE, 99}));
    EXPECT_TRUE(triggers::matches(VQS::FacePetActionDetectEvent{1, 2, 3}, VQS::FacePetActionDetectEvent{1, 2, 3}));
    EXPECT_FALSE(triggers::matches(VQS::FacePetActionDetectEvent{1, 2, 3}, VQS::FacePetActionDetectEvent{1, 9, 3}));
    EXPECT_FALSE(triggers::matches(VQS::CarDetectEvent{1, 2, {}}, VQS::CarDetectEvent{1, 3, {}}));
    EXPECT_TRUE(triggers::matches(VQS::LicensePlateDetectEvent{4, 1}, VQS::LicensePlateDetectEvent{4, 1}));
}

TEST(EffectEventTriggers, RuleIsDueOnlyWhenEveryTriggerIsMarked) {
    std::vector<EventToAction> table;
    table.push_back(rule({proto(VQS::TouchEvent{VQS::VQE_SCREEN_TOUCH, 0, 0}),
                          proto(VQS::TimerEvent{3, VQS::VQE_TIMER_EVENT_ONCE, 0})}));
    table.push_back(rule({}));

    EXPECT_EQ(1, triggers::mark(table, VQS::NtfEvent<VQS::TouchEvent>(VQS::TouchEvent{VQS::VQE_SCREEN_TOUCH, 1, 1})));
    EXPECT_FALSE(triggers::isDue(table[0]));
    // Another kind with the same leading bytes never marks a trigger of a different kind.
    EXPECT_EQ(0, triggers::mark(table, VQS::NtfEvent<VQS::CaptureEvent>(VQS::CaptureEvent{VQS::VQE_CAPTURE_ONCE})));
    EXPECT_EQ(1, triggers::mark(table, VQS::NtfEvent<VQS::TimerEvent>(VQS::TimerEvent{3, VQS::VQE_TIMER_EVENT_ONCE, 0})));
    EXPECT_TRUE(triggers::isDue(table[0]));
    EXPECT_FALSE(triggers::isDue(table[1]));  // a rule without triggers never runs

    triggers::clearMarks(table);
    EXPECT_FALSE(triggers::isDue(table[0]));
}
