#include "effect/EventTranslate/FaceDetectTranslator.h"

#include <algorithm>

#include "effect/effect_framework/event/VqeEventDefine.h"
#include "effect/effect_framework/event/VqeEvents.h"

namespace VQS {

namespace {
constexpr uint32_t kRawLeftEye = 128;
constexpr uint32_t kRawRightEye = 256;
constexpr uint32_t kRawHeadRoll = 512;
constexpr uint32_t kBasicActions = 126;
}  // namespace

void FaceDetectTranslator::InitEventSystem(VqeEventSystem* eventSystem) {
    IEventProducer::InitEventSystem(eventSystem);
    if (eventSystem) addConsumerFunc(&FaceDetectTranslator::TranlateEvent);
}

uint32_t FaceDetectTranslator::faceWord(uint32_t raw) {
    uint32_t a = raw == 0 ? uint32_t{VQE_HUMAN_FACE_ACTION_HAS_FACE} : raw;
    const bool left = (a & kRawLeftEye) != 0;
    const bool right = (a & kRawRightEye) != 0;
    if (left && right) {
        a &= ~(kRawLeftEye | kRawRightEye);
        a |= VQE_HUMAN_FACE_ACTION_EYE_BLINK;
    } else if (right) {
        a &= ~(kRawRightEye | uint32_t{VQE_HUMAN_FACE_ACTION_EYE_BLINK});
        a |= VQE_HUMAN_FACE_ACTION_BLINK_RIGHT;
    } else if (left) {
        a &= ~(kRawLeftEye | uint32_t{VQE_HUMAN_FACE_ACTION_EYE_BLINK});
        a |= VQE_HUMAN_FACE_ACTION_BLINK_LEFT;
    }
    if (a & kRawHeadRoll) {
        a &= ~kRawHeadRoll;
        a |= VQE_HUMAN_FACE_ACTION_INDIAN_HEAD_ROLL;
    }
    return a;
}

bool FaceDetectTranslator::TranlateEvent(const NtfEvent<algorithm_result_face_st>* event) {
    const algorithm_result_face_st& faces = event->m_data;
    uint32_t current[kMaxFaces] = {};
    // Counts outside the record's capacity are capped.
    const int n = std::min(std::max(faces.face_info.face_count, 0), kMaxFaces);
    for (int i = 0; i < n; ++i) current[i] = faceWord(faces.face_info.base_infos[i].action);

    auto post = [this](int index, uint32_t action) {
        FaceActionEvent payload;
        payload.faceIndex = index;
        payload.actionId = action;
        payload.extActionId = 0;
        ntfEvent(makeNtfEvent(payload));
    };
    for (int i = 0; i < kMaxFaces; ++i) {
        const uint32_t c = current[i];
        const uint32_t p = m_last[i];
        if (c == p) continue;
        if (c != 0 && p == 0) post(i, VQE_HUMAN_FACE_ACTION_APPEAR);
        if (c != 0 && c != VQE_HUMAN_FACE_ACTION_HAS_FACE) post(i, VQE_HUMAN_FACE_ACTION_HAS_FACE);
        post(i, c != 0 ? c : uint32_t{VQE_HUMAN_FACE_ACTION_DISAPPEAR});
        const uint32_t ended = p & ~c & kBasicActions;
        if (ended != 0) post(i, ended << 21);
        m_last[i] = c;
    }
    return true;
}

}  // namespace VQS
