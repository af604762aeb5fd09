#include "effect/base/NtfEffectEvent.h"

#include "effect/base/CapabilityNames.h"
#include "effect/base/VQEContext.h"
#include "effect/effect_framework/event/VqeEventSystem.h"

namespace VQE {

bool ntfEffectEvent(const VQS::IEvent& event) {
    VQEContext* context = VQEContext::instance();
    if (!context) return false;
    auto* bus = context->getSystemAs<VQS::VqeEventSystem>(kVqeEventSystem);
    return bus && bus->ntfEvent(event);
}

}  // namespace VQE
