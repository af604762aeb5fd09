#include "effect/EventTranslate/TouchTranslator.h"

#include <algorithm>
#include <cstring>

#include "effect/effect_framework/event/VqeEventDefine.h"
#include "effect/effect_framework/event/VqeEvents.h"

namespace VQS {

void TouchTranslator::InitEventSystem(VqeEventSystem* eventSystem) {
    IEventProducer::InitEventSystem(eventSystem);
    if (eventSystem) addConsumerFunc(&TouchTranslator::TranlateEvent);
}

bool TouchTranslator::TranlateEvent(const NtfEvent<vqe_touchs_t>* event) {
    const vqe_touchs_t& touches = event->m_data;
    std::memcpy(m_last, &touches, std::min(sizeof(m_last), sizeof(touches)));
    if (touches.type == 2) {
        TouchEvent payload{VQE_SCREEN_TOUCH, touches.touches[0].x, touches.touches[0].y};
        ntfEvent(NtfEvent<TouchEvent>(payload, EVENT_QUEUE_LAYER_2));
    }
    return true;
}

}  // namespace VQS
