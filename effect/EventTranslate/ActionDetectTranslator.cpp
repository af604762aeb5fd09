#include "effect/EventTranslate/ActionDetectTranslator.h"

#include "effect/effect_framework/event/VqeEventDefine.h"
#include "effect/effect_framework/event/VqeEvents.h"

namespace VQS {

namespace {
bool isStaticAction(uint64_t word) {
    switch (word) {
        case VQE_ACTION_DETECT_LEFT_STRONG: case VQE_ACTION_DETECT_RIGHT_STRONG: case VQE_ACTION_DETECT_T_SHAPE:
        case VQE_ACTION_DETECT_LEFT_SWAG: case VQE_ACTION_DETECT_RIGHT_SWAG: case VQE_ACTION_DETECT_LEFT_MOE:
        case VQE_ACTION_DETECT_RIGHT_MOE: case VQE_ACTION_DETECT_LEFT_HALF_HEART:
        case VQE_ACTION_DETECT_RIGHT_HALF_HEART: return true;
        default: return false;
    }
}
bool isSequenceAction(uint64_t word) {
    return word == VQE_ACTION_DETECT_WAVE_HAND || word == VQE_ACTION_DETECT_STOMPING ||
           word == VQE_ACTION_DETECT_PUSHING_OUTWARD;
}
}  // namespace

void ActionDetectTranslator::InitEventSystem(VqeEventSystem* eventSystem) {
    IEventProducer::InitEventSystem(eventSystem);
    if (eventSystem) addConsumerFunc(&ActionDetectTranslator::TranslateEvent);
}

bool ActionDetectTranslator::TranslateEvent(const NtfEvent<algorithm_result_action_detect_st>* event) {
    const algorithm_result_action_detect_st& person = event->m_data;
    // A person slot outside the tracked ones is ignored.
    if (person.index < 0 || person.index >= kMaxPersons) return true;
    const int i = person.index;
    const uint64_t s = isStaticAction(person.staticResult) ? person.staticResult : 0;
    if (s != m_lastStatic[i]) {
        ActionDetectStaticEvent payload{person.index, person.ID, static_cast<uint32_t>(s)};
        ntfEvent(makeNtfEvent(payload));
        m_lastStatic[i] = s;
    }
    const uint64_t q = isSequenceAction(person.sequenceResult) ? person.sequenceResult : 0;
    if (q != m_lastSequence[i]) {
        ActionDetectSequenceEvent payload{person.index, person.ID, static_cast<uint32_t>(q)};
        ntfEvent(makeNtfEvent(payload));
        m_lastSequence[i] = q;
    }
    return true;
}

}  // namespace VQS
