#include "effect/base/EffectEventFanOut.h"

#include "effect/base/EffectManager.h"
#include "effect/effect_framework/event/VqeEventSystem.h"

namespace VQE {

namespace {
template <class Post>
int forEachInstance(Post post) {
    if (!effectManagers) return 0;
    int reached = 0;
    const uint32_t count = effectManagers->count();
    for (uint32_t slot = 1; slot <= count; ++slot) {
        auto guard = effectManagers->getPointerHandleGuard(slot);
        if (!guard) continue;
        if (VQS::VqeEventSystem* bus = guard->getEventSystem()) {
            post(*bus);
            ++reached;
        }
    }
    return reached;
}
}  // namespace

int ntfAllEffectEvent(const VQS::IEvent& event) {
    return forEachInstance([&event](VQS::VqeEventSystem& bus) { bus.ntfEvent(event); });
}

int outsideNtfAllEffectEvent(const VQS::IEvent& event) {
    return forEachInstance([&event](VQS::VqeEventSystem& bus) { bus.outsideNtfEvent(event); });
}

void waitAllEffectEnterBackgroud() {
    forEachInstance([](VQS::VqeEventSystem&) {});
}

}  // namespace VQE
