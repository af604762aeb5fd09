#include "effect/base/LustrinEffectAlgorithmUtils.h"

#include "effect/base/LustrinBridgeHost.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "foundation/log/LELogSystem.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"

namespace VQE {

namespace {

constexpr int32_t kAlgorithmEvent = 10003;
constexpr int32_t kHandInfoEvent = 1;
constexpr int32_t kHandGestureEvent = 2;
constexpr int32_t kFaceActionEvent = 3;
constexpr int32_t kAppeared = 0x10000;
constexpr int32_t kLost = 0x20000;
constexpr int32_t kNoFaceAction = 0x200000;

SceneEngineEvent makeEvent(int32_t eventType, int32_t index, int32_t action) {
    SceneEngineEvent e;
    e.type = kAlgorithmEvent;
    e.eventType = eventType;
    e.index = index;
    e.action = action;
    return e;
}

}  // namespace

const std::array<LustrinEffectAlgorithmUtils::Row, LustrinEffectAlgorithmUtils::kRowCount>&
LustrinEffectAlgorithmUtils::rows() {
    static const std::array<Row, kRowCount> table = {{
        {"facedetect", SLOT_FACE, true},
        {"fake_face", SLOT_FAKE_FACE, false},
        {"expression_detect", SLOT_EXPRESSION_DETECT, true},
        {"3dfacemesh", SLOT_FACE_FITTING, true},
        {"handdetect", SLOT_HAND, true},
        {"catfacedetect", SLOT_CAT_FACE, false},
        {"arscan", SLOT_ARSCAN, false},
        {"headSeg", SLOT_HEAD_SEG, true},
        {"tarsel", SLOT_TARSEL, false},
        {"ar_pose_handle", SLOT_SLAM_TARN, true},
        {"haircolor", SLOT_HAIR, true},
    }};
    return table;
}

void LustrinEffectAlgorithmUtils::setConverter(int32_t slot, Converter converter) {
    const auto& table = rows();
    for (int i = 0; i < kRowCount; ++i) {
        if (table[i].slot == slot) {
            m_converters[i] = std::move(converter);
            return;
        }
    }
}

int LustrinEffectAlgorithmUtils::setLustrinAlgorithmResults(LustrinBridgeHost* owner, SceneEnginePort* port,
                                                            LustrinEngine::LEAlgorithmManager* algorithms,
                                                            VRC::CBundle& bundle,
                                                            std::vector<SceneEngineEvent>& events) {
    if (!algorithms) {
        LE_LOGE("LEAssert_Return failed:%s, %s(%d)\n", "lustrinAlg", __FUNCTION__, __LINE__);
        return -10;
    }
    if (!owner) {
        LE_LOGE("LEAssert_Return failed:%s, %s(%d)\n", "effectMgr", __FUNCTION__, __LINE__);
        return -10;
    }
    int32_t width = 0;
    int32_t height = 0;
    owner->displayMetric(width, height);
    std::vector<SceneEngineEvent> made;
    const int ret = effectResultToLustrin(owner, port, bundle, algorithms, static_cast<float>(width),
                                          static_cast<float>(height), &made, nullptr);
    if (ret != 0) return ret;
    events = std::move(made);
    return 0;
}

int LustrinEffectAlgorithmUtils::effectResultToLustrin(LustrinBridgeHost* owner, SceneEnginePort* port,
                                                       VRC::CBundle& bundle,
                                                       LustrinEngine::LEAlgorithmManager* algorithms, float width,
                                                       float height, std::vector<SceneEngineEvent>* events,
                                                       LustrinEngine::LEAlgorithmResult* explicitResult) {
    if (!algorithms || !port) return -10;
    LustrinEngine::LEAlgorithmResult* result = explicitResult ? explicitResult : port->currentResult(algorithms);
    if (!result) return -10;
    port->markMasksDirty(result);
    setDisplaySize(width, height);

    const auto& table = rows();
    for (int i = 0; i < kRowCount; ++i) {
        const Row& row = table[i];
        void* record = bundle.GetHandle(row.key);
        // What the graph produced itself stays: its buffer is the better one.
        const bool graphRan = row.graphCheck && owner && owner->algorithmGraphRan(row.slot);
        if (!graphRan) {
            if (record) {
                if (m_converters[i]) m_converters[i](*result, row.slot, record, bundle);
            } else if (row.slot != SLOT_FAKE_FACE) {
                port->removeResultSlot(result, row.slot);
            }
        }
        if (!events || !record) continue;
        if (row.slot == SLOT_FACE) {
            auto made = FaceDetectToEvent(static_cast<const algorithm_result_face_st*>(record));
            events->insert(events->end(), made.begin(), made.end());
        } else if (row.slot == SLOT_HAND) {
            auto made = HandToEvent(static_cast<const algorithm_result_hand_st*>(record));
            events->insert(events->end(), made.begin(), made.end());
        }
    }
    return 0;
}

int32_t LustrinEffectAlgorithmUtils::faceActionBits(uint32_t action) {
    if (action == 0) return kNoFaceAction;
    uint32_t a = action;
    if ((a & 0x80u) && (a & 0x100u)) {
        a = (a & ~0x180u) | 0x2u;
    } else if (a & 0x100u) {
        a = (a & ~0x102u) | 0x8000u;
    } else if (a & 0x80u) {
        a = (a & ~0x82u) | 0x4000u;
    }
    if (a & 0x200u) a = (a & ~0x200u) | 0x10000000u;
    return static_cast<int32_t>(a);
}

int32_t LustrinEffectAlgorithmUtils::actionFromInteger(int32_t code) {
    if ((code >= 0 && code < 47) || code == 99) return code;
    LE_LOGE("LEAssert_Return failed:%s, %s(%d)\n", "0 && \"Invalid Action\"", __FUNCTION__, __LINE__);
    return 19;
}

bool LustrinEffectAlgorithmUtils::mouthMasksFit(int32_t maskCount, int32_t faceCount) {
    if (maskCount <= faceCount) return true;
    LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "fmask count invalid");
    return false;
}

