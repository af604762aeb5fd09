#include "effect/base/EffectEventParser.h"
#include "effect/effect_framework/event/FollowEvents.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace VQE;

namespace {

const std::string kEvents = std::string(CALV_SOURCE_DIR) + "/effect/base/tests/data/events/";

template <class T>
const T* payload(const std::shared_ptr<VQS::IEvent>& e) {
    auto* typed = dynamic_cast<VQS::NtfEvent<T>*>(e.get());
    return typed ? &typed->data() : nullptr;
}

template <class T>
const T* action(const std::shared_ptr<EventActionCall>& a) {
    return dynamic_cast<const T*>(a.get());
}

std::vector<EventToAction> readFixture() {
    std::vector<EventToAction> rules;
    EXPECT_TRUE(EffectEventParser::parseEventsFromContent(rules, kEvents + "events.json"));
    return rules;
}

}  // namespace

TEST(EffectEventParser, RulesAreAcceptedOrDroppedOneByOne) {
    std::vector<EventToAction> rules = readFixture();
    ASSERT_EQ(rules.size(), 4u);
    EXPECT_TRUE(rules[0].random);
    EXPECT_EQ(rules[0].events.size(), 14u);
    EXPECT_EQ(rules[0].eventFlags, std::vector<bool>(14, false));
    EXPECT_EQ(rules[0].actions.size(), 15u);
    // Only unknown event types: accepted with no events.
    EXPECT_TRUE(rules[1].events.empty());
    EXPECT_FALSE(rules[1].random);
    EXPECT_EQ(rules[1].actions.size(), 1u);
    EXPECT_FALSE(rules[2].random);  // no "groupType"
    // "FACE_FOLLOW" {"index": 1}, read by the parser itself.
    ASSERT_EQ(rules[3].events.size(), 1u);
    ASSERT_TRUE(payload<FaceFollowEvent>(rules[3].events[0]));
    EXPECT_EQ(payload<FaceFollowEvent>(rules[3].events[0])->faceIndex, 1);

    std::vector<EventToAction> none;
    EXPECT_FALSE(EffectEventParser::parseEventsFromContent(none, kEvents + "broken.json"));
    EXPECT_FALSE(EffectEventParser::parseEventsFromContent(none, kEvents + "missing.json"));
    EXPECT_TRUE(none.empty());
    cJSON* object = cJSON_Parse("{}");
    EXPECT_TRUE(EffectEventParser::parseEvents(object, none));
    EXPECT_TRUE(none.empty());
    cJSON_Delete(object);
}

TEST(EffectEventParser, EventPayloadsLayersAndDefaults) {
    std::vector<EventToAction> rules = readFixture();
    ASSERT_FALSE(rules.empty());
    const auto& ev = rules[0].events;
    ASSERT_EQ(ev.size(), 14u);

    auto* face = payload<VQS::FaceActionEvent>(ev[0]);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->faceIndex, -1);
    EXPECT_EQ(face->actionId, 4u);
    EXPECT_EQ(ev[0]->m_layer, 3);
    EXPECT_EQ(ev[0]->m_forwardToEngine, 1);
    auto* hand = payload<VQS::HandGestureEvent>(ev[1]);
    ASSERT_TRUE(hand);
    EXPECT_EQ(hand->handIndex, 1);
    EXPECT_EQ(hand->actionId, 9u);
    auto* dist = payload<VQS::HandDistanceEvent>(ev[2]);
    ASSERT_TRUE(dist);
    EXPECT_EQ(dist->handIndex, 0);
    EXPECT_FLOAT_EQ(dist->distance, 0.5f);
    auto* anim = payload<VQS::AnimationEvent>(ev[3]);
    ASSERT_TRUE(anim);
    EXPECT_EQ(strlen(anim->featureTag), 127u);  // cut to the field
    EXPECT_STREQ(anim->entityName, "cat");
    EXPECT_EQ(anim->eventCode, 2);
    EXPECT_EQ(ev[3]->m_layer, 2);
    EXPECT_EQ(payload<VQS::TouchEvent>(ev[4])->eventCode, VQS::VQE_SCREEN_TOUCH);
    EXPECT_TRUE(payload<VQS::ManipulateEvent>(ev[5]));
    EXPECT_EQ(payload<VQS::RecodeVedioEvent>(ev[6])->eventCode, 1);
    EXPECT_EQ(payload<VQS::RecodeVedioEvent>(ev[7])->eventCode, 2);
    EXPECT_EQ(ev[6]->m_layer, 2);
    auto* timer = payload<VQS::TimerEvent>(ev[8]);
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->timerId, 3u);
    EXPECT_EQ(timer->timerType, VQS::VQE_TIMER_EVENT_CIRCLE);
    EXPECT_EQ(timer->milliSeconds, 2100000000u);
    auto* feature = payload<VQS::FeatureEvent>(ev[9]);
    ASSERT_TRUE(feature);
    EXPECT_STREQ(feature->featureTag, "f");
    EXPECT_EQ(feature->eventCode, 1);
    EXPECT_EQ(payload<VQS::EffectEvent>(ev[10])->eventCode, 3);
    EXPECT_EQ(payload<VQS::EffectEvent>(ev[10])->sender, nullptr);
    auto* audio = payload<VQS::AudioEvent>(ev[11]);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->eventCode, 2);
    EXPECT_EQ(audio->audioIndex, 2);
    EXPECT_EQ(ev[11]->m_layer, 4);
    EXPECT_EQ(payload<VQS::ARActionEvent>(ev[12])->eventCode, 6);
    EXPECT_TRUE(payload<VQS::EffectReadyEvent>(ev[13]));
}

