#pragma once
// Pet-face actions: edge-triggered FacePetActionDetectEvent per pet-face
// slot; an effect start forgets the slots so present pets appear again.

#include <cstdint>

#include "effect/effect_framework/algorithm/AlgorithmResultPetFace.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvents.h"

namespace VQS {

class FacePetDetectTranslator : public IEventProducer {
public:
    void InitEventSystem(VqeEventSystem* eventSystem) override;
    virtual bool TranslateEvent(const NtfEvent<algorithm_result_pet_face_st>* event);
    virtual bool handleEffectEvent(const NtfEvent<EffectEvent>* event);

    static constexpr int kMaxFaces = 10;

private:
    uint32_t m_last[kMaxFaces] = {};
};

}  // namespace VQS
