#pragma once
// Touches: a single touch from the app becomes a screen-touch TouchEvent.

#include <cstdint>

#include "effect/api/vqe_effect_touch.h"
#include "effect/effect_framework/event/IEventProducer.h"

namespace VQS {

class TouchTranslator : public IEventProducer {
public:
    void InitEventSystem(VqeEventSystem* eventSystem) override;
    virtual bool TranlateEvent(const NtfEvent<vqe_touchs_t>* event);

private:
    uint8_t m_last[124] = {};
};

}  // namespace VQS
