#pragma once
// Calls every handle-taking function of the engine C interface once with the
// given handle and returns the int results by name; shared by the direct and
// the API-message test programs.

#include <map>
#include <string>

#include "effect/Features/LustrinEngine/ltx_effect_api.h"
#include "effect/base/vqe_safe_area.h"

namespace LustrinEngine::testing {

// What every int function answers for a null or destroyed handle, in both modes.
inline const std::map<std::string, int>& nullHandleAnswers() {
    static const std::map<std::string, int> answers = {
        {"init", -5},           {"attach_algorithm", -5}, {"attach_photo_algorithm", -5},
        {"attach_resource_finder", -5}, {"on_touch_event", 0}, {"set_width_height", -5},
        {"set_safe_area", -5},  {"process_texture", -5},  {"process_nativeBuffer", -5},
    };
    return answers;
}

inline std::map<std::string, int> callEveryFunction(lustrinef_effect_handle_t h, bool* updateRan) {
    std::map<std::string, int> r;
    unsigned in = 0, out = 0;
    float q[4] = {0, 0, 0, 1};
    vqe_safe_area_st area{1, 0, 0, 1, 1};
    r["init"] = lustrinef_effect_init(h, 0, 0, nullptr, nullptr, 10);
    r["attach_algorithm"] = lustrinef_effect_attach_algorithm(h, nullptr);
    r["attach_photo_algorithm"] = lustrinef_effect_attach_photo_algorithm(h, nullptr);
    r["attach_resource_finder"] = lustrinef_effect_attach_resource_finder(h, nullptr, nullptr, nullptr);
    lustrinef_effect_onPause(h, 1);
    lustrinef_effect_onResume(h, -1);
    lustrinef_effect_onLoad(h);
    lustrinef_effect_onUnload(h);
    lustrinef_effect_set_device_rotation(h, q);
    lustrinef_effect_set_camera_position(h, 1);
    lustrinef_effect_set_device_orientation(h, 2);
    lustrinef_effect_set_memory_manager_enable(h, true);
    lustrinef_effect_set_render_chain_reconstruction_enable(h, true);
    lustrinef_effect_set_rt_share_enable(h, true);
    lustrinef_effect_set_multi_renderer_device_enable(h, true);
    lustrinef_effect_set_renderobjectlist_separation_enable(h, true);
    lustrinef_effect_set_unified_shader_enable(h, true);
    lustrinef_effect_set_new_metal_backend_enable(h, false);
    lustrinef_effect_set_flipPatch_cube_3d_enable(h, false);
    lustrinef_effect_set_refact_calibrate_enable(h, true);
    r["on_touch_event"] = lustrinef_effect_on_touch_event(h, 1, 0.5f, 0.5f, 1, 2, 0, 1);
    r["set_width_height"] = lustrinef_effect_set_width_height(h, 32, 16);
    r["set_safe_area"] = lustrinef_effect_set_safe_area(h, 0, &area, 1);
    r["process_texture"] = lustrinef_effect_process_texture(h, &in, &out, 1.0);
    r["process_nativeBuffer"] = lustrinef_effect_process_nativeBuffer(h, nullptr, nullptr, 1.0);
    lustrinef_effect_update(h, [updateRan] {
        if (updateRan) *updateRan = true;
    });
    lustrinef_effect_post_event(h, nullptr);
    lustrinef_effect_script_manager_deinit(h);
    lustrinef_effect_add_event_callback(h, nullptr, nullptr);
    lustrinef_effect_remove_event_callback(h, nullptr, nullptr);
    lustrinef_effect_set_thread_quorer(h);
    lustrinef_effect_destroy(h);
    return r;
}

}  // namespace LustrinEngine::testing
