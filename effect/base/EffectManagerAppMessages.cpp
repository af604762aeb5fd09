// The app's message callback of one instance and the event-bus clearing the
// C interface offers.
#include "effect/base/EffectManager.h"
#include "effect/effect_framework/event/VqeEventSystem.h"

namespace VQE {

namespace {
constexpr int kMaxClearedEvents = 10000;
}

std::atomic<bool> EffectManager::m_faceMakeup_optimize{true};

void EffectManager::setAppMessageFunc(AppMessageFunc func, void* userData) {
    std::lock_guard<std::recursive_mutex> lock(m_appMessageMutex);
    m_appMessageFunc = func;
    m_appMessageUserData = func ? userData : nullptr;
}

void EffectManager::onEffectMessage(int type, int arg, int requestId, const char* text) {
    // Recursive: the callback may set or clear itself from inside the call.
    std::lock_guard<std::recursive_mutex> lock(m_appMessageMutex);
    if (m_appMessageFunc) m_appMessageFunc(m_appMessageUserData, type, arg, requestId, text ? text : "");
}

void EffectManager::clearEvents() {
    if (m_eventSystem) m_eventSystem->clearNtf(kMaxClearedEvents);
}

}  // namespace VQE
