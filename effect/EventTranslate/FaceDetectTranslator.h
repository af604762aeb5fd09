#pragma once
// Face actions: turns each face record into edge-triggered FaceActionEvent
// notifications (appear, has-face, the face's action word, disappear and
// the end of basic actions) per face slot, posted only on change.

#include <cstdint>

#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/event/IEventProducer.h"

namespace VQS {

class FaceDetectTranslator : public IEventProducer {
public:
    void InitEventSystem(VqeEventSystem* eventSystem) override;
    virtual bool TranlateEvent(const NtfEvent<algorithm_result_face_st>* event);

    static constexpr int kMaxFaces = 10;
    // The current action word of face i from its raw word (0: no face).
    static uint32_t faceWord(uint32_t raw);

private:
    uint32_t m_last[kMaxFaces] = {};
};

}  // namespace VQS
