#pragma once
// The frame every exported effect function runs around its work.
//
// Design rules:
// - A null handle answers -5 before any lock is taken.
// - The handle's low 32 bits name the effect manager's slot; the lookup takes
//   a reference on that slot for the whole call, so vqe_effect_destroy waits
//   for the call instead of deleting the manager under it.  A withdrawn or
//   never-used slot answers -6 (or the function's own code for it).
// - The instance's context is the calling thread's current one during the
//   work and the previous one is restored on every path.
// - No exception leaves an exported function: bodies run inside noThrow(),
//   which logs what it caught and answers the function's failure code.

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "effect/base/VQEContext.h"
#include "effect/effect_framework/base/HandlesManager.h"
#include "foundation/log/TrevixTracker.h"
#include "foundation/log/VQELog.h"
#include "foundation/log/VQETracer.h"

namespace VQE {
class EffectManager;
}  // namespace VQE

namespace VQE::api {

// Result codes of the C interface (the effect manager's own codes pass through).
enum ApiResult : int {
    kApiOk = 0,
    kApiFail = -1,
    kApiRefused = -3,
    kApiBadConfig = -4,
    kApiNullHandle = -5,
    kApiUnknownHandle = -6,
    kApiNoFeature = -7,
    kApiFeatureNotMade = -8,
    kApiNullArgument = -47,
};

// The largest frame side an engine accepts: no GL implementation makes
// textures this wide, so a larger size can only be a caller's mistake.
constexpr int kMaxFrameSide = 32768;

// Whether a frame size can be used (0 stays allowed: the size may come later).
inline bool validFrameSize(int width, int height) {
    return width >= 0 && height >= 0 && width <= kMaxFrameSide && height <= kMaxFrameSide;
}

inline uint64_t handleValue(const void* handle) { return reinterpret_cast<uintptr_t>(handle); }
inline uint64_t slotOf(const void* handle) { return getEffectManageHandle(handleValue(handle)); }
inline void* handleOfSlot(uint64_t slot) { return reinterpret_cast<void*>(static_cast<uintptr_t>(slot)); }

VQEContext* contextOf(EffectManager& manager);

// Whether built-in setters queue a request for the next frame instead of
// calling the effect manager (vqe_effect_set_using_asyn_api).
bool usingAsynApi();
void setUsingAsynApi(bool on);

// Test seam: called inside every framed call once the slot is held and the
// context installed, with the slot number.  Null (the default) does nothing.
using InsideCallHook = void (*)(uint64_t slot);
void setInsideCallHookForTest(InsideCallHook hook);
void runInsideCallHook(uint64_t slot);

// Runs work(EffectManager&) with the slot held and the context installed.
// Answers -5 for a null handle, `unknownCode` when the slot holds no manager,
// otherwise the work's result.
template <class Work>
int callEffect(const void* handle, Work&& work, int unknownCode = kApiUnknownHandle) {
    if (!handle) return kApiNullHandle;
    const uint64_t slot = slotOf(handle);
    HandleGuard<EffectManager> guard = effectManagers->getPointerHandleGuard(slot);
    if (!guard) return unknownCode;
    VQEContextSetter context(contextOf(*guard.get()));
    runInsideCallHook(slot);
    return std::forward<Work>(work)(*guard.get());
}

// Runs body() and answers its result; an exception is logged at level 7 and
// answered with `failure`.
template <class Body>
int noThrow(const char* function, Body&& body, int failure = kApiFail) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception& e) {
        try {
            VQE_LOG(7, "%s: caught exception: %s", function, e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            VQE_LOG(7, "%s: caught an unknown exception", function);
        } catch (...) {
        }
    }
    return failure;
}

// For functions without a result.
template <class Body>
void noThrowVoid(const char* function, Body&& body) noexcept {
    noThrow(function, [&]() {
        std::forward<Body>(body)();
        return 0;
    });
}

// The usage event of one call ("effect_api", "behavior"); reported when it
// goes out of scope, so declare it first in the function.
class UsageEvent {
public:
    explicit UsageEvent(const char* function) { m_tracker.setApiName(function); }
    template <class T>
    void param(const char* name, T value) {
        m_tracker.addApiParam(name, value);
    }
    int result(int code) {
        m_tracker.setApiResult(code);
        return code;
    }

private:
    VQEBasic::EffectApiTrevixTracker m_tracker;
};

// One trace line with the function name and its arguments.
template <class... Args>
void trace(const char* function, Args... args) {
    VQEBasic::VQETracer tracer;
    tracer.rec(function, args...);
}

}  // namespace VQE::api
