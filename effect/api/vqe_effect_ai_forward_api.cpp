// Simplified-interface forms that run a full call inside their own frame, and
// the information text into a caller's buffer of known size.
#include "effect/api/ApiFrame.h"
#include "effect/api/vqe_effect_ai_forward_api.h"
#include "effect/api/vqe_effect_cache_api.h"
#include "effect/api/vqe_effect_lifecycle_api.h"
#include "effect/base/EffectManager.h"

using namespace VQE;
using namespace VQE::api;

namespace {

// The handle checks of the simplified interface, then `then` (which runs its
// own frame) and 0.
template <class Then>
int checked(const char* function, vqe_effect_handle_t handle, Then&& then) {
    return noThrow(function, [&]() {
        const int code = callEffect(handle, [](EffectManager&) { return int{kApiOk}; });
        if (code != kApiOk) return code;
        then();
        return int{kApiOk};
    });
}

}  // namespace

VQE_EXPORT int vqe_effect_ai_send_msg(vqe_effect_handle_t handle, uint32_t msgId, int64_t arg1, int64_t arg2,
                                      const char* text) {
    return checked(__func__, handle, [&] { vqe_effect_send_msg(handle, msgId, arg1, arg2, text); });
}

VQE_EXPORT int vqe_effect_ai_reset_sticker(vqe_effect_handle_t handle) {
    return checked(__func__, handle, [&] { vqe_effect_send_RecodeVedioEvent(handle); });
}

VQE_EXPORT int vqe_effect_ai_set_render_api(vqe_effect_handle_t handle, int renderApi) {
    return vqe_effect_set_render_api(handle, renderApi);
}

VQE_EXPORT int vqe_effect_ai_load_resource_with_timeout(vqe_effect_handle_t handle, int timeoutUs) {
    return vqe_effect_load_resource_with_timeout(handle, timeoutUs);
}

VQE_EXPORT int vqe_effect_get_info_string(vqe_effect_handle_t handle, char* text, int capacity) {
    return noThrow(__func__, [&]() {
        if (!handle) return int{kApiNullHandle};
        if (!text) {
            VQE_LOG(6, "vqe_effect_get_info_string: null buffer");
            return int{kApiNullHandle};
        }
        if (capacity < 1) {
            VQE_LOG(6, "vqe_effect_get_info_string: buffer of %d bytes", capacity);
            return int{kApiFail};
        }
        return callEffect(handle, [&](EffectManager& e) {
            text[0] = '\0';
            return e.getInfoString(1, text, static_cast<size_t>(capacity));
        });
    });
}

VQE_EXPORT int vqe_effect_get_resource_multiview_tag(vqe_effect_handle_t handle, const char* tags, char* text,
                                                     int capacity) {
    return noThrow(__func__, [&]() {
        if (!handle) return int{kApiNullHandle};
        return callEffect(handle, [&](EffectManager& e) {
            return e.getResourceTag(tags, text, capacity > 0 ? static_cast<size_t>(capacity) : 0);
        });
    });
}

namespace {

void noteDevice(const char* function, void* gpdevice) {
    // No scene-engine manager takes the device yet.
    if (gpdevice) VQE_LOG(4, "%s: graphics device %p kept for the scene engine, unused", function, gpdevice);
}

}  // namespace

VQE_EXPORT int vqe_effect_init_with_resource_finder_and_gpdevice(vqe_effect_handle_t handle, int width, int height,
                                                                 vqe_resource_finder finder, const char* device_name,
                                                                 void* gpdevice) {
    noteDevice(__func__, gpdevice);
    return vqe_effect_init_with_resource_finder(handle, width, height, finder, device_name);
}

VQE_EXPORT int vqe_effect_init_with_gpdevice(vqe_effect_handle_t handle, int width, int height, const char* model_dir,
                                             const char* device_name, void* gpdevice) {
    noteDevice(__func__, gpdevice);
    return vqe_effect_init(handle, width, height, model_dir, device_name);
}

VQE_EXPORT int vqe_effect_use_lustrin_builtin(vqe_effect_handle_t handle, bool on) {
    trace(__func__, handle, on);
    return noThrow(__func__, [&]() {
        return callEffect(handle, [&](EffectManager& e) {
            e.setUseLustrinBuiltin(on);
            return int{kApiOk};
        });
    });
}

VQE_EXPORT int vqe_effect_ai_set_image_mode(int imageMode) {
    EffectManager::m_faceMakeup_optimize.store(imageMode == 0);
    return 0;
}
