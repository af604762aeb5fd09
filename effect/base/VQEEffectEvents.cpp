// The effect's side of the event bus: the consumers it adds, trigger marking
// of the event-to-action table, the action runner, the background-music
// control events and the package-script callbacks with their arguments.

#include <algorithm>
#include <cstring>
#include <string>

#include "effect/base/DeviceEventRecords.h"
#include "effect/base/EffectAudioPlayer.h"
#include "effect/base/EffectEventTriggers.h"
#include "effect/base/EffectScriptInfos.h"
#include "effect/base/FeatureClipControl.h"
#include "effect/base/VQEBaseFeature.h"
#include "effect/base/VQEEffect.h"
#include "effect/effect_framework/algorithm/AlgorithmResultArScan.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFaceFivePart.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/algorithm/AudioResults.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"

namespace VQE {

// -------------------------------------------------------------- consumers

template <class Op>
void VQEEffect::forEachConsumer(Op op) {
    op(&VQEEffect::handleDeviceOrientedChangedEvent);
    op(&VQEEffect::handleDeviceOrientationEvent);
    op(&VQEEffect::handleAudioControlEvent);
    op(&VQEEffect::handleAudioVolumeControlEvent);
    op(&VQEEffect::handleAudio3DParamControlEvent);
    op(&VQEEffect::handleHandFollowNtf);
    op(&VQEEffect::handleReadyEvent);
    op(&VQEEffect::handleARScanNtf);
    op(&VQEEffect::handleAudioVolumeNtf);
    op(&VQEEffect::handleAudioOnsetNtf);
    op(&VQEEffect::handleAudioToneNtf);
    op(&VQEEffect::handleAudioSpectrumNtf);
    op(&LuaEventBase::handleMemojiEvent);
    op(&LuaEventBase::handleMemojiResultEvent);
    op(&LuaEventBase::handleMergeEndEvent);
    op(&VQEEffect::handleHistogramEvent);
    op(&VQEEffect::handleEffectEvent);
    op(&VQEEffect::handleOneFaceSimilarNtf);
    op(&VQEEffect::handleTwoFaceSimilarNtf);
}

void VQEEffect::InitEventSystem(VQS::VqeEventSystem* eventSystem) {
    LuaEventBase::InitEventSystem(eventSystem);
    if (!eventSystem) return;
    forEachConsumer([this](auto fn) { addConsumerFunc(fn); });
    m_consumersAdded = true;
}

void VQEEffect::removeConsumers() {
    if (!m_eventSystem || !m_consumersAdded) return;
    forEachConsumer([this](auto fn) { removeConsumerFunc(fn); });
    m_consumersAdded = false;
}

// ----------------------------------------------------------- trigger marking

namespace {
template <class T>
void markTriggers(std::vector<EventToAction>& table, const VQS::NtfEvent<T>* e) {
    if (e) triggers::mark(table, *e);
}
}  // namespace

// The package script sees the event first; then the table's triggers are marked.
#define VQE_EFFECT_TRIGGER_HANDLER(Name, Payload)                             \
    bool VQEEffect::Name(const VQS::NtfEvent<VQS::Payload>* e) {               \
        if (!e) return false;                                                  \
        LuaEventBase::Name(e);                                                 \
        markTriggers(m_eventActions, e);                                       \
        return false;                                                          \
    }

VQE_EFFECT_TRIGGER_HANDLER(handleFaceActionEvent, FaceActionEvent)
VQE_EFFECT_TRIGGER_HANDLER(handleHandGestureEvent, HandGestureEvent)
VQE_EFFECT_TRIGGER_HANDLER(handleHandDistanceEvent, HandDistanceEvent)
VQE_EFFECT_TRIGGER_HANDLER(handleAnimationEvent, AnimationEvent)
VQE_EFFECT_TRIGGER_HANDLER(handleTouchEvent, TouchEvent)
VQE_EFFECT_TRIGGER_HANDLER(handleTimerEvent, TimerEvent)
VQE_EFFECT_TRIGGER_HANDLER(handleFeatureEvent, FeatureEvent)
VQE_EFFECT_TRIGGER_HANDLER(handleActionDetectStaticEvent, ActionDetectStaticEvent)
VQE_EFFECT_TRIGGER_HANDLER(handleActionDetectSequenceEvent, ActionDetectSequenceEvent)
VQE_EFFECT_TRIGGER_HANDLER(handleRecodeVedioEvent, RecodeVedioEvent)
VQE_EFFECT_TRIGGER_HANDLER(handleCaptureEvent, CaptureEvent)
VQE_EFFECT_TRIGGER_HANDLER(handleFacePetActionDetectEvent, FacePetActionDetectEvent)
VQE_EFFECT_TRIGGER_HANDLER(handleLicensePlateDetectEvent, LicensePlateDetectEvent)
VQE_EFFECT_TRIGGER_HANDLER(handleSnapshotDetectEvent, SnapshotDetectEvent)
VQE_EFFECT_TRIGGER_HANDLER(handleCarDetectEvent, CarDetectEvent)
#undef VQE_EFFECT_TRIGGER_HANDLER

bool VQEEffect::handleEffectEvent(const VQS::NtfEvent<VQS::EffectEvent>* e) {
    if (!e) return false;
    // Another effect's event is not ours: neither the script nor the table sees it.
    if (e->data().sender && e->data().sender != static_cast<void*>(this)) return true;
    LuaEventBase::handleEffectEvent(e);
    markTriggers(m_eventActions, e);
    return false;
}

bool VQEEffect::handleComposerUpdateNodeEvent(const VQS::NtfEvent<VQS::ComposerNodeEvent>* e) {
    if (!e) return false;
    std::string path(e->data().path, strnlen(e->data().path, sizeof(e->data().path)));
    if (path.empty() || path.back() != '/') path += "/";
    if (path != m_resRoot) return true;
    return LuaEventBase::handleComposerUpdateNodeEvent(e);
}

// ------------------------------------------------------------------- actions

bool VQEEffect::handleUpdate(VRC::CBundle* bundle) {
    LuaEventBase::handleUpdate(bundle);
    for (const EventToAction& rule : m_eventActions)
        if (triggers::isDue(rule)) runActions(rule);
    // Triggers of different frames never combine.
    triggers::clearMarks(m_eventActions);

    // Actions may add or remove features: walk a snapshot, skip what left.
    std::vector<VQEBaseFeature*> snapshot = m_features;
    for (VQEBaseFeature* feature : snapshot) {
        if (!feature || !isLiveFeature(feature)) continue;
        feature->handleUpdate(bundle);
        if (VQEProtocol* protocol = feature->getRenderProtocol()) protocol->handleUpdate(bundle);
    }
    return true;
}

void VQEEffect::runActions(const EventToAction& rule) {
    for (const auto& call : rule.actions) {
        if (!call) continue;
        if (auto* a = dynamic_cast<const ActionSwitchFeature*>(call.get()); a && a->type == "switchFeature") {
            if (VQEBaseFeature* feature = getFeature(a->relativePath)) {
                feature->setFeatureStatus(VQE_FEATURE_STATUS_ENABLED, a->enable);
                if (!a->load) removeFeature(a->relativePath);
            } else if (a->load) {
                addFeature(a->relativePath, a->enable, {});
            }
        } else if (auto* s = dynamic_cast<const ActionSequenceAnimation*>(call.get());
                   s && s->type == "sequenceAnimation") {
            auto* clips = dynamic_cast<FeatureClipControl*>(getFeature(s->relativePath));
            if (!clips) continue;
            const char* entity = s->entityName.c_str();
            const char* clip = s->clipName.c_str();
            if (s->action == "play")
                clips->playClip(entity, clip, static_cast<int32_t>(s->loopCount), static_cast<float>(s->speed));
            else if (s->action == "setFps")
                clips->setClipFps(entity, clip, static_cast<float>(s->fps));
            else if (s->action == "resume")
                clips->resumeClip(entity, clip, true);
            else if (s->action == "pause")
                clips->resumeClip(entity, clip, false);
            else if (s->action == "appear")
                clips->appearClip(entity, clip, true);
            else if (s->action == "disappear")
                clips->appearClip(entity, clip, false);
            else if (s->action == "reset")
                clips->resetClip(entity, clip);
        } else if (auto* m = dynamic_cast<const ActionPlayMp3*>(call.get()); m && m->type == "playMp3") {
            if (!m_audioPlayer) continue;
            m_audioPlayer->setPlayerIndex(m->index);
            if (m->enable) {
                if (!m_effectInterface || m_effectInterface->getBgmEnable()) {
                    if (m->restart)
                        m_audioPlayer->restartPlay();
                    else
                        m_audioPlayer->startPlay();
                    m_audioPlayer->setLoop(m->loopCount);
                }
            } else {
                m_audioPlayer->stopPlay();
            }
        } else if (auto* t = dynamic_cast<const ActionAddTimer*>(call.get())) {
            if (t->type == "addTimer" && t->add)
                addTimer(t->timer.timerId, t->timer.timerType, t->timer.milliSeconds);
            else if (t->type == "removeTimer" && !t->add)
                removeTimer(t->timer.timerId, t->timer.timerType, t->timer.milliSeconds);
        }
    }
}

// ------------------------------------------------------------ background music

bool VQEEffect::handleAudioControlEvent(const VQS::NtfEvent<VQS::AudioControlEvent>* e) {
    if (!e || !m_audioPlayer) return true;
    const VQS::AudioControlEvent& c = e->data();
    switch (c.eventCode) {
        case 1:
            m_audioPlayer->setPlayerIndex(c.index);
            m_audioPlayer->startPlay();
            break;
        case 2:
            m_audioPlayer->endPlay(c.index);
            break;
        case 3:
            m_audioPlayer->setPlayerIndex(c.index);
            m_audioPlayer->restartPlay();
            break;
        case 4:
            m_audioPlayer->setPlayerIndex(c.index);
            m_audioPlayer->stopPlay();
            break;
        default:
            break;
    }
    return true;
}

bool VQEEffect::handleAudioVolumeControlEvent(const VQS::NtfEvent<VQS::AudioVolumeControlEvent>* e) {
    if (!e || !m_audioPlayer) return true;
    m_audioPlayer->setPlayerIndex(e->data().index);
    m_audioPlayer->setVolume(e->data().volume);
    return true;
}

bool VQEEffect::handleAudio3DParamControlEvent(const VQS::NtfEvent<VQS::Audio3DParamControlEvent>*) { return true; }

// ------------------------------------------------------------ script callbacks

bool VQEEffect::handleBeforeRender(VRC::CBundle* bundle) {
    double stamp = bundle ? bundle->GetDouble("effect_frame_time_stamp") : 0.0;
    return dispatch("handleBeforeRender", stamp);
}

bool VQEEffect::handleDeviceOrientationEvent(const VQS::NtfEvent<device_orientation_st>* e) {
    if (!e) return true;
    const device_orientation_st& d = e->data();
    return dispatch("handleDeviceOrientationEvent", d.quaternion[0], d.quaternion[1], d.quaternion[2],
                    d.quaternion[3], d.isFront);
}

bool VQEEffect::handleDeviceOrientedChangedEvent(const VQS::NtfEvent<device_oriented_changed_st>* e) {
    if (!e) return true;
    return dispatch("handleDeviceOrientedChangedEvent", e->data().isFront, e->data().timestamp);
}

bool VQEEffect::handleAudioRecognizeEvent(int32_t value) {
    return dispatch("handleAudioRecognizeEvent", static_cast<int>(value), static_cast<int>(value) + 1);
}

bool VQEEffect::handleAudioRecognizeWordEvent(const std::string& word) {
    return dispatch("handleAudioRecognizeWordEvent", word);
}

bool VQEEffect::handleOneFaceSimilarEvent(int32_t first, int32_t second) {
    return dispatch("handleOneFaceSimilarEvent", static_cast<float>(first), static_cast<float>(second));
}

bool VQEEffect::handleTwoFaceSimilarEvent(int32_t first, int32_t second, int32_t third) {
    return dispatch("handleTwoFaceSimilarEvent", static_cast<int>(first), static_cast<int>(second),
                    static_cast<int>(third / 10), static_cast<int>(third % 10));
}

bool VQEEffect::handleOneFaceSimilarNtf(const VQS::NtfEvent<algorithm_result_face_similar_one_st>* e) {
    if (!e) return true;
    return handleOneFaceSimilarEvent(e->data().part, e->data().score);
}

bool VQEEffect::handleTwoFaceSimilarNtf(const VQS::NtfEvent<algorithm_result_face_similar_two_st>* e) {
    if (!e) return true;
    return handleTwoFaceSimilarEvent(e->data().similarity, e->data().part, e->data().score);
}

bool VQEEffect::handleAudioRudoAedEvent(const float* scores, int32_t count) {
    int best = -1;
    float bestScore = 0.f;
    for (int32_t i = 0; scores && i < count; ++i) {
        if (scores[i] > bestScore) {
            bestScore = scores[i];
            best = i;
        }
    }
    return dispatch("handleAudioRudoAedEvent", best, bestScore);
}

bool VQEEffect::handleAudioVolumeEvent(float a, float b, float c) { return dispatch("handleAudioVolumeEvent", a, b, c); }
bool VQEEffect::handleAudioOnsetEvent(float a, float b) { return dispatch("handleAudioOnsetEvent", a, b); }
bool VQEEffect::handleAudioToneEvent(float a, float b) { return dispatch("handleAudioToneEvent", a, b); }
bool VQEEffect::handleAudioBeatsEvent(float a, float b) { return dispatch("handleAudioBeatsEvent", a, b); }

bool VQEEffect::handleHistogramEvent(const VQS::NtfEvent<VQS::HistogramEvent>* e) {
    if (!e) return true;
    LuaPlus::LuaObject fn;
    if (!getLuaObject("handleHistogramEvent", fn)) return true;
    if (!checkExecuteBy()) return false;
    const VQS::HistogramEvent& h = e->data();
    std::string key(h.key, strnlen(h.key, sizeof(h.key)));
    LuaPlus::LuaObject info = makeHistogramInfo(scriptState(), h.hueHistogram);
    LuaPlus::LuaFunction call(fn);
    call(m_luaSelf, key, info);
    return true;
}

bool VQEEffect::handleReadyEvent(const VQS::NtfEvent<VQS::EffectReadyEvent>* e) {
    if (!e) return true;
    std::string text(e->data().type, strnlen(e->data().type, sizeof(e->data().type)));
    return dispatch("handleReadyEvent", text);
}

bool VQEEffect::handleHandFollowEvent(const HandFollowInfo& hands) {
    LuaPlus::LuaObject fn;
    for (int i = 0; i < 2; ++i) {
        if (!getLuaObject("handleHandFollowEvent", fn)) continue;
        if (!checkExecuteBy()) return false;
        if (i < hands.handCount) {
            const HandFollowInfo::Hand& h = hands.hands[i];
            LuaPlus::LuaFunction call(fn);
            call(m_luaSelf, h.keyPoint9X, h.keyPoint9Y, static_cast<float>(h.left),
                                     static_cast<float>(h.right), static_cast<float>(h.bottom),
                                     static_cast<float>(h.top), i);
        } else {
            // The hand is absent: placeholders far outside the frame.
            LuaPlus::LuaFunction call(fn);
            call(m_luaSelf, -100.0f, -100.0f, -100.0f, -100.0f, -100.0f, -100.0f, i);
        }
    }
    return true;
}

bool VQEEffect::handleHandFollowNtf(const VQS::NtfEvent<algorithm_result_hand_st>* e) {
    if (!e) return true;
    const algorithm_result_hand_st& r = e->data();
    HandFollowInfo hands;
    hands.handCount = std::max(0, std::min(r.hand_count, algorithm_result_hand_st::kMaxHands));
    for (int i = 0; i < hands.handCount; ++i) {
        const HandInfo& in = r.hands[i].info;
        HandFollowInfo::Hand& out = hands.hands[i];
        out.keyPoint9X = in.key_points[9].x;
        out.keyPoint9Y = in.key_points[9].y;
        out.left = in.rect.left;
        out.right = in.rect.right;
        out.bottom = in.rect.bottom;
        out.top = in.rect.top;
    }
    return handleHandFollowEvent(hands);
}

bool VQEEffect::handleARScanNtf(const VQS::NtfEvent<algorithm_result_arscan_st>* e) {
    return e ? handleARScanEvent(e->data()) : true;
}
bool VQEEffect::handleAudioVolumeNtf(const VQS::NtfEvent<algorithm_result_audio_volume_st>* e) {
    return e ? handleAudioVolumeEvent(e->data().time, e->data().volume, e->data().peak) : true;
}
bool VQEEffect::handleAudioOnsetNtf(const VQS::NtfEvent<algorithm_result_audio_onset_st>* e) {
    return e ? handleAudioOnsetEvent(e->data().onset, e->data().strength) : true;
}
bool VQEEffect::handleAudioToneNtf(const VQS::NtfEvent<algorithm_result_audio_tone_st>* e) {
    return e ? handleAudioToneEvent(e->data().pitch, e->data().confidence) : true;
}
bool VQEEffect::handleAudioSpectrumNtf(const VQS::NtfEvent<algorithm_result_audio_spectrum_st>* e) {
    return e ? handleAudioSpectrumEvent(e->data()) : true;
}

bool VQEEffect::handleAudioSpectrumEvent(const algorithm_result_audio_spectrum_st& spectrum) {
    // The copy is made only for a script that has the function.
    LuaPlus::LuaObject fn;
    if (!getLuaObject("handleAudioSpectrumEvent", fn)) return true;
    return dispatch("handleAudioSpectrumEvent", makeAudioSpectrumInfo(scriptState(), spectrum.bins, spectrum.count));
}

bool VQEEffect::handleARScanEvent(const algorithm_result_arscan_st& scan) {
    LuaPlus::LuaObject fn;
    if (!getLuaObject("handleARScanEvent", fn)) return true;
    return dispatch("handleARScanEvent", makeARScanInfo(scriptState(), scan));
}

}  // namespace VQE
