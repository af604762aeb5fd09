// Captured images, the split-view rectangle, the flush mode, small state
// setters and the retired entry points that keep their names.
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "effect/api/ApiFrame.h"
#include "effect/api/vqe_effect_adjustment_api.h"
#include "effect/base/EffectABConfig.h"
#include "effect/base/EffectManager.h"

using namespace VQE;
using namespace VQE::api;

namespace {

template <class Work>
int framed(const char* function, vqe_effect_handle_t handle, Work&& work) {
    return noThrow(function, [&]() { return callEffect(handle, work); });
}

}  // namespace

VQE_EXPORT int vqe_effect_get_captured_image_with_key(vqe_effect_handle_t handle, const char* key,
                                                      vqe_image_t** image) {
    trace(__func__, handle, key ? key : "");
    return framed(__func__, handle, [&](EffectManager& e) {
        if (!image) return int{kApiNullHandle};
        *image = nullptr;
        if (key) e.imageCapturer().getCapturedImageWithKey(key, image);
        return int{kApiOk};
    });
}

VQE_EXPORT void vqe_effect_release_captured_image(vqe_effect_handle_t handle, vqe_image_t* image) {
    trace(__func__, handle);
    if (!image) return;
    // The capturer allocates both with malloc.
    std::free(image->data);
    std::free(image);
}

VQE_EXPORT void vqe_effect_set_double_view_rect(vqe_effect_handle_t handle, float x, float y, float width,
                                                float height) {
    UsageEvent usage(__func__);
    usage.param("topLeftX", x);
    usage.param("topLeftY", y);
    usage.param("width", width);
    usage.param("height", height);
    trace(__func__, handle, x, y, width, height);
    usage.result(framed(__func__, handle, [&](EffectManager& e) {
        e.set_double_view_rect(x, y, width, height);
        return int{kApiOk};
    }));
}

// The C record is the engine's own remark, byte for byte.
static_assert(sizeof(vqe_effect_remark_t) == sizeof(VQE::vqe_effect_remark_st), "remark layouts differ");
static_assert(alignof(vqe_effect_remark_t) == alignof(VQE::vqe_effect_remark_st), "remark layouts differ");

VQE_EXPORT const vqe_effect_remark_t* vqe_effect_get_remark(vqe_effect_handle_t handle) {
    const vqe_effect_remark_t* remark = nullptr;
    noThrow(__func__, [&]() {
        return callEffect(handle, [&](EffectManager& e) {
            remark = reinterpret_cast<const vqe_effect_remark_t*>(e.getRemark().bytes);
            return int{kApiOk};
        });
    });
    return remark;
}

VQE_EXPORT void vqe_effect_set_get_time_func(vqe_effect_handle_t handle, vqe_record_time_func func) {
    noThrowVoid(__func__, [&]() {
        callEffect(handle, [&](EffectManager& e) {
            e.setRecordTimeFunc(func);
            return int{kApiOk};
        });
    });
}

VQE_EXPORT int vqe_effect_set_flush_mode(vqe_effect_handle_t handle, int mode) {
    return noThrow(__func__, [&]() {
        if (!handle) {
            VQE_LOG(6, "vqe_effect_set_flush_mode no handle!");
            return int{kApiNullHandle};
        }
        HandleGuard<EffectManager> guard = effectManagers->getPointerHandleGuard(slotOf(handle));
        if (!guard) {
            VQE_LOG(6, "vqe_effect_set_flush_mode no effectManager!");
            return int{kApiUnknownHandle};
        }
        VQE_LOG(4, "%s: setFlag mode = %d", "vqe_effect_set_flush_mode", mode);
        return guard->setFlushFlag(mode);
    });
}

VQE_EXPORT int vqe_effect_set_ambient_dark_status(vqe_effect_handle_t handle, bool dark) {
    return framed(__func__, handle, [&](EffectManager& e) {
        e.setAmbientDarkStatus(dark);
        return int{kApiOk};
    });
}

VQE_EXPORT int vqe_effect_set_male_makeup_state(vqe_effect_handle_t handle, bool on) {
    trace(__func__, handle, on);
    return framed(__func__, handle, [&](EffectManager& e) {
        e.setMaleMakeupState(on);
        return int{kApiOk};
    });
}

