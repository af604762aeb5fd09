// Effect and sticker loading of the C interface, and the current effect's
// time range.  The loading calls refuse a handle whose initialisation has not
// finished: the effect manager would have no render side to load into.
#include <cmath>
#include <string>

#include "effect/api/ApiFrame.h"
#include "effect/api/vqe_effect_builtin_api.h"
#include "effect/base/EffectManager.h"
#include "effect/base/VQEError.h"

using namespace VQE;
using namespace VQE::api;

namespace {

constexpr int kPackageFailed = -40;
constexpr int kParserPackageFailed = -2;
constexpr int kTimeDomainRefused = -1001;
constexpr int kSwitchFailed = 3;  // the render manager's answer for a package it could not switch to

template <class Work>
int framed(const char* function, vqe_effect_handle_t handle, Work&& work) {
    return noThrow(function, [&]() { return callEffect(handle, work); });
}

const char* yesNo(bool b) { return b ? "true" : "false"; }

// Looks the handle up like every framed call, and in addition refuses (-6) a
// slot whose initialisation has not finished.
template <class Work>
int callInitialised(vqe_effect_handle_t handle, Work&& work) {
    return callEffect(handle, [&](EffectManager& e) {
        HandleGuard<EffectManager> slot = effectManagers->getPointerHandleGuard(slotOf(handle));
        if (!slot || !slot.info()->m_initialized.load(std::memory_order_acquire)) {
            return static_cast<int>(kApiUnknownHandle);
        }
        return work(e);
    });
}

// setEffect with the package's verdict: -40 when it failed to load, else 0.
// A package the render manager refused (missing or unreadable) counts as
// failed too, not only one the parser marked: the app must not be told that
// an effect it will never see was accepted.
int loadSticker(EffectManager& e, unsigned stickerId, const char* path, int requestId, bool reload,
                const std::string& tag) {
    std::string folder = path;
    VQEError error;
    const int verdict = e.setEffect(folder, stickerId, requestId, reload, tag, &error);
    const bool refused = verdict == kSwitchFailed && !folder.empty();
    return error.code == kParserPackageFailed || refused ? kPackageFailed : kApiOk;
}

}  // namespace

VQE_EXPORT int vqe_effect_set_sticker(vqe_effect_handle_t handle, unsigned stickerId, const char* path,
                                      int requestId, bool needReload, bool canUseLustrin) {
    const char* function = "vqe_effect_set_sticker";
    UsageEvent usage(function);
    usage.param("stickerId", stickerId);
    usage.param("strPath", path ? path : "");
    usage.param("reqId", requestId);
    usage.param("needReload", needReload);
    usage.param("canUseLustrin", canUseLustrin);
    trace(function, handle, stickerId, path, requestId, needReload, canUseLustrin);
    return usage.result(noThrow(function, [&]() {
        if (!handle) return static_cast<int>(kApiNullHandle);
        if (!path) return static_cast<int>(kApiNullArgument);
        return callInitialised(handle, [&](EffectManager& e) {
            VQE_LOG(8, "vqe_effect_set_sticker: handle=%p, stickerId=%u, stickerPath=%s, needReload=%s, canUseLustrin=%s",
                    handle, stickerId, path, yesNo(needReload), yesNo(canUseLustrin));
            return loadSticker(e, stickerId, path, requestId, needReload, std::string());
        });
    }));
}

VQE_EXPORT int vqe_effect_set_sticker_with_tag(vqe_effect_handle_t handle, unsigned stickerId, const char* path,
                                               int requestId, bool needReload, const char* tag) {
    const char* function = "vqe_effect_set_sticker_with_tag";
    trace(function, handle, stickerId, path, requestId, needReload, tag);
    const int result = noThrow(function, [&]() {
        if (!handle) return static_cast<int>(kApiNullHandle);
        if (!path || !tag) return static_cast<int>(kApiNullArgument);
        return callInitialised(handle, [&](EffectManager& e) {
            VQE_LOG(8, "vqe_effect_set_sticker: handle=%p, stickerId=%u, stickerPath=%s, needReload=%s, stickerTag=%s",
                    handle, stickerId, path, yesNo(needReload), tag);
            return loadSticker(e, stickerId, path, requestId, needReload, tag);
        });
    });
    if (path && *path) {
        noThrow(function, [&]() {
            UsageEvent usage(function);
            usage.param("stickerId", stickerId);
            usage.param("reqId", requestId);
            usage.param("needReload", needReload);
            usage.param("stickerTag", tag ? tag : "");
            usage.result(result);
            return 0;
        });
    }
    return result;
}

VQE_EXPORT int vqe_effect_set_effect(vqe_effect_handle_t handle, const char* path) {
    trace("vqe_effect_set_effect", handle, path);
    return vqe_effect_set_sticker_with_tag(handle, 0, path, 0, false, "");
}

VQE_EXPORT int vqe_effect_set_effect_reload(vqe_effect_handle_t handle, const char* path, bool needReload) {
    UsageEvent usage("vqe_effect_set_effect_reload");
    usage.param("effect_name", path ? path : "");
    usage.param("needReload", needReload);
    trace("vqe_effect_set_effect_reload", handle, path, needReload);
    return usage.result(vqe_effect_set_sticker_with_tag(handle, 0, path, 0, needReload, ""));
}

VQE_EXPORT int vqe_effect_ai_set_effect(vqe_effect_handle_t handle, const char* path) {
    if (!handle) return kApiNullHandle;
    if (!path) return kApiNullArgument;
    return vqe_effect_set_sticker(handle, 0, path, 0, false, true);
}

VQE_EXPORT int vqe_effect_set_effect_time_domain(vqe_effect_handle_t handle, double start, double end) {
    trace("vqe_effect_set_effect_time_domain", handle, start, end);
    return framed("vqe_effect_set_effect_time_domain", handle, [&](EffectManager& e) {
        if (std::isnan(start) || std::isnan(end)) {
            VQE_LOG(6, "vqe_effect_set_effect_time_domain: a time that is not a number refused");
            return static_cast<int>(kApiFail);
        }
        return e.setEffectTimeDomain(start, end) == kTimeDomainRefused ? static_cast<int>(kApiFail)
                                                                        : static_cast<int>(kApiOk);
    });
}

VQE_EXPORT int vqe_effect_set_sync_time_domain(vqe_effect_handle_t handle, bool sync) {
    trace("vqe_effect_set_sync_time_domain", handle, sync);
    return framed("vqe_effect_set_sync_time_domain", handle, [&](EffectManager& e) {
        e.setSyncEffect(sync);
        return static_cast<int>(kApiOk);
    });
}
