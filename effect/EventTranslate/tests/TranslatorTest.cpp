// The translators and the timer on a real bus: what each turns its inputs
// into, frame after frame.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/EventTranslate/ActionDetectTranslator.h"
#include "effect/EventTranslate/ExpressDetectTranslator.h"
#include "effect/EventTranslate/FaceDetectTranslator.h"
#include "effect/EventTranslate/FacePetDetectTranslator.h"
#include "effect/EventTranslate/HandGestureTranslator.h"
#include "effect/EventTranslate/Timer.h"
#include "effect/EventTranslate/TouchTranslator.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEventDefine.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "effect/effect_framework/event/VqeEvents.h"

using namespace VQS;

namespace {

// Every translator output as "kind index value" in delivery order.
struct Trace : IEventProducer {
    std::vector<std::string> lines;
    void add(const std::string& kind, int index, long long value) {
        lines.push_back(kind + " " + std::to_string(index) + " " + std::to_string(value));
    }
    bool face(const NtfEvent<FaceActionEvent>* e) {
        EXPECT_EQ(e->m_layer, EVENT_QUEUE_LAYER_3);
        add("face", e->m_data.faceIndex, e->m_data.actionId);
        return true;
    }
    bool gesture(const NtfEvent<HandGestureEvent>* e) {
        add("gesture", e->m_data.handIndex, e->m_data.actionId);
        return true;
    }
    bool seq(const NtfEvent<HandSeqActionEvent>* e) {
        add("seq", e->m_data.handIndex, e->m_data.actionId);
        return true;
    }
    bool distance(const NtfEvent<HandDistanceEvent>* e) {
        add("distance", e->m_data.handIndex, static_cast<long long>(e->m_data.distance * 1000.0f + 0.5f));
        return true;
    }
    bool action(const NtfEvent<ActionDetectStaticEvent>* e) {
        add("static", e->m_data.index, e->m_data.actionDetectResult);
        return true;
    }
    bool sequence(const NtfEvent<ActionDetectSequenceEvent>* e) {
        add("sequence", e->m_data.index, e->m_data.actionDetectResult);
        return true;
    }
    bool pet(const NtfEvent<FacePetActionDetectEvent>* e) {
        add("pet " + std::to_string(e->m_data.faceId), e->m_data.faceIndex, e->m_data.facePetActionDetectResult);
        return true;
    }
    bool touch(const NtfEvent<TouchEvent>* e) {
        EXPECT_EQ(e->m_layer, EVENT_QUEUE_LAYER_2);
        add("touch", e->m_data.eventCode, static_cast<long long>(e->m_data.screenPosX * 10 + e->m_data.screenPosY));
        return true;
    }
    bool timer(const NtfEvent<TimerEvent>* e) {
        add("timer", static_cast<int>(e->m_data.timerId), e->m_data.milliSeconds);
        return true;
    }
    bool expression(const NtfEvent<ExpressionEvent>* e) {
        add("expression", e->m_data.faceCount, e->m_data.expType[0]);
        return true;
    }
    void subscribeAll() {
        addConsumerFunc(&Trace::face);
        addConsumerFunc(&Trace::gesture);
        addConsumerFunc(&Trace::seq);
        addConsumerFunc(&Trace::distance);
        addConsumerFunc(&Trace::action);
        addConsumerFunc(&Trace::sequence);
        addConsumerFunc(&Trace::pet);
        addConsumerFunc(&Trace::touch);
        addConsumerFunc(&Trace::timer);
        addConsumerFunc(&Trace::expression);
    }
};

template <class Translator>
class Harness {
public:
    Harness() {
        translator.InitEventSystem(&bus);
        trace.InitEventSystem(&bus);
        trace.subscribeAll();
    }
    ~Harness() {
        trace.InitEventSystem(nullptr);
        translator.InitEventSystem(nullptr);
    }
    // Posts the input as a detection result (layer 3) and drains the frame.
    template <class T>
    std::vector<std::string> frame(const T& input, int layer = EVENT_QUEUE_LAYER_3) {
        trace.lines.clear();
        bus.outsideNtfEvent(NtfEvent<T>(input, layer));
        bus.processNtf(10000);
        // Outputs into an earlier layer wait for the next drain.
        if (layer > EVENT_QUEUE_LAYER_3) bus.processNtf(10000);
        return trace.lines;
    }

    VqeEventSystem bus;
    Translator translator;
    Trace trace;
};

using Lines = std::vector<std::string>;

algorithm_result_face_st faces(std::vector<uint32_t> actions) {
    algorithm_result_face_st record;
    record.face_info.face_count = static_cast<int32_t>(actions.size());
    for (size_t i = 0; i < actions.size() && i < 10; ++i) record.face_info.base_infos[i].action = actions[i];
    return record;
}

algorithm_result_hand_st hands(std::vector<int32_t> gestures, std::vector<int32_t> seq = {}) {
    algorithm_result_hand_st record;
    record.hand_count = static_cast<int32_t>(gestures.size());
    for (size_t i = 0; i < gestures.size() && i < 2; ++i) {
        record.hands[i].info.action = gestures[i];
        record.hands[i].info.seq_action = i < seq.size() ? seq[i] : 0;
        record.hands[i].info.rect = AIRect{static_cast<int32_t>(i) * 300, 0, static_cast<int32_t>(i) * 300 + 100, 100};
    }
    return record;
}

}  // namespace

