#include "effect/effect_framework/luasystem/binding/EventScriptClasses.h"

#include "effect/effect_framework/event/VqeEventDefine.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "effect/effect_framework/luasystem/LuaEventBase.h"
#include "effect/effect_framework/luasystem/ScriptListenerTarget.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"

#include <string>

namespace VQE {
namespace script {

namespace {

// addTimer / removeTimer (self, timer id, timer kind, milliseconds) -> bool
template <bool kAdd>
int scriptHostTimer(lua_State* L) {
    unsigned int id = 0, ms = 0;
    VQS::VQE_TIMER_EVENT_TYPE type{};
    if (!checkArgCount(L, 4, 4)) return raiseError(L);
    LuaEventBase* self = getSelf<LuaEventBase>(L, 1);
    if (!self || !ScriptValue<unsigned int>::get(L, 2, id) || !ScriptValue<VQS::VQE_TIMER_EVENT_TYPE>::get(L, 3, type) ||
        !ScriptValue<unsigned int>::get(L, 4, ms))
        return raiseError(L);
    lua_pushboolean(L, kAdd ? self->addTimer(id, type, ms) : self->removeTimer(id, type, ms));
    return 1;
}

// registerHandle / unregisterHandle (self, target object, function name, event id) -> bool
template <bool kRegister>
int scriptHostListener(lua_State* L) {
    ScriptListenerTarget* target = nullptr;
    int eventId = 0;
    if (!checkArgCount(L, 4, 4)) return raiseError(L);
    LuaEventBase* self = getSelf<LuaEventBase>(L, 1);
    if (!self || !getObjectArg<ScriptListenerTarget>(L, 2, target)) return raiseError(L);
    if (lua_type(L, 3) != LUA_TSTRING) {
        pushArgError(L, 3, "char const *");
        return raiseError(L);
    }
    if (!ScriptValue<int>::get(L, 4, eventId)) return raiseError(L);
    bool ok = false;
    {
        std::string name = lua_tostring(L, 3);
        ok = kRegister ? self->registerHandle(target, name, eventId) : self->unregisterHandle(target, name, eventId);
    }
    lua_pushboolean(L, ok);
    return 1;
}

int scriptHostUnregisterAll(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    LuaEventBase* self = getSelf<LuaEventBase>(L, 1);
    if (!self) return raiseError(L);
    self->unregisterAllHandles();
    return 0;
}

void registerEventConstants() {
    ScriptModule& m = ScriptModule::instance();
#define K(name) m.addConstant(#name, static_cast<double>(VQS::name))
    K(VQE_SCREEN_TOUCH);
    K(VQE_TIMER_EVENT_ONCE);
    K(VQE_TIMER_EVENT_CIRCLE);
    K(VQE_FEATURE_START);
    K(VQE_EFFECT_START);
    K(VQE_EFFECT_PAUSE);
    K(VQE_EFFECT_RESUME);
    K(VQE_CAPTURE_NO_INIT);
    K(VQE_CAPTURE_ONCE);
    K(RC_TYPE_NONE);
    K(RC_TYPE_RENDER_RESULT);
    K(RC_TYPE_GENERAL_DATA);
    K(RC_STATUS_NONE);
    K(RC_STATUS_MODITY);
    K(RC_STATUS_REMOVE);
    K(VQE_ANIMATION_START);
    K(VQE_ANIMATION_END);
    K(VQE_ANIMATION_INTERRUPT);
    K(VQE_ANIMATION_LOOP_END);
    K(VQE_ACTION_TRANSLATE);
    K(VQE_ACTION_ROTATE_LEFT);
    K(VQE_ACTION_ROTATE_RIGHT);
    K(VQE_ACTION_INTERRUPT);
    K(VQE_ACTION_END);
    K(VQE_ACTION_CLICK);
    K(VQE_RECODE_VEDIO_NO_INIT);
    K(VQE_RECODE_VEDIO_START);
    K(VQE_RECODE_VEDIO_END);
    K(VQE_AUDIO_INIT);
    K(VQE_AUDIO_START);
    K(VQE_AUDIO_END);
    K(VQE_AUDIO_RESTART);
    K(VQE_AUDIO_STOP);
    K(VQE_HUMAN_FACE_ACTION_EYE_BLINK);
    K(VQE_HUMAN_FACE_ACTION_MOUTH_AH);
    K(VQE_HUMAN_FACE_ACTION_HEAD_YAW);
    K(VQE_HUMAN_FACE_ACTION_HEAD_PITCH);
    K(VQE_HUMAN_FACE_ACTION_BROW_JUMP);
    K(VQE_HUMAN_FACE_ACTION_MOUTH_POUT);
    K(VQE_HUMAN_FACE_ACTION_BLINK_LEFT);
    K(VQE_HUMAN_FACE_ACTION_BLINK_RIGHT);
    K(VQE_HUMAN_FACE_ACTION_APPEAR);
    K(VQE_HUMAN_FACE_ACTION_DISAPPEAR);
    K(VQE_HUMAN_FACE_ACTION_COVER);
    K(VQE_HUMAN_FACE_ACTION_HAS_FACE);
    K(VQE_HUMAN_FACE_ACTION_EYE_BLINK_DISAPPEAR);
    K(VQE_HUMAN_FACE_ACTION_MOUTH_AH_DISAPPEAR);
    K(VQE_HUMAN_FACE_ACTION_HEAD_YAW_DISAPPEAR);
    K(VQE_HUMAN_FACE_ACTION_HEAD_PITCH_DISAPPEAR);
    K(VQE_HUMAN_FACE_ACTION_BROW_JUMP_DISAPPEAR);
    K(VQE_HUMAN_FACE_ACTION_MOUTH_POUT_DISAPPEAR);
    K(VQE_HUMAN_FACE_ACTION_INDIAN_HEAD_ROLL);
    K(VQE_FACE_EXPRESS_TYPE_ANGRY);
    K(VQE_FACE_EXPRESS_TYPE_DISGUST);
    K(VQE_FACE_EXPRESS_TYPE_FEAR);
    K(VQE_FACE_EXPRESS_TYPE_HAPPY);
    K(VQE_FACE_EXPRESS_TYPE_SAD);
    K(VQE_FACE_EXPRESS_TYPE_SURPRISE);
    K(VQE_FACE_EXPRESS_TYPE_NEUTRAL);
    K(VQE_FACE_EXPRESS_BASE);
    K(VQE_FACE_EXPRESS_ANGRY);
    K(VQE_FACE_EXPRESS_DISGUST);
    K(VQE_FACE_EXPRESS_FEAR);
    K(VQE_FACE_EXPRESS_HAPPY);
    K(VQE_FACE_EXPRESS_SAD);
    K(VQE_FACE_EXPRESS_SURPRISE);
    K(VQE_FACE_EXPRESS_NEUTRAL);
    K(HAND_GESTURE_HEART_A);
    K(HAND_GESTURE_HEART_B);
    K(HAND_GESTURE_HEART_C);
    K(HAND_GESTURE_HEART_D);
    K(HAND_GESTURE_OK);
    K(HAND_GESTURE_HAND_OPEN);
    K(HAND_GESTURE_THUMB_UP);
    K(HAND_GESTURE_THUMB_DOWN);
    K(HAND_GESTURE_ROCK);
    K(HAND_GESTURE_NAMASTE);
    K(HAND_GESTURE_PLAM_UP);
    K(HAND_GESTURE_FIST);
    K(HAND_GESTURE_INDEX_FINGER_UP);
    K(HAND_GESTURE_DOUBLE_FINGER_UP);
    K(HAND_GESTURE_VICTORY);
    K(HAND_GESTURE_BIG_V);
    K(HAND_GESTURE_PHONECALL);
    K(HAND_GESTURE_BEG);
    K(HAND_GESTURE_THANKS);
    K(HAND_GESTURE_UNKNOWN);
    K(HAND_GESTURE_CABBAGE);
    K(HAND_GESTURE_THREE);
    K(HAND_GESTURE_FOUR);
    K(HAND_GESTURE_PISTOL);
    K(HAND_GESTURE_ROCK2);
    K(HAND_GESTURE_SWEAR);
    K(HAND_GESTURE_HOLDFACE);
    K(HAND_GESTURE_SALUTE);
    K(HAND_GESTURE_SPREAD);
    K(HAND_GESTURE_PRAY);
    K(HAND_GESTURE_QIGONG);
    K(HAND_GESTURE_SLIDE);
    K(HAND_GESTURE_PALM_DOWN);
    K(HAND_GESTURE_PISTOL2);
    K(HAND_GESTURE_NARUTO1);
    K(HAND_GESTURE_NARUTO2);
    K(HAND_GESTURE_NARUTO3);
    K(HAND_GESTURE_NARUTO4);
    K(HAND_GESTURE_NARUTO5);
    K(HAND_GESTURE_NARUTO7);
    K(HAND_GESTURE_NARUTO8);
    K(HAND_GESTURE_NARUTO9);
    K(HAND_GESTURE_NARUTO10);
    K(HAND_GESTURE_NARUTO11);
    K(HAND_GESTURE_NARUTO12);
    K(HAND_GESTURE_SPIDERMAN);
    K(HAND_GESTURE_AVENGERS);
    K(HAND_GESTURE_APPEAR_HAND);
    K(HAND_GESTURE_DISAPPEAR_HAND);
    K(HAND_GESTURE_APPEAR_2HAND);
    K(HAND_GESTURE_DISAPPEAR_2HAND);
    K(HAND_GESTURE_NO_HAND);
    K(HAND_SEQ_ACTION_NONE);
    K(HAND_SEQ_ACTION_PUNCHING);
    K(HAND_SEQ_ACTION_CLAPPING);
    K(VQE_ACTION_DETECT_DISAPPEAR);
    K(VQE_ACTION_DETECT_LEFT_STRONG);
    K(VQE_ACTION_DETECT_RIGHT_STRONG);
    K(VQE_ACTION_DETECT_T_SHAPE);
    K(VQE_ACTION_DETECT_LEFT_SWAG);
    K(VQE_ACTION_DETECT_RIGHT_SWAG);
    K(VQE_ACTION_DETECT_LEFT_MOE);
    K(VQE_ACTION_DETECT_RIGHT_MOE);
    K(VQE_ACTION_DETECT_WAVE_HAND);
    K(VQE_ACTION_DETECT_STOMPING);
    K(VQE_ACTION_DETECT_PUSHING_OUTWARD);
    K(VQE_ACTION_DETECT_LEFT_HALF_HEART);
    K(VQE_ACTION_DETECT_RIGHT_HALF_HEART);
    K(VQE_ACTION_DETECT_LEFT_STRONG_DISAPPEAR);
    K(VQE_ACTION_DETECT_RIGHT_STRONG_DISAPPEAR);
    K(VQE_ACTION_DETECT_T_SHAPE_DISAPPEAR);
    K(VQE_ACTION_DETECT_LEFT_SWAG_DISAPPEAR);
    K(VQE_ACTION_DETECT_RIGHT_SWAG_DISAPPEAR);
    K(VQE_ACTION_DETECT_LEFT_MOE_DISAPPEAR);
    K(VQE_ACTION_DETECT_RIGHT_MOE_DISAPPEAR);
    K(VQE_ACTION_DETECT_WAVE_HAND_DISAPPEAR);
    K(VQE_ACTION_DETECT_STOMPING_DISAPPEAR);
    K(VQE_ACTION_DETECT_PUSHING_OUTWARD_DISAPPEAR);
    K(VQE_ACTION_DETECT_LEFT_HALF_HEART_DISAPPEAR);
    K(VQE_ACTION_DETECT_RIGHT_HALF_HEART_DISAPPEAR);
#undef K
}

}  // namespace

void registerEventScriptClasses() {
    registerEventConstants();

    // The script hosts: features and effects reach these methods through their base.
    // Objects that fire events to script listeners; their own classes derive from it.
    ClassBuilder<ScriptListenerTarget>("VQE::ScriptListenerTarget", "ScriptListenerTarget").done();
    ClassBuilder<LuaEventBase>("VQE::LuaEventBase", "LuaEventBase")
        .base<BaseLuaObject>()
        .method("addTimer", scriptHostTimer<true>)
        .method("removeTimer", scriptHostTimer<false>)
        .method("registerHandle", scriptHostListener<true>)
        .method("unregisterHandle", scriptHostListener<false>)
        .method("unregisterAllHandles", scriptHostUnregisterAll)
        .done();

    // Event records: a constructor making a zeroed record, fields as read-write attributes.
    ClassBuilder<VQS::ARActionEvent>("VQS::ARActionEvent", "ARActionEvent")
        .constructor()
        .attribute<&VQS::ARActionEvent::entityName>("entityName")
        .attribute<&VQS::ARActionEvent::m_x>("m_x")
        .attribute<&VQS::ARActionEvent::m_y>("m_y")
        .attribute<&VQS::ARActionEvent::eventCode>("eventCode")
        .done();
    ClassBuilder<VQS::ActionDetectSequenceEvent>("VQS::ActionDetectSequenceEvent", "ActionDetectSequenceEvent")
        .constructor()
        .attribute<&VQS::ActionDetectSequenceEvent::index>("index")
        .attribute<&VQS::ActionDetectSequenceEvent::ID>("ID")
        .attribute<&VQS::ActionDetectSequenceEvent::actionDetectResult>("actionDetectResult")
        .done();
    ClassBuilder<VQS::ActionDetectStaticEvent>("VQS::ActionDetectStaticEvent", "ActionDetectStaticEvent")
        .constructor()
        .attribute<&VQS::ActionDetectStaticEvent::index>("index")
        .attribute<&VQS::ActionDetectStaticEvent::ID>("ID")
        .attribute<&VQS::ActionDetectStaticEvent::actionDetectResult>("actionDetectResult")
        .done();
    ClassBuilder<VQS::AnimationEvent>("VQS::AnimationEvent", "AnimationEvent")
        .constructor()
        .attribute<&VQS::AnimationEvent::featureTag>("featureTag")
        .attribute<&VQS::AnimationEvent::entityName>("entityName")
        .attribute<&VQS::AnimationEvent::animationClipName>("animationClipName")
        .attribute<&VQS::AnimationEvent::eventCode>("eventCode")
        .done();
    ClassBuilder<VQS::Audio3DParamControlEvent>("VQS::Audio3DParamControlEvent", "Audio3DParamControlEvent")
        .constructor()
        .attribute<&VQS::Audio3DParamControlEvent::index>("index")
        .attribute<&VQS::Audio3DParamControlEvent::pos>("pos")
        .done();
    ClassBuilder<VQS::AudioControlEvent>("VQS::AudioControlEvent", "AudioControlEvent")
        .constructor()
        .attribute<&VQS::AudioControlEvent::index>("index")
        .attribute<&VQS::AudioControlEvent::time>("time")
        .attribute<&VQS::AudioControlEvent::eventCode>("eventCode")
        .done();
    ClassBuilder<VQS::AudioEvent>("VQS::AudioEvent", "AudioEvent")
        .constructor()
        .attribute<&VQS::AudioEvent::eventCode>("eventCode")
        .attribute<&VQS::AudioEvent::audioIndex>("audioIndex")
        .done();
    ClassBuilder<VQS::AudioSentenceScoreEvent>("VQS::AudioSentenceScoreEvent", "AudioSentenceScoreEvent")
        .constructor()
        .attribute<&VQS::AudioSentenceScoreEvent::score>("score")
        .attribute<&VQS::AudioSentenceScoreEvent::index>("index")
        .done();
    ClassBuilder<VQS::AudioSpeechAsrEvent>("VQS::AudioSpeechAsrEvent", "AudioSpeechAsrEvent")
        .constructor()
        .attribute<&VQS::AudioSpeechAsrEvent::state>("state")
        .attribute<&VQS::AudioSpeechAsrEvent::cacheKey>("cacheKey")
        .done();
    ClassBuilder<VQS::AudioSpeechCaptEvent>("VQS::AudioSpeechCaptEvent", "AudioSpeechCaptEvent")
        .constructor()
        .attribute<&VQS::AudioSpeechCaptEvent::score>("score")
        .attribute<&VQS::AudioSpeechCaptEvent::cacheKey>("cacheKey")
        .done();
    ClassBuilder<VQS::AudioVolumeControlEvent>("VQS::AudioVolumeControlEvent", "AudioVolumeControlEvent")
        .constructor()
        .attribute<&VQS::AudioVolumeControlEvent::index>("index")
        .attribute<&VQS::AudioVolumeControlEvent::volume>("volume")
        .done();
    ClassBuilder<VQS::CaptureEvent>("VQS::CaptureEvent", "CaptureEvent")
        .constructor()
        .attribute<&VQS::CaptureEvent::eventCode>("eventCode")
        .done();
    ClassBuilder<VQS::MusicMetadataEvent>("VQS::MusicMetadataEvent", "MusicMetadataEvent")
        .constructor()
        .attribute<&VQS::MusicMetadataEvent::eventCode>("eventCode")
        .done();
    ClassBuilder<VQS::RecodeVedioEvent>("VQS::RecodeVedioEvent", "RecodeVedioEvent")
        .constructor()
        .attribute<&VQS::RecodeVedioEvent::eventCode>("eventCode")
        .done();
    ClassBuilder<VQS::CarDetectEvent>("VQS::CarDetectEvent", "CarDetectEvent")
        .constructor()
        .attribute<&VQS::CarDetectEvent::CarDetectResult>("CarDetectResult")
        .attribute<&VQS::CarDetectEvent::carCount>("carCount")
        .attribute<&VQS::CarDetectEvent::location>("location")
        .done();
    ClassBuilder<VQS::ComposerNodeEvent>("VQS::ComposerNodeEvent", "ComposerNodeEvent")
        .constructor()
        .attribute<&VQS::ComposerNodeEvent::path>("path")
        .attribute<&VQS::ComposerNodeEvent::tag>("tag")
        .attribute<&VQS::ComposerNodeEvent::value>("value")
        .done();
    ClassBuilder<VQS::DisplayMetricEvent>("VQS::DisplayMetricEvent", "DisplayMetricEvent")
        .constructor()
        .attribute<&VQS::DisplayMetricEvent::displayWidth>("displayWidth")
        .attribute<&VQS::DisplayMetricEvent::displayHeight>("displayHeight")
        .done();
    ClassBuilder<VQS::DistanceEvent>("VQS::DistanceEvent", "DistanceEvent")
        .constructor()
        .attribute<&VQS::DistanceEvent::scale>("scale")
        .attribute<&VQS::DistanceEvent::distance>("distance")
        .attribute<&VQS::DistanceEvent::currentName>("currentName")
        .attribute<&VQS::DistanceEvent::targetName>("targetName")
        .done();
    ClassBuilder<VQS::EffectEvent>("VQS::EffectEvent", "EffectEvent")
        .constructor()
        .attribute<&VQS::EffectEvent::eventCode>("eventCode")
        .attribute<&VQS::EffectEvent::sender>("sender")
        .done();
    ClassBuilder<VQS::EffectReadyEvent>("VQS::EffectReadyEvent", "EffectReadyEvent")
        .constructor()
        .attribute<&VQS::EffectReadyEvent::type>("type")
        .done();
    ClassBuilder<VQS::FaceActionEvent>("VQS::FaceActionEvent", "FaceActionEvent")
        .constructor()
        .attribute<&VQS::FaceActionEvent::faceIndex>("faceIndex")
        .attribute<&VQS::FaceActionEvent::actionId>("actionId")
        .attribute<&VQS::FaceActionEvent::extActionId>("extActionId")
        .done();
    ClassBuilder<VQS::FaceAgeEvent>("VQS::FaceAgeEvent", "FaceAgeEvent")
        .constructor()
        .attribute<&VQS::FaceAgeEvent::faceCount>("faceCount")
        .attribute<&VQS::FaceAgeEvent::faceIndex>("faceIndex")
        .attribute<&VQS::FaceAgeEvent::faceId>("faceId")
        .attribute<&VQS::FaceAgeEvent::age>("age")
        .done();
    ClassBuilder<VQS::FaceFeatureEvent>("VQS::FaceFeatureEvent", "FaceFeatureEvent")
        .constructor()
        .attribute<&VQS::FaceFeatureEvent::faceIndex>("faceIndex")
        .attribute<&VQS::FaceFeatureEvent::faceId>("faceId")
        .attribute<&VQS::FaceFeatureEvent::smileScore>("smileScore")
        .done();
    ClassBuilder<VQS::FacePetActionDetectEvent>("VQS::FacePetActionDetectEvent", "FacePetActionDetectEvent")
        .constructor()
        .attribute<&VQS::FacePetActionDetectEvent::faceIndex>("faceIndex")
        .attribute<&VQS::FacePetActionDetectEvent::faceId>("faceId")
        .attribute<&VQS::FacePetActionDetectEvent::facePetActionDetectResult>("facePetActionDetectResult")
        .done();
    ClassBuilder<VQS::FeatureEvent>("VQS::FeatureEvent", "FeatureEvent")
        .constructor()
        .attribute<&VQS::FeatureEvent::featureTag>("featureTag")
        .attribute<&VQS::FeatureEvent::eventCode>("eventCode")
        .done();
    ClassBuilder<VQS::HandDistanceEvent>("VQS::HandDistanceEvent", "HandDistanceEvent")
        .constructor()
        .attribute<&VQS::HandDistanceEvent::handIndex>("handIndex")
        .attribute<&VQS::HandDistanceEvent::distance>("distance")
        .done();
    ClassBuilder<VQS::HandGestureEvent>("VQS::HandGestureEvent", "HandGestureEvent")
        .constructor()
        .attribute<&VQS::HandGestureEvent::handIndex>("handIndex")
        .attribute<&VQS::HandGestureEvent::actionId>("actionId")
        .done();
    ClassBuilder<VQS::HandSeqActionEvent>("VQS::HandSeqActionEvent", "HandSeqActionEvent")
        .constructor()
        .attribute<&VQS::HandSeqActionEvent::handIndex>("handIndex")
        .attribute<&VQS::HandSeqActionEvent::actionId>("actionId")
        .done();
    ClassBuilder<VQS::HistogramEvent>("VQS::HistogramEvent", "HistogramEvent")
        .constructor()
        .attribute<&VQS::HistogramEvent::hueHistogram>("hueHistogram")
        .attribute<&VQS::HistogramEvent::key>("key")
        .done();
    ClassBuilder<VQS::HitEmptyPlaneEvent>("VQS::HitEmptyPlaneEvent", "HitEmptyPlaneEvent")
        .constructor()
        .attribute<&VQS::HitEmptyPlaneEvent::m_x>("m_x")
        .attribute<&VQS::HitEmptyPlaneEvent::m_y>("m_y")
        .attribute<&VQS::HitEmptyPlaneEvent::m_source_scene_id>("m_source_scene_id")
        .done();
    ClassBuilder<VQS::LicensePlateDetectEvent>("VQS::LicensePlateDetectEvent", "LicensePlateDetectEvent")
        .constructor()
        .attribute<&VQS::LicensePlateDetectEvent::LicensePlateDetectResult>("LicensePlateDetectResult")
        .attribute<&VQS::LicensePlateDetectEvent::regionCount>("regionCount")
        .done();
    ClassBuilder<VQS::ManipulateEvent>("VQS::ManipulateEvent", "ManipulateEvent")
        .constructor()
        .done();
    ClassBuilder<VQS::MergeEndEvent>("VQS::MergeEndEvent", "MergeEndEvent")
        .constructor()
        .done();
    ClassBuilder<VQS::Sticker3DDrawEvent>("VQS::Sticker3DDrawEvent", "Sticker3DDrawEvent")
        .constructor()
        .done();
    ClassBuilder<VQS::MsgEvent>("VQS::MsgEvent", "MsgEvent")
        .constructor()
        .attribute<&VQS::MsgEvent::msgID>("msgID")
        .attribute<&VQS::MsgEvent::arg1>("arg1")
        .attribute<&VQS::MsgEvent::arg2>("arg2")
        .attribute<&VQS::MsgEvent::arg3>("arg3")
        .done();
    ClassBuilder<VQS::NetworkResponseEvent>("VQS::NetworkResponseEvent", "NetworkResponseEvent")
        .constructor()
        .attribute<&VQS::NetworkResponseEvent::requestID>("requestID")
        .attribute<&VQS::NetworkResponseEvent::status>("status")
        .done();
    ClassBuilder<VQS::NewPlaneEvent>("VQS::NewPlaneEvent", "NewPlaneEvent")
        .constructor()
        .attribute<&VQS::NewPlaneEvent::by_SLAM_2_0>("by_SLAM_2_0")
        .attribute<&VQS::NewPlaneEvent::screenPosX>("screenPosX")
        .attribute<&VQS::NewPlaneEvent::screenPosY>("screenPosY")
        .attribute<&VQS::NewPlaneEvent::R>("R")
        .attribute<&VQS::NewPlaneEvent::T>("T")
        .attribute<&VQS::NewPlaneEvent::normal>("normal")
        .attribute<&VQS::NewPlaneEvent::offset>("offset")
        .done();
    ClassBuilder<VQS::RCValueChangedEvent>("VQS::RCValueChangedEvent", "RCValueChangedEvent")
        .constructor()
        .attribute<&VQS::RCValueChangedEvent::key>("key")
        .attribute<&VQS::RCValueChangedEvent::type>("type")
        .attribute<&VQS::RCValueChangedEvent::status>("status")
        .done();
    ClassBuilder<VQS::SnapshotDetectEvent>("VQS::SnapshotDetectEvent", "SnapshotDetectEvent")
        .constructor()
        .attribute<&VQS::SnapshotDetectEvent::snapshotDetectResult>("snapshotDetectResult")
        .done();
    ClassBuilder<VQS::TimerEvent>("VQS::TimerEvent", "TimerEvent")
        .constructor()
        .attribute<&VQS::TimerEvent::timerId>("timerId")
        .attribute<&VQS::TimerEvent::timerType>("timerType")
        .attribute<&VQS::TimerEvent::milliSeconds>("milliSeconds")
        .done();
    ClassBuilder<VQS::TimerReqEvent>("VQS::TimerReqEvent", "TimerReqEvent")
        .constructor()
        .attribute<&VQS::TimerReqEvent::event>("event")
        .attribute<&VQS::TimerReqEvent::isReqAdd>("isReqAdd")
        .done();
    ClassBuilder<VQS::TouchEvent>("VQS::TouchEvent", "TouchEvent")
        .constructor()
        .attribute<&VQS::TouchEvent::eventCode>("eventCode")
        .attribute<&VQS::TouchEvent::screenPosX>("screenPosX")
        .attribute<&VQS::TouchEvent::screenPosY>("screenPosY")
        .done();
    ClassBuilder<VQS::TouchLuaEvent>("VQS::TouchLuaEvent", "TouchLuaEvent")
        .constructor()
        .attribute<&VQS::TouchLuaEvent::targetName>("targetName")
        .done();
    ClassBuilder<VQS::TransitionUpdateEvent>("VQS::TransitionUpdateEvent", "TransitionUpdateEvent")
        .constructor()
        .attribute<&VQS::TransitionUpdateEvent::duration>("duration")
        .done();
    ClassBuilder<VQS::VisualEvent>("VQS::VisualEvent", "VisualEvent")
        .constructor()
        .attribute<&VQS::VisualEvent::isVisibile>("isVisibile")
        .attribute<&VQS::VisualEvent::currentName>("currentName")
        .attribute<&VQS::VisualEvent::targetName>("targetName")
        .done();
}

}  // namespace script
}  // namespace VQE
