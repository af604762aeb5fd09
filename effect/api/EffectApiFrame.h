#pragma once
// Minimal handle lookup for the exported functions: null handle -5, unknown
// handle -6, otherwise the work runs with the instance's slot held and its
// context installed on the calling thread.  No exception leaves it.

#include <cstdint>
#include <exception>

#include "effect/base/EffectManager.h"
#include "effect/base/VQEContext.h"
#include "effect/effect_framework/base/HandlesManager.h"
#include "foundation/log/VQELog.h"

namespace VQE {

constexpr int kApiNullHandle = -5;
constexpr int kApiUnknownHandle = -6;
constexpr int kApiNullArgument = -47;

template <class Work>
int callOnHandle(const void* handle, Work&& work, bool installContext = true) {
    if (!handle) return kApiNullHandle;
    const uint64_t slot = getEffectManageHandle(reinterpret_cast<uintptr_t>(handle));
    auto guard = effectManagers->getPointerHandleGuard(slot);
    if (!guard) return kApiUnknownHandle;
    try {
        VQEContextSetter context(installContext ? guard->getContext() : VQEContext::instance());
        return work(*guard.get());
    } catch (const std::exception& e) {
        VQE_LOGE("effect call failed: %s", e.what());
    } catch (...) {
        VQE_LOGE("effect call failed");
    }
    return -1;
}

}  // namespace VQE
