// Switches, frame facts, life-cycle notices, process-wide camera facts and
// the retired entry points of the C interface.
#include <cstring>

#include "effect/api/ApiFrame.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/base/EffectManager.h"
#include "render_core/util/device/DeviceInfo.h"

using namespace VQE;
using namespace VQE::api;

namespace {
// A framed call whose work is one effect-manager operation; its code passes through.
template <class Op>
int framed(const char* function, vqe_effect_handle_t handle, Op&& op) {
    return noThrow(function, [&]() { return callEffect(handle, op); });
}

// The same with a trace line of the call's arguments first.
template <class Op, class... Args>
int traced(const char* function, vqe_effect_handle_t handle, Op&& op, Args... args) {
    return noThrow(function, [&]() {
        trace(function, handle, args...);
        return callEffect(handle, op);
    });
}
}  // namespace

// ---------------------------------------------------------------- process-wide facts

VQE_EXPORT int vqe_effect_set_camera_fov(float horizontal, float vertical) {
    return noThrow("vqe_effect_set_camera_fov", [&]() {
        VRC::CCameraInfo::setFov(horizontal, vertical);
        return kApiOk;
    });
}

VQE_EXPORT int vqe_effect_set_camera_intrinsic(vqe_camera_intrinsic_st intrinsic) {
    return noThrow("vqe_effect_set_camera_intrinsic", [&]() {
        VRC::CCameraInfo::setCamIntrinsic(intrinsic.matrix);
        return kApiOk;
    });
}

// ---------------------------------------------------------------- per-handle switches

VQE_EXPORT int vqe_effect_set_render_api(vqe_effect_handle_t handle, int api) {
    return framed("vqe_effect_set_render_api", handle, [&](EffectManager& e) { return e.setRenderApi(api); });
}

VQE_EXPORT int vqe_effect_use_pipeline_processor(vqe_effect_handle_t handle, bool on) {
    return traced(
        "vqe_effect_use_pipeline_processor", handle, [&](EffectManager& e) { return e.usePipelineProcessor(on); }, on);
}

VQE_EXPORT int vqe_effect_use_gles3_fence(vqe_effect_handle_t handle, bool on) {
    return noThrow("vqe_effect_use_gles3_fence", [&]() {
        UsageEvent usage("vqe_effect_use_gles3_fence");
        usage.param("usefence", on);
        trace("vqe_effect_use_gles3_fence", handle, on);
        return usage.result(callEffect(handle, [&](EffectManager& e) { return e.setGLFence(on); }));
    });
}

VQE_EXPORT int vqe_effect_set_use_new_audiosdk_api(vqe_effect_handle_t handle, bool on) {
    return traced(
        "vqe_effect_set_use_new_audiosdk_api", handle, [&](EffectManager& e) { return e.useNewAudioSdkApi(on); }, on);
}

VQE_EXPORT int vqe_effect_use_pipeline_3_buffer(vqe_effect_handle_t handle, bool on) {
    return traced(
        "vqe_effect_use_pipeline_3_buffer", handle, [&](EffectManager& e) { return e.usePipeline3Buffer(on); }, on);
}

VQE_EXPORT int vqe_effect_set_wy_colorspace(vqe_effect_handle_t handle, int colorSpace) {
    // Accepted for compatibility; the colour space is not read from here.
    return noThrow("vqe_effect_set_wy_colorspace", [&]() {
        trace("vqe_effect_set_wy_colorspace", handle, colorSpace);
        return static_cast<int>(kApiOk);
    });
}

VQE_EXPORT int vqe_effect_clean_pipeline_processor_task(vqe_effect_handle_t handle) {
    return framed("vqe_effect_clean_pipeline_processor_task", handle,
                  [&](EffectManager& e) { return e.cleanPipelineProcessorTask(false); });
}

VQE_EXPORT int vqe_effect_set_buildChain_flag(vqe_effect_handle_t handle, bool on) {
    return traced(
        "vqe_effect_set_buildChain_flag", handle, [&](EffectManager& e) { return e.setRebuildChainFlag(on); }, on);
}

VQE_EXPORT int vqe_effect_set_rt_flag(vqe_effect_handle_t handle, bool on) {
    return noThrow("vqe_effect_set_rt_flag", [&]() {
        trace("vqe_effect_set_rt_flag", handle, on);
        VQE_LOG(4, "vqe_effect_set_rt_flag flush version %d", on ? 1 : 0);
        return callEffect(handle, [&](EffectManager& e) { return e.setRTTextureFlag(on); });
    });
}