TEST(FaceDetectTranslator, FaceTraces) {
    Harness<FaceDetectTranslator> h;
    // Appears without an action: appear, then has-face.
    EXPECT_EQ(h.frame(faces({0})), (Lines{"face 0 65536", "face 0 2097152"}));
    EXPECT_EQ(h.frame(faces({0})), Lines{}) << "no change, no event";
    // Both eyes: eye blink; the right eye only: blink-right without eye blink.
    EXPECT_EQ(h.frame(faces({128 | 256 | 4})), (Lines{"face 0 2097152", "face 0 6"}));
    EXPECT_EQ(h.frame(faces({256 | 2})), (Lines{"face 0 2097152", "face 0 32768", "face 0 12582912"}));
    EXPECT_EQ(h.frame(faces({128 | 512})), (Lines{"face 0 2097152", "face 0 268451840"}));
    // Word 6 then the face leaves: disappear, then the two disappear bits together.
    h.frame(faces({6}));
    EXPECT_EQ(h.frame(faces({})), (Lines{"face 0 131072", "face 0 12582912"}));
    // A second face, counts beyond ten capped, negative counts as none.
    EXPECT_EQ(h.frame(faces({2097152, 2097152})),
              (Lines{"face 0 65536", "face 0 2097152", "face 1 65536", "face 1 2097152"}));
    algorithm_result_face_st many = faces({});
    many.face_info.face_count = 50;
    const Lines lines = h.frame(many);
    EXPECT_EQ(lines.back(), "face 9 2097152");
    many.face_info.face_count = -3;
    EXPECT_EQ(h.frame(many).size(), 10u) << "ten faces disappear";
}

TEST(HandGestureTranslator, HandTraces) {
    Harness<HandGestureTranslator> h;
    h.translator.setDisplayMetirc(1000, 100);
    EXPECT_EQ(h.frame(hands({50})), (Lines{"gesture 0 65536"})) << "an unknown gesture is a hand";
    EXPECT_EQ(h.frame(hands({})), (Lines{"gesture 0 131072"}));
    const std::string ok = std::to_string(HAND_GESTURE_OK);
    const int32_t okGesture = HAND_GESTURE_OK;
    EXPECT_EQ(h.frame(hands({okGesture})), (Lines{"gesture 0 65536", "gesture 0 " + ok}));
    EXPECT_EQ(h.frame(hands({okGesture}, {1})), (Lines{"seq 0 1"}));
    // One hand to two: the second hand appears, the pair appears, and a distance.
    EXPECT_EQ(h.frame(hands({okGesture, 5}, {1})),
              (Lines{"gesture 1 65536", "gesture 1 5", "gesture 0 262144", "distance 0 300"}));
    EXPECT_EQ(h.frame(hands({okGesture, 5}, {1})), (Lines{"distance 0 300"})) << "a distance every frame";
    // Counts above two are capped to the first two hands.
    algorithm_result_hand_st three = hands({okGesture, 5}, {1});
    three.hand_count = 3;
    EXPECT_EQ(h.frame(three), (Lines{"distance 0 300"}));
    EXPECT_EQ(h.frame(hands({okGesture}, {1})), (Lines{"gesture 1 131072", "gesture 0 524288"}));
}

TEST(ActionDetectTranslator, StaticAndSequenceWords) {
    Harness<ActionDetectTranslator> h;
    algorithm_result_action_detect_st person;
    person.index = 1;
    person.ID = 7;
    person.staticResult = 4;
    person.sequenceResult = 128;
    EXPECT_EQ(h.frame(person), (Lines{"static 1 4", "sequence 1 128"}));
    person.staticResult = 3;  // two bits: not an action
    person.sequenceResult = 100;
    EXPECT_EQ(h.frame(person), (Lines{"static 1 0", "sequence 1 0"}));
    EXPECT_EQ(h.frame(person), Lines{});
    // Person slots outside 0..4 are ignored.
    for (int index : {5, -1, 1000}) {
        person.index = index;
        person.staticResult = 4;
        EXPECT_EQ(h.frame(person), Lines{}) << index;
    }
}

