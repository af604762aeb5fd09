#include "effect/EventTranslate/FacePetDetectTranslator.h"

#include <algorithm>

#include "effect/effect_framework/event/VqeEventDefine.h"

namespace VQS {

void FacePetDetectTranslator::InitEventSystem(VqeEventSystem* eventSystem) {
    IEventProducer::InitEventSystem(eventSystem);
    if (!eventSystem) return;
    addConsumerFunc(&FacePetDetectTranslator::TranslateEvent);
    addConsumerFunc(&FacePetDetectTranslator::handleEffectEvent);
}

bool FacePetDetectTranslator::TranslateEvent(const NtfEvent<algorithm_result_pet_face_st>* event) {
    const algorithm_result_pet_face_st& pets = event->m_data;
    const int n = std::min(std::max(pets.face_count, 0), kMaxFaces);
    uint32_t current[kMaxFaces] = {};
    for (int i = 0; i < n; ++i) {
        const AIFacePetInfo& pet = pets.faces[i];
        if (pet.rect.left + pet.rect.right == 0) continue;
        current[i] = pet.action != 0 ? static_cast<uint32_t>(pet.action) : uint32_t{VQE_HUMAN_FACE_ACTION_HAS_FACE};
    }
    for (int i = 0; i < kMaxFaces; ++i) {
        const uint32_t c = current[i];
        const uint32_t p = m_last[i];
        if (c == p) continue;
        const int32_t id = i < n ? pets.faces[i].id : -1;
        if (c != 0 && p == 0) {
            FacePetActionDetectEvent appear{i, id, VQE_HUMAN_FACE_ACTION_APPEAR};
            ntfEvent(makeNtfEvent(appear));
        }
        FacePetActionDetectEvent change{i, id, c != 0 ? c : uint32_t{VQE_HUMAN_FACE_ACTION_DISAPPEAR}};
        ntfEvent(makeNtfEvent(change));
        m_last[i] = c;
    }
    return true;
}

bool FacePetDetectTranslator::handleEffectEvent(const NtfEvent<EffectEvent>* event) {
    if (event->m_data.eventCode == VQE_EFFECT_START) std::fill(m_last, m_last + kMaxFaces, 0u);
    return true;
}

}  // namespace VQS
