#include "effect/effect_framework/event/VqeEvents.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "effect/effect_framework/event/EventTrigger.h"
#include "effect/effect_framework/event/VqeEventSystem.h"

using namespace VQS;

namespace {

struct KindRow {
    const char* name;
    int size;      // getSelfSize of the notification
    int expected;  // the event size the kinds are known by
    int layer;
    int expectedLayer;
    uint64_t key;
};

#define KIND(T, SIZE, LAYER) \
    KindRow { #T, NtfEvent<T>().getSelfSize(), SIZE, kEventLayer<T>, LAYER, NtfEvent<T>::getEventKeyStatic() }

TEST(VqeEventsTest, KindsHaveTheirSizesLayersAndDistinctKeys) {
    const std::vector<KindRow> rows = {
        KIND(TouchEvent, 32, 2),
        KIND(TimerEvent, 32, 2),
        KIND(AnimationEvent, 408, 2),
        KIND(ARActionEvent, 160, 2),
        KIND(DistanceEvent, 280, 2),
        KIND(VisualEvent, 280, 2),
        KIND(TouchLuaEvent, 144, 2),
        KIND(EffectReadyEvent, 144, 2),
        KIND(EffectEvent, 32, 2),
        KIND(DisplayMetricEvent, 24, 2),
        KIND(ComposerNodeEvent, 408, 2),
        KIND(HistogramEvent, 1296, 2),
        KIND(MusicMetadataEvent, 24, 2),
        KIND(RCValueChangedEvent, 152, 2),
        KIND(FaceAttributeEvent, 1144, 3),
        KIND(FaceFeatureEvent, 32, 3),
        KIND(FaceAgeEvent, 32, 3),
        KIND(SnapshotDetectEvent, 24, 3),
        KIND(NewPlaneEvent, 96, 3),
        KIND(FaceActionEvent, 32, 3),
        KIND(ExpressionEvent, 424, 3),
        KIND(HandGestureEvent, 24, 3),
        KIND(HandSeqActionEvent, 24, 3),
        KIND(HandDistanceEvent, 24, 3),
        KIND(ActionDetectStaticEvent, 32, 3),
        KIND(ActionDetectSequenceEvent, 32, 3),
        KIND(FacePetActionDetectEvent, 32, 3),
        KIND(AudioEvent, 24, 4),
        KIND(MsgEvent, 544, 5),
        KIND(CaptureEvent, 24, 5),
        KIND(RecodeVedioEvent, 24, 5),
        KIND(FeatureEvent, 152, 5),
        KIND(MemojiEvent, 24, 5),
        KIND(MemojiResultEvent, 528, 5),
        KIND(MergeEndEvent, 24, 5),
        KIND(HitEmptyPlaneEvent, 32, 5),
        KIND(CarDetectEvent, 64, 2),
        KIND(LicensePlateDetectEvent, 24, 2),
        KIND(TransitionUpdateEvent, 24, 2),
        KIND(NetworkResponseEvent, 24, 2),
        KIND(Sticker3DDrawEvent, 24, 2),
        KIND(AudioControlEvent, 40, 2),
        KIND(AudioVolumeControlEvent, 24, 2),
        KIND(Audio3DParamControlEvent, 32, 2),
        KIND(ManipulateEvent, 24, 2),
    };
    std::set<uint64_t> keys;
    for (const KindRow& r : rows) {
        EXPECT_EQ(r.size, r.expected) << r.name;
        EXPECT_EQ(r.layer, r.expectedLayer) << r.name;
        EXPECT_TRUE(keys.insert(r.key).second) << r.name;
    }
    // Notifications and requests over one payload are different types.
    EXPECT_NE(NtfEvent<TimerReqEvent>::getEventKeyStatic(), ReqEvent<TimerReqEvent>::getEventKeyStatic());
    EXPECT_EQ(ReqEvent<TimerReqEvent>().getSelfSize(), 32);
    EXPECT_EQ(NtfEvent<TouchEvent>().getContentOffset(), 16);
}
#undef KIND

TEST(VqeEventsTest, DefaultsAndCodes) {
    NtfEvent<FaceActionEvent> face;
    EXPECT_EQ(face.m_layer, 2);
    EXPECT_EQ(face.m_forwardToEngine, 1);
    EXPECT_EQ(face.m_data.faceIndex, -1);
    EXPECT_EQ(face.m_data.actionId, 0u);
    EXPECT_EQ(face.m_data.extActionId, 0u);
    NtfEvent<ExpressionEvent> expr;
    EXPECT_EQ(expr.m_data.faceCount, 0);
    EXPECT_EQ(makeNtfEvent(MsgEvent{}).m_layer, 5);

    EXPECT_EQ(VQE_HUMAN_FACE_ACTION_MOUTH_POUT_DISAPPEAR, 134217728u);
    EXPECT_EQ(VQE_HUMAN_FACE_ACTION_EYE_BLINK_DISAPPEAR, 4194304u);
    EXPECT_EQ(VQE_FACE_EXPRESS_NEUTRAL, 8192u);
    EXPECT_EQ(VQE_FACE_EXPRESS_HAPPY, 1024u);
    EXPECT_EQ(HAND_GESTURE_AVENGERS, 46u);
    EXPECT_EQ(HAND_GESTURE_NARUTO7, 39u);
    EXPECT_EQ(VQE_ACTION_DETECT_LEFT_STRONG_DISAPPEAR, 65536u);
    EXPECT_EQ(VQE_ACTION_DETECT_RIGHT_HALF_HEART_DISAPPEAR, 134217728u);
}

TEST(VqeEventsTest, CopyEventTextCutsAndTerminates) {
    char field[8];
    copyEventText(field, "abcdefghijk");
    EXPECT_STREQ(field, "abcdefg");
    copyEventText(field, "ab");
    EXPECT_STREQ(field, "ab");
    EXPECT_EQ(field[7], 0);
    copyEventText(field, nullptr);
    EXPECT_STREQ(field, "");
}

// A script base in miniature: overrides a few hooks and records what arrives.
class Trigger : public EventTrigger {
public:
    std::vector<std::string> calls;
    bool handleFaceActionEvent(const NtfEvent<FaceActionEvent>* e) override {
        calls.push_back("face" + std::to_string(e->m_data.actionId));
        return true;
    }
    bool handleTimerEvent(const NtfEvent<TimerEvent>* e) override {
        calls.push_back("timer" + std::to_string(e->m_data.timerId));
        return true;
    }
    bool handleFaceAttributeEvent(const NtfEvent<FaceFeatureEvent>*) override {
        calls.push_back("smile");
        return true;
    }
    bool handleEffectEvent(const NtfEvent<EffectEvent>*) override {
        calls.push_back("effect");
        return true;
    }
};

TEST(VqeEventsTest, TriggerHooksReceiveTheirKindsThroughOverrides) {
    VqeEventSystem bus;
    {
        Trigger trigger;
        trigger.InitEventSystem(&bus);
        EXPECT_EQ(trigger.subscriptionCount(), 19u);

        FaceActionEvent face;
        face.actionId = VQE_HUMAN_FACE_ACTION_MOUTH_AH;
        bus.ntfEvent(makeNtfEvent(face));
        TimerEvent timer{};
        timer.timerId = 9;
        bus.ntfEvent(makeNtfEvent(timer));
        bus.ntfEvent(makeNtfEvent(FaceFeatureEvent{}));
        bus.ntfEvent(makeNtfEvent(EffectEvent{}));  // not subscribed by the trigger
        bus.ntfEvent(makeNtfEvent(TouchEvent{}));   // default hook
        EXPECT_EQ(bus.processNtf(10000), 5);
        EXPECT_EQ(trigger.calls, (std::vector<std::string>{"timer9", "face4", "smile"}));
    }
    EXPECT_EQ(bus.consumerCount(NtfEvent<FaceActionEvent>::getEventKeyStatic()), 0u);
    EXPECT_EQ(bus.consumerCount(NtfEvent<DisplayMetricEvent>::getEventKeyStatic()), 0u);

    Trigger detached;
    detached.InitEventSystem(nullptr);
    EXPECT_EQ(detached.subscriptionCount(), 0u);
}

}  // namespace