TEST(EffectEventParser, ActionRecords) {
    std::vector<EventToAction> rules = readFixture();
    ASSERT_FALSE(rules.empty());
    const auto& a = rules[0].actions;
    ASSERT_EQ(a.size(), 15u);
    auto* sw = action<ActionSwitchFeature>(a[0]);
    ASSERT_TRUE(sw);
    EXPECT_EQ(sw->type, "switchFeature");
    EXPECT_EQ(sw->relativePath, "feature_b");
    EXPECT_TRUE(sw->load);
    EXPECT_TRUE(sw->enable);
    // The switch to "../../outside" was refused; next come the two sequence animations.
    auto* play = action<ActionSequenceAnimation>(a[1]);
    ASSERT_TRUE(play);
    EXPECT_FLOAT_EQ(play->loopCount, 3.f);
    EXPECT_EQ(play->speed, 2);
    EXPECT_EQ(play->fps, -1);
    auto* setFps = action<ActionSequenceAnimation>(a[2]);
    ASSERT_TRUE(setFps);
    EXPECT_FLOAT_EQ(setFps->loopCount, 0.f);
    EXPECT_EQ(setFps->speed, 1);
    EXPECT_EQ(setFps->fps, 60);
    auto* mp3 = action<ActionPlayMp3>(a[3]);
    ASSERT_TRUE(mp3);
    EXPECT_EQ(mp3->index, 1);
    EXPECT_EQ(mp3->loopCount, 1);
    auto* add = action<ActionAddTimer>(a[4]);
    auto* remove = action<ActionAddTimer>(a[5]);
    ASSERT_TRUE(add && remove);
    EXPECT_TRUE(add->add);
    EXPECT_FALSE(remove->add);
    EXPECT_EQ(remove->timer.timerId, 5u);
    EXPECT_EQ(remove->timer.milliSeconds, 100u);
    EXPECT_EQ(remove->timer.timerType, VQS::VQE_TIMER_EVENT_ONCE);
    auto* bone = action<ActionBoneAnimation>(a[6]);
    ASSERT_TRUE(bone);
    EXPECT_EQ(strlen(bone->featureTag), 127u);
    EXPECT_STREQ(bone->action, "play");
    EXPECT_TRUE(bone->isLoop);
    EXPECT_FALSE(action<ActionMaterialAnimation>(a[7])->isLoop);
    auto* grid = action<ActionTransformAnimation>(a[8]);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->type, "GridVisibility");
    EXPECT_STREQ(grid->entity, "grid");
    EXPECT_EQ(grid->index, 2);
    EXPECT_EQ(action<ActionFingertipAnimation>(a[9])->index, 1);
    EXPECT_TRUE(action<ActionEntityVisible>(a[10])->visible);
    auto* light = action<ActionLightning>(a[11]);
    ASSERT_TRUE(light);
    ASSERT_EQ(light->handToEntitys.size(), 1u);
    EXPECT_EQ(light->handToEntitys[0].keyPointIndex, 8);
    EXPECT_EQ(light->handToEntitys[0].entity, (std::vector<int32_t>{3, 4}));
    EXPECT_STREQ(action<ActionParticleAnimation>(a[12])->action, "emit");
    auto* ar = action<ARAction>(a[13]);
    ASSERT_TRUE(ar);
    EXPECT_TRUE(ar->hasScaleAction);
    EXPECT_EQ(ar->translationSpeed, 20);
    EXPECT_FLOAT_EQ(ar->rotationDuration, 1.f);
    auto* kp = action<ActionTransformKeyPointAnimation>(a[14]);
    ASSERT_TRUE(kp);
    EXPECT_STREQ(kp->featureTag, "k");
    EXPECT_EQ(kp->keypointsId, -1);
}