VQE_EXPORT int vqe_effect_set_glclear(vqe_effect_handle_t handle, bool on) {
    trace(__func__, handle, on);
    // A boolean answer: a refused handle must read as false, not as a
    // non-zero error code.
    const int result = framed(__func__, handle, [&](EffectManager& e) { return e.setGLClear(on) ? 1 : 0; });
    return result > 0 ? 1 : 0;
}

VQE_EXPORT int vqe_effect_set_associated_handle(vqe_effect_handle_t handle, void* controller) {
    return framed(__func__, handle, [&](EffectManager& e) {
        // The controller would be used every frame: a pointer the engine
        // cannot vouch for is never stored.
        if (controller) {
            VQE_LOG(6, "vqe_effect_set_associated_handle: unknown controller %p refused", controller);
            return int{kApiFail};
        }
        e.setAssociatedVQEController(nullptr);
        return int{kApiOk};
    });
}

#define CALV_RETIRED(name, code) \
    VQE_EXPORT int name(void*, void*) { return code; }
CALV_RETIRED(vqe_lustrin_ar_update_frame, -1)
CALV_RETIRED(vqe_lustrin_ar_did_update_anchors, -1)
CALV_RETIRED(vqe_lustrin_ar_did_remove_anchors, -1)
CALV_RETIRED(vqe_lustrin_ar_did_add_anchors, -1)
CALV_RETIRED(vqe_lustrin_ar_inject_session, -1)
CALV_RETIRED(vqe_effect_get_current_frame_path_buffer_length, -3)
CALV_RETIRED(vqe_effect_get_current_frame_path, -3)
CALV_RETIRED(vqe_preview_debugger_set_ip, -3)
CALV_RETIRED(vqe_preview_debugger_register_connect_callback, -3)
CALV_RETIRED(vqe_preview_debugger_set_directory, -3)
CALV_RETIRED(vqe_preview_debugger_register_transport_callback, -3)
CALV_RETIRED(vqe_effect_get_cloud_rendering_extended_output_data, -3)
CALV_RETIRED(vqe_effect_set_cloud_rendering_extended_input_data, -3)
CALV_RETIRED(vqe_effect_set_external_FaceMakeup_Opacity, -3)
#undef CALV_RETIRED

// ---------------------------------------------------------------- A/B switches

namespace {

// String values handed to the app as C text: each distinct text is kept for
// the life of the process, so a pointer once given out never dangles.
const char* keptText(const std::string& text) {
    static std::mutex mutex;
    static std::set<std::string>* texts = new std::set<std::string>();
    std::lock_guard<std::mutex> lock(mutex);
    return texts->insert(text).first->c_str();
}

}  // namespace

VQE_EXPORT const char* vqe_effect_request_ab_info(void) {
    const char* info = nullptr;
    noThrow(__func__, [&]() {
        info = EffectABConfig::requestABInfo();
        return 0;
    });
    return info;
}

VQE_EXPORT int vqe_effect_config_ab_value(const char* key, const void* value, int type) {
    trace(__func__, key ? key : "", type);
    return noThrow(__func__, [&]() {
        if (!key || !value) {
            VQE_LOG(6, "vqe_effect_config_ab_value: null key or value");
            return int{kApiOk};
        }
        EffectABConfig::configABValue(key, value, type);
        return int{kApiOk};
    });
}

VQE_EXPORT int vqe_effect_get_ab_value(const char* key, void* value) {
    return noThrow(__func__, [&]() {
        if (!key || !value) return int{kApiFail};
        bool b = false;
        int32_t i = 0;
        float f = 0.f;
        std::string s;
        // The typed reads refuse a key of another type, so exactly one matches.
        if (EffectABConfig::getABValue("", key, b)) {
            *static_cast<bool*>(value) = b;
        } else if (EffectABConfig::getABValue("", key, i)) {
            *static_cast<int32_t*>(value) = i;
        } else if (EffectABConfig::getABValue("", key, f)) {
            *static_cast<float*>(value) = f;
        } else if (EffectABConfig::getABValue("", key, s)) {
            *static_cast<const char**>(value) = keptText(s);
        } else {
            return int{kApiFail};
        }
        return int{kApiOk};
    });
}