TEST(FacePetDetectTranslator, PetTracesAndEffectStart) {
    Harness<FacePetDetectTranslator> h;
    algorithm_result_pet_face_st pets;
    pets.face_count = 1;
    pets.faces[0].rect = AIRect{10, 0, 20, 0};
    pets.faces[0].id = 4;
    EXPECT_EQ(h.frame(pets), (Lines{"pet 4 0 65536", "pet 4 0 2097152"}));
    EXPECT_EQ(h.frame(pets), Lines{});
    EffectEvent start{};
    start.eventCode = VQE_EFFECT_START;
    h.bus.outsideNtfEvent(NtfEvent<EffectEvent>(start));
    EXPECT_EQ(h.frame(pets), (Lines{"pet 4 0 65536", "pet 4 0 2097152"})) << "present pets appear again";
    pets.face_count = 0;
    EXPECT_EQ(h.frame(pets), (Lines{"pet -1 0 131072"}));
}

TEST(TouchTranslator, SingleTouchBecomesAScreenTouch) {
    Harness<TouchTranslator> h;
    vqe_touchs_t touch{};
    touch.type = 2;
    touch.count = 1;
    touch.touches[0].x = 3.0f;
    touch.touches[0].y = 4.0f;
    EXPECT_EQ(h.frame(touch, EVENT_QUEUE_LAYER_5), (Lines{"touch 1 34"}));
    touch.type = 1;
    EXPECT_EQ(h.frame(touch, EVENT_QUEUE_LAYER_5), Lines{});
}

TEST(ExpressDetectTranslator, ExpressionEveryTimeChangesOnce) {
    Harness<ExpressDetectTranslator> h;
    FaceAttributeEvent attributes{};
    attributes.faceCount = 1;
    attributes.faces[0].expType = VQE_FACE_EXPRESS_TYPE_HAPPY;
    EXPECT_EQ(h.frame(attributes), (Lines{"expression 1 3", "face 0 1024"}));
    EXPECT_EQ(h.frame(attributes), (Lines{"expression 1 3"}));
    attributes.faceCount = 0;
    EXPECT_EQ(h.frame(attributes), (Lines{"expression 0 0", "face 0 128"}));
    attributes.faceCount = 40;
    const Lines capped = h.frame(attributes);
    ASSERT_FALSE(capped.empty());
    EXPECT_EQ(capped[0], "expression 10 3");
}

namespace {

struct TimerHarness : Harness<Timer> {
    uint64_t now = 1000000;
    TimerHarness() { translator.setClock([this] { return now; }); }
    bool request(uint32_t id, uint32_t ms, bool add, VQE_TIMER_EVENT_TYPE type = VQE_TIMER_EVENT_ONCE) {
        ReqEvent<TimerReqEvent> req(TimerReqEvent{TimerEvent{id, type, ms}, add});
        return translator.ReqEvent(&req);
    }
    Lines tick(uint64_t step) {
        now += step;
        trace.lines.clear();
        translator.update();
        bus.processNtf(10000);
        return trace.lines;
    }
};

}  // namespace

TEST(Timer, RequestLimitsAndDuplicates) {
    TimerHarness t;
    EXPECT_TRUE(t.request(1, 36000000, true));
    EXPECT_FALSE(t.request(2, 36000001, true));
    EXPECT_FALSE(t.request(3, 0, true));
    EXPECT_FALSE(t.request(1, 10, true)) << "the id is taken";
    EXPECT_FALSE(t.request(9, 10, false)) << "nothing to remove";
    EXPECT_TRUE(t.request(1, 0, false));
    EXPECT_TRUE(t.request(1, 10, true));
    EXPECT_EQ(t.tick(10), (Lines{"timer 1 10"}));
    EXPECT_TRUE(t.request(1, 10, true)) << "a fired once-timer frees its id";
    // Served through the bus as a request.
    EXPECT_TRUE(t.bus.reqEvent(ReqEvent<TimerReqEvent>(TimerReqEvent{TimerEvent{5, VQE_TIMER_EVENT_ONCE, 20}, true})));
    t.bus.processReq(10000);
    EXPECT_EQ(t.translator.size(), 2u);
}

TEST(Timer, CircleTimerFiresOncePerFrameFromTheFiringFrame) {
    TimerHarness t;
    ASSERT_TRUE(t.request(7, 100, true, VQE_TIMER_EVENT_CIRCLE));
    EXPECT_EQ(t.tick(50), Lines{});
    EXPECT_EQ(t.tick(300), (Lines{"timer 7 100"}));
    EXPECT_EQ(t.tick(300), (Lines{"timer 7 100"}));
    EXPECT_EQ(t.tick(99), Lines{}) << "re-armed from the frame it fired in";
    EXPECT_EQ(t.tick(1), (Lines{"timer 7 100"}));
}

TEST(Timer, ClockSetBackFiresEveryPendingTimer) {
    TimerHarness t;
    ASSERT_TRUE(t.request(1, 5000, true));
    ASSERT_TRUE(t.request(2, 60000, true, VQE_TIMER_EVENT_CIRCLE));
    t.now -= 3600000;
    EXPECT_EQ(t.tick(0), (Lines{"timer 1 5000", "timer 2 60000"}));
    EXPECT_EQ(t.translator.size(), 1u);
    EXPECT_EQ(t.tick(59999), Lines{});
    EXPECT_EQ(t.tick(1), (Lines{"timer 2 60000"}));
}
