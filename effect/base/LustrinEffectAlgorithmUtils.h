#pragma once
// Hands the frame's detection results to the scene engine: routes each
// frame-bundle record to its slot of the engine's per-frame algorithm result
// (leaving slots the algorithm graph filled itself, removing slots whose
// record is absent) and turns face actions and hand gestures into engine
// events.  The per-row conversion into the graph's buffers is a hook, so the
// routing and the event makers stand without the buffers.
//
// Frame thread only.  The event makers keep the previous face and hand
// states between frames; every count read from a record is clamped to the
// record's capacity.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "effect/base/SceneEnginePort.h"

struct algorithm_result_face_st;
struct algorithm_result_hand_st;

namespace VRC {
class CBundle;
}

namespace VQE {

class LustrinBridgeHost;

class LustrinEffectAlgorithmUtils {
public:
    // Slots of the engine's algorithm result.
    enum Slot : int32_t {
        SLOT_FACE = 4,
        SLOT_FAKE_FACE = 5,
        SLOT_HAND = 6,
        SLOT_HAIR = 11,
        SLOT_SLAM_TARN = 13,
        SLOT_CAT_FACE = 14,
        SLOT_FACE_FITTING = 16,
        SLOT_ARSCAN = 19,
        SLOT_HEAD_SEG = 22,
        SLOT_TARSEL = 23,
        SLOT_EXPRESSION_DETECT = 46,
    };
    struct Row {
        const char* key;
        int32_t slot;
        bool graphCheck;
    };
    static constexpr int kRowCount = 11;
    static const std::array<Row, kRowCount>& rows();

    // Converts one present record into its slot.
    using Converter = std::function<void(LustrinEngine::LEAlgorithmResult& result, int32_t slot, void* record,
                                         const VRC::CBundle& bundle)>;
    void setConverter(int32_t slot, Converter converter);

    static constexpr int kFaceSlots = 10;
    static constexpr int kHandSlots = 2;
    static constexpr int32_t kNoHand = 0x100000;

    // 0, or -10 when the algorithm manager or the owner is missing.
    int setLustrinAlgorithmResults(LustrinBridgeHost* owner, SceneEnginePort* port,
                                   LustrinEngine::LEAlgorithmManager* algorithms, VRC::CBundle& bundle,
                                   std::vector<SceneEngineEvent>& events);
    // 0, or -10 without an algorithm manager or a result to fill.
    int effectResultToLustrin(LustrinBridgeHost* owner, SceneEnginePort* port, VRC::CBundle& bundle,
                              LustrinEngine::LEAlgorithmManager* algorithms, float width, float height,
                              std::vector<SceneEngineEvent>* events,
                              LustrinEngine::LEAlgorithmResult* explicitResult = nullptr);

    std::vector<SceneEngineEvent> FaceDetectToEvent(const algorithm_result_face_st* faces);
    std::vector<SceneEngineEvent> HandToEvent(const algorithm_result_hand_st* hands);

    // The engine's action bits of a detected face's action (0: no action).
    static int32_t faceActionBits(uint32_t action);
    // Gesture codes below 47 and 99 pass; any other becomes 19 with a log line.
    static int32_t actionFromInteger(int32_t code);
    // 1 above 0.6, 2 below 0.4, the previous state in between.
    static int32_t expressionState(float probability, int32_t previous);
    // Degrees to radians as the engine wants them.
    static float toRadians(float degrees) { return degrees * 3.1415927f / 180.0f; }
    void setDisplaySize(float width, float height) {
        m_width = width;
        m_height = height;
    }
    float normaliseX(float x) const { return m_width != 0.f ? x / m_width : 0.f; }
    float normaliseY(float y) const { return m_height != 0.f ? y / m_height : 0.f; }
    // A count clamped to 0 .. capacity.
    static int32_t clampCount(int32_t count, int32_t capacity) {
        return count < 0 ? 0 : (count > capacity ? capacity : count);
    }

    // Mouth masks are copied only when there are no more of them than faces;
    // otherwise false with the log line "fmask count invalid".
    static bool mouthMasksFit(int32_t maskCount, int32_t faceCount);
    // A fixed-size text field read within its capacity (no terminator needed).
    static std::string boundedText(const char* text, size_t capacity);

    const int32_t* previousFaceStates() const { return m_previousFace; }
    const int32_t* previousHandStates() const { return m_previousHand; }

private:
    float m_width = 0.f;
    float m_height = 0.f;
    int32_t m_previousHand[kHandSlots] = {kNoHand, kNoHand};
    int32_t m_previousFace[kFaceSlots] = {};
    std::array<Converter, kRowCount> m_converters;
};

}  // namespace VQE