VQE_EXPORT int vqe_effect_set_flush_flag(vqe_effect_handle_t handle, int mode) {
    return noThrow("vqe_effect_set_flush_flag", [&]() {
        trace("vqe_effect_set_flush_flag", handle, mode);
        if (!handle) {
            VQE_LOG(6, "vqe_effect_set_flush_flag no handle!");
            return static_cast<int>(kApiNullHandle);
        }
        HandleGuard<EffectManager> guard = effectManagers->getPointerHandleGuard(slotOf(handle));
        if (!guard) {
            VQE_LOG(6, "vqe_effect_set_flush_flag no effectManager!");
            return static_cast<int>(kApiUnknownHandle);
        }
        runInsideCallHook(slotOf(handle));
        VQE_LOG(4, "%s: setFlag flag = %d", "vqe_effect_set_flush_flag", mode);
        return guard->setFlushFlag(mode);
    });
}

// ---------------------------------------------------------------- life-cycle notices

VQE_EXPORT void vqe_effect_onPause(vqe_effect_handle_t handle, int type) {
    noThrowVoid("vqe_effect_onPause", [&]() {
        trace("vqe_effect_onPause", handle, type);
        VQE_LOG(8, "vqe_effect_onPause type: %d", type);
        callEffect(handle, [&](EffectManager& e) { return e.onPause(type); });
    });
}

VQE_EXPORT void vqe_effect_onResume(vqe_effect_handle_t handle, int type) {
    noThrowVoid("vqe_effect_onResume", [&]() {
        trace("vqe_effect_onResume", handle, type);
        VQE_LOG(8, "vqe_effect_onResume type: %d", type);
        callEffect(handle, [&](EffectManager& e) { return e.onResume(type); });
    });
}

// ---------------------------------------------------------------- frame and device facts

VQE_EXPORT int vqe_effect_set_width_height(vqe_effect_handle_t handle, int width, int height) {
    return framed("vqe_effect_set_width_height", handle,
                  [&](EffectManager& e) { return e.setDisplayMetric(width, height); });
}

VQE_EXPORT int vqe_effect_set_orientation(vqe_effect_handle_t handle, int orientation) {
    return framed("vqe_effect_set_orientation", handle,
                  [&](EffectManager& e) { return e.setDeviceOrientation(orientation); });
}

VQE_EXPORT int vqe_effect_set_frame_device_orientation(vqe_effect_handle_t handle, int orientation) {
    return framed("vqe_effect_set_frame_device_orientation", handle,
                  [&](EffectManager& e) { return e.setFrameDeviceOrientation(orientation); });
}

VQE_EXPORT int vqe_effect_set_camera_device_position(vqe_effect_handle_t handle, int position) {
    return framed("vqe_effect_set_camera_device_position", handle,
                  [&](EffectManager& e) { return e.setCameraDevicePostion(position); });
}

VQE_EXPORT int vqe_effect_set_safe_area(vqe_effect_handle_t handle, int /*value*/, const vqe_safe_area_st* areas,
                                        unsigned count) {
    return noThrow("vqe_effect_set_safe_area", [&]() {
        for (unsigned i = 0; areas && i < count; ++i) {
            const vqe_safe_area_st& a = areas[i];
            VQE_LOG(6, "SafeArea: %s, area[%d]: style: %d, frame: (left: %f, top: %f, right: %f, bottom: %f).",
                    "vqe_effect_set_safe_area", static_cast<int>(i), a.style, a.left, a.top, a.right, a.bottom);
        }
        return callEffect(handle, [&](EffectManager&) {
            // A count without its array is the caller's mistake, not an empty list.
            if (!areas && count > 0) {
                VQE_LOG(6, "vqe_effect_set_safe_area: %u areas without an array", count);
                return static_cast<int>(kApiNullArgument);
            }
            // Safe areas steer the scene engine's layout only; this build has none.
            return static_cast<int>(kApiOk);
        });
    });
}

// ---------------------------------------------------------------- retired entry points
// They keep their names and answer a fixed code without reading their arguments.

VQE_EXPORT int vqe_effect_set_night_mode(vqe_effect_handle_t, bool) { return kApiFail; }
VQE_EXPORT int vqe_effect_switch_color_filter(vqe_effect_handle_t, const char*, const char*, float) { return kApiFail; }
VQE_EXPORT int vqe_effect_set_color_filter(vqe_effect_handle_t, const char*) { return kApiFail; }
VQE_EXPORT int vqe_effect_update_effect(vqe_effect_handle_t, float) { return kApiFail; }
VQE_EXPORT int vqe_effect_get_texture_mimo_info(vqe_effect_handle_t, void*) { return kApiFail; }
VQE_EXPORT int vqe_effect_set_client_state(vqe_effect_handle_t, int) { return kApiRefused; }
VQE_EXPORT int vqe_effect_update_music_effect_intensity(vqe_effect_handle_t, float) { return kApiRefused; }
VQE_EXPORT int vqe_effect_update_color_filter(vqe_effect_handle_t, const char*, float) { return kApiRefused; }