std::string LustrinEffectAlgorithmUtils::boundedText(const char* text, size_t capacity) {
    if (!text) return std::string();
    size_t n = 0;
    while (n < capacity && text[n] != '\0') ++n;
    return std::string(text, n);
}

int32_t LustrinEffectAlgorithmUtils::expressionState(float probability, int32_t previous) {
    if (probability > 0.6f) return 1;
    if (probability < 0.4f) return 2;
    return previous;
}

std::vector<SceneEngineEvent> LustrinEffectAlgorithmUtils::FaceDetectToEvent(const algorithm_result_face_st* faces) {
    std::vector<SceneEngineEvent> out;
    if (!faces) return out;
    int32_t states[kFaceSlots] = {};
    const int32_t count = clampCount(faces->face_info.face_count, algorithm_result_face_st::kMaxFaces);
    for (int32_t i = 0; i < count && i < kFaceSlots; ++i) states[i] = faceActionBits(faces->face_info.base_infos[i].action);
    for (int32_t slot = 0; slot < kFaceSlots; ++slot) {
        const int32_t s = states[slot];
        const int32_t p = m_previousFace[slot];
        if (s == p) continue;
        if (s != 0 && p == 0) out.push_back(makeEvent(kFaceActionEvent, slot, kAppeared));
        out.push_back(makeEvent(kFaceActionEvent, slot, s != 0 ? s : kLost));
        const int32_t ended = p & ~s & 0x7E;
        if (ended != 0) out.push_back(makeEvent(kFaceActionEvent, slot, ended << 21));
        m_previousFace[slot] = s;
    }
    return out;
}

std::vector<SceneEngineEvent> LustrinEffectAlgorithmUtils::HandToEvent(const algorithm_result_hand_st* hands) {
    std::vector<SceneEngineEvent> out;
    if (!hands) return out;
    const int32_t count = clampCount(hands->hand_count, algorithm_result_hand_st::kMaxHands);
    for (int32_t slot = 0; slot < kHandSlots; ++slot) {
        int32_t state = kNoHand;
        if (slot < count) {
            const int32_t action = hands->hands[slot].info.action;
            state = action < 30 ? actionFromInteger(action) : kAppeared;
        }
        const int32_t previous = m_previousHand[slot];
        if (state == previous) continue;
        if (state == kNoHand) {
            out.push_back(makeEvent(kHandGestureEvent, slot, kLost));
        } else {
            if (previous == kNoHand && state != kAppeared) out.push_back(makeEvent(kHandGestureEvent, slot, kAppeared));
            out.push_back(makeEvent(kHandGestureEvent, slot, state));
        }
        m_previousHand[slot] = state;
    }
    // The hand info (all hands) goes last; its index is the hand count.
    out.push_back(makeEvent(kHandInfoEvent, count, 0));
    return out;
}

}  // namespace VQE