TEST(EffectEventParser, RegisteredEventTypes) {
    struct FollowProbe {
        int32_t index;
    };
    EffectEventParser::registerEventType("FACE_FOLLOW", [](const cJSON* content) {
        FollowProbe p{0};
        const cJSON* index = content ? cJSON_GetObjectItem(content, "index") : nullptr;
        if (cJSON_IsNumber(index)) p.index = index->valueint;
        return std::make_shared<VQS::NtfEvent<FollowProbe>>(p);
    });
    std::vector<EventToAction> rules = readFixture();
    EffectEventParser::unregisterEventType("FACE_FOLLOW");
    ASSERT_EQ(rules.size(), 4u);
    ASSERT_EQ(rules[3].events.size(), 1u);
    EXPECT_EQ(payload<FollowProbe>(rules[3].events[0])->index, 1);
    // Unregistered, the built-in reading is back.
    EXPECT_TRUE(payload<FaceFollowEvent>(readFixture()[3].events[0]));
}

TEST(EffectEventParser, FollowEventsCarryTheirIndexOnLayerTwo) {
    struct Case {
        const char* event;
        bool face;
        int32_t index;
    };
    const Case cases[] = {
        {R"({"eventType": "FACE_FOLLOW", "eventContent": {"index": 2}})", true, 2},
        {R"({"eventType": "FACE_FOLLOW", "eventContent": {}})", true, 0},
        {R"({"eventType": "FACE_FOLLOW"})", true, 0},
        {R"({"eventType": "HAND_FOLLOW", "eventContent": {"index": 1}})", false, 1},
        {R"({"eventType": "HAND_FOLLOW", "eventContent": {}})", false, 0},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(R"([{"event": [)") + c.event +
                                 R"(], "action": {"actionGroup": [{"type": "playMp3"}]}}])";
        cJSON* root = cJSON_Parse(text.c_str());
        ASSERT_TRUE(root) << text;
        std::vector<EventToAction> rules;
        EffectEventParser::parseEvents(root, rules);
        cJSON_Delete(root);
        ASSERT_EQ(rules.size(), 1u) << c.event;
        ASSERT_EQ(rules[0].events.size(), 1u) << c.event;
        const auto& e = rules[0].events[0];
        EXPECT_EQ(e->m_layer, 2) << c.event;
        EXPECT_EQ(e->m_forwardToEngine, 1) << c.event;
        if (c.face) {
            const FaceFollowEvent* f = payload<FaceFollowEvent>(e);
            ASSERT_TRUE(f) << c.event;
            EXPECT_EQ(f->faceIndex, c.index);
            EXPECT_FALSE(f->lost);
            for (float v : f->pose) EXPECT_EQ(v, 0.f);
        } else {
            const HandFollowEvent* h = payload<HandFollowEvent>(e);
            ASSERT_TRUE(h) << c.event;
            EXPECT_EQ(h->index, c.index);
            EXPECT_EQ(h->hand.hand_count, 0);
        }
    }
}
