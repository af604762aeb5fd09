#pragma once
// Payload records of the event system's own notification kinds and the layer
// each kind travels on.  Every record is default-constructible with all fields
// zero (except where noted) and owns no memory.  Text fields are fixed arrays
// holding zero-terminated text; copy into them with copyEventText.
//
// Event sizes (header and payload, rounded to 8 bytes) decide which queues can
// hold an event: on the 8192-byte queues an event's record (8-byte header plus
// event) must fit, so the large detection results travel only on layer 3.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "effect/effect_framework/event/VqeEvent.h"
#include "effect/effect_framework/event/VqeEventDefine.h"

namespace VQS {

constexpr int kEventTextSize = 128;

// Copies src into a fixed text field, cut to the field and always zero-terminated.
template <size_t N>
inline void copyEventText(char (&dst)[N], const char* src) {
    static_assert(N > 0, "text fields are not empty");
    size_t n = 0;
    if (src) {
        while (n + 1 < N && src[n]) ++n;
        std::memcpy(dst, src, n);
    }
    std::memset(dst + n, 0, N - n);
}

struct TouchEvent {
    VQE_TOUCH_EVENT_CODE eventCode;
    float screenPosX;
    float screenPosY;
};

struct TimerEvent {
    uint32_t timerId;
    VQE_TIMER_EVENT_TYPE timerType;
    uint32_t milliSeconds;
};

struct TimerReqEvent {
    TimerEvent event;
    bool isReqAdd;  // true: add the timer, false: remove it
};

struct FaceActionEvent {
    int32_t faceIndex = -1;
    uint32_t actionId = 0;
    uint32_t extActionId = 0;
};

struct HandGestureEvent {
    int32_t handIndex;
    uint32_t actionId;
};

struct HandSeqActionEvent {
    int32_t handIndex;
    uint32_t actionId;
};

struct HandDistanceEvent {
    int32_t handIndex;
    float distance;
};

struct ActionDetectStaticEvent {
    int32_t index;
    int32_t ID;
    uint32_t actionDetectResult;
};

struct ActionDetectSequenceEvent {
    int32_t index;
    int32_t ID;
    uint32_t actionDetectResult;
};

struct FacePetActionDetectEvent {
    int32_t faceIndex;
    int32_t faceId;
    uint32_t facePetActionDetectResult;
};

struct FaceFeatureEvent {
    int32_t faceIndex;
    int32_t faceId;
    float smileScore;
};

struct FaceAgeEvent {
    int32_t faceCount;
    int32_t faceIndex;
    int32_t faceId;
    float age;
};

constexpr int kEventMaxFaces = 10;

// Per-face attributes: 28 32-bit words, of which the handlers read the first twelve.
struct FaceAttributeEntry {
    float age;
    float boyProb;
    float attractive;
    float happyScore;
    int32_t expType;
    float expProbs[VQE_FACE_EXPRESS_TYPE_COUNT];
    float reserved[16];
};

struct FaceAttributeEvent {
    FaceAttributeEntry faces[kEventMaxFaces];
    int32_t faceCount;
};

struct ExpressionEvent {
    float happyScore[kEventMaxFaces];
    int32_t expType[kEventMaxFaces];
    float boyProb[kEventMaxFaces];  // -1 for absent faces
    int32_t faceCount;
    float expProbs[kEventMaxFaces][VQE_FACE_EXPRESS_TYPE_COUNT];
};

struct AnimationEvent {
    char featureTag[kEventTextSize];
    char entityName[kEventTextSize];
    char animationClipName[kEventTextSize];
    VQE_ANIMATION_EVENT_CODE eventCode;
};

struct ARActionEvent {
    char entityName[kEventTextSize];
    float m_x;
    float m_y;
    VQE_AR_ACTION_CODE eventCode;
};

struct DistanceEvent {
    float scale;
    float distance;
    char currentName[kEventTextSize];
    char targetName[kEventTextSize];
};

struct VisualEvent {
    bool isVisibile;
    char currentName[kEventTextSize];
    char targetName[kEventTextSize];
};

struct TouchLuaEvent {
    char targetName[kEventTextSize];
};

struct HitEmptyPlaneEvent {
    float m_x;
    float m_y;
    int32_t m_source_scene_id;
};

struct NewPlaneEvent {
    bool by_SLAM_2_0;
    float screenPosX;
    float screenPosY;
    float R[9];
    float T[3];
    float normal[3];
    float offset;
};

struct FeatureEvent {
    char featureTag[kEventTextSize];
    VQE_FEATURE_EVENT_CODE eventCode;
};

struct EffectEvent {
    VQE_EFFECT_EVENT_CODE eventCode;
    void* sender;  // opaque, not owned
};

struct EffectReadyEvent {
    char type[kEventTextSize];
};

struct DisplayMetricEvent {
    int32_t displayWidth;
    int32_t displayHeight;
};

struct ComposerNodeEvent {
    char path[256];
    char tag[kEventTextSize];
    float value;
};

struct TransitionUpdateEvent {
    double duration;
};

struct AudioEvent {
    VQE_AUDIO_EVENT_CODE eventCode;
    int32_t audioIndex;
};

struct AudioControlEvent {
    int32_t index;
    double time;
    int32_t eventCode;
};

struct AudioVolumeControlEvent {
    int32_t index;
    float volume;
};

struct Audio3DParamControlEvent {
    int32_t index;
    float pos[3];
};

struct MusicMetadataEvent {
    int32_t eventCode;
};

struct CaptureEvent {
    VQE_CAPTURE_EVENT_CODE eventCode;
};

struct RecodeVedioEvent {
    VQE_RECODE_VEDIO_EVENT_CODE eventCode;
};

struct MsgEvent {
    uint32_t msgID;
    int32_t arg1;
    int32_t arg2;
    char arg3[512];
};

struct NetworkResponseEvent {
    uint32_t requestID;
    uint32_t status;
};

struct RCValueChangedEvent {
    char key[kEventTextSize];
    VQE_RENDER_CACHE_TYPE type;
    VQE_RENDER_CACHE_STATUS status;
};

struct HistogramEvent {
    float hueHistogram[256];
    char key[256];
};

struct SnapshotDetectEvent {
    bool snapshotDetectResult;
};

struct CarDetectEvent {
    uint32_t CarDetectResult;
    int32_t carCount;
    float location[10];
};

struct LicensePlateDetectEvent {
    uint32_t LicensePlateDetectResult;
    int32_t regionCount;
};

struct MemojiEvent {
    int32_t value;
};

struct MemojiResultEvent {
    char text[512];
};

// Kinds whose payload no handler reads.
struct MergeEndEvent {
    int32_t unused;
};
struct Sticker3DDrawEvent {
    int32_t unused;
};
struct ManipulateEvent {
    int32_t unused;
};

// Offered to scripts; no notification carries them.
struct AudioSentenceScoreEvent {
    float score;
    int32_t index;
};
struct AudioSpeechAsrEvent {
    int32_t state;
    char cacheKey[64];
};
struct AudioSpeechCaptEvent {
    int32_t score;
    char cacheKey[64];
};

// The layer a kind is posted on.  Kinds without a poster here keep layer 2.
template <class T>
inline constexpr int kEventLayer = EVENT_QUEUE_LAYER_2;
#define VQS_EVENT_LAYER(T, L) \
    template <>               \
    inline constexpr int kEventLayer<T> = L
VQS_EVENT_LAYER(FaceAttributeEvent, EVENT_QUEUE_LAYER_3);
VQS_EVENT_LAYER(FaceFeatureEvent, EVENT_QUEUE_LAYER_3);
VQS_EVENT_LAYER(FaceAgeEvent, EVENT_QUEUE_LAYER_3);
VQS_EVENT_LAYER(SnapshotDetectEvent, EVENT_QUEUE_LAYER_3);
VQS_EVENT_LAYER(NewPlaneEvent, EVENT_QUEUE_LAYER_3);
VQS_EVENT_LAYER(FaceActionEvent, EVENT_QUEUE_LAYER_3);
VQS_EVENT_LAYER(ExpressionEvent, EVENT_QUEUE_LAYER_3);
VQS_EVENT_LAYER(HandGestureEvent, EVENT_QUEUE_LAYER_3);
VQS_EVENT_LAYER(HandSeqActionEvent, EVENT_QUEUE_LAYER_3);
VQS_EVENT_LAYER(HandDistanceEvent, EVENT_QUEUE_LAYER_3);
VQS_EVENT_LAYER(ActionDetectStaticEvent, EVENT_QUEUE_LAYER_3);
VQS_EVENT_LAYER(ActionDetectSequenceEvent, EVENT_QUEUE_LAYER_3);
VQS_EVENT_LAYER(FacePetActionDetectEvent, EVENT_QUEUE_LAYER_3);
VQS_EVENT_LAYER(AudioEvent, EVENT_QUEUE_LAYER_4);
VQS_EVENT_LAYER(MsgEvent, EVENT_QUEUE_LAYER_5);
VQS_EVENT_LAYER(CaptureEvent, EVENT_QUEUE_LAYER_5);
VQS_EVENT_LAYER(RecodeVedioEvent, EVENT_QUEUE_LAYER_5);
VQS_EVENT_LAYER(FeatureEvent, EVENT_QUEUE_LAYER_5);
VQS_EVENT_LAYER(MemojiEvent, EVENT_QUEUE_LAYER_5);
VQS_EVENT_LAYER(MemojiResultEvent, EVENT_QUEUE_LAYER_5);
VQS_EVENT_LAYER(MergeEndEvent, EVENT_QUEUE_LAYER_5);
VQS_EVENT_LAYER(HitEmptyPlaneEvent, EVENT_QUEUE_LAYER_5);
#undef VQS_EVENT_LAYER

// A notification of a catalogued kind on its layer.
template <class T>
inline NtfEvent<T> makeNtfEvent(const T& payload) {
    return NtfEvent<T>(payload, kEventLayer<T>);
}

}  // namespace VQS
