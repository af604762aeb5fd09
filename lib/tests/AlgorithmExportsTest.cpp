#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// Every texture, detection and detection-steering call leaves the library.
TEST(LibraryExports, TextureAndDetectionSteeringCallsAreExported) {
    void* lib = dlopen(CALV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* names[] = {
        "vqe_effect_process_texture", "vqe_effect_process_texture_with_loading_timeout",
        "vqe_effect_process_texture_with_native_buffer", "vqe_effect_process_textures_with_native_buffers",
        "vqe_effect_process_textures_with_extra_infos", "vqe_effect_process_texture_mimo",
        "vqe_effect_process_texture_with_detection_data", "vqe_effect_process_texture_with_detection_data_and_timestamp",
        "vqe_effect_process_texture_with_extra_info", "vqe_effect_algorithm_multi_texture",
        "vqe_effect_algorithm_multi_texture_with_params", "vqe_effect_set_auxiliary_texture",
        "vqe_effect_set_auxiliary_algorithm_buffer", "vqe_effect_set_algorithm_replay_mode",
        "vqe_effect_load_algorithm", "vqe_effect_load_gpu_resource", "vqe_effect_process_texture_device_texture",
        "vqe_effect_process_texture_with_native_buffer_device_texture",
        "vqe_effect_process_texture_with_detection_data_device_texture",
        "vqe_effect_process_texture_with_extra_info_device_texture",
        "vqe_effect_process_textures_with_native_buffers_device_texture",
        "vqe_effect_process_texture_mimo_device_texture", "vqe_effect_algorithm_multi_texture_with_params_device_texture",
        "vqe_effect_set_auxiliary_texture_device_texture", "vqe_effect_refresh_algorithm",
        "vqe_effect_refresh_new_algorithm", "vqe_effect_refresh_algorithm_array", "vqe_effect_set_external_algorithm",
        "vqe_effect_set_external_new_algorithm", "vqe_effect_set_external_algorithm_array", "vqe_effect_get_requirment",
        "vqe_effect_get_new_requirment", "vqe_effect_get_external_requirement", "vqe_effect_get_requirment_array",
        "vqe_effect_algorithm_texture_force", "vqe_effect_algorithm_texture", "vqe_effect_algorithm_texture_device_texture",
        "vqe_effect_algorithm_buffer", "vqe_algorithm_get_size", "vqe_effect_set_algorithm_change_msg",
        "vqe_effect_get_algorithm_change_msg", "vqe_effect_get_algorithm_execute_time",
        "vqe_effect_get_new_algorithm_execute_time", "vqe_effect_get_one_algorithm_execute_time",
        "vqe_effect_get_frame_per_second", "vqe_effect_set_algorithm_ext_param",
        "vqe_effect_set_algorithm_array_ext_param", "vqe_effect_set_algorithm_runtime_param",
        "vqe_effect_set_algorithm_force_detect", "vqe_effect_set_algorithm_pre_config",
        "vqe_effect_paldow_skyseg_enable", "vqe_effect_set_assigned_model_names",
        "vqe_effect_set_assigned_model_names_with_priority", "vqe_effect_peek_resources_needed_by_requirements",
        "vqe_effect_free_peek_resources_result", "vqe_effect_style_algorithm", "vqe_effect_use_ZV_facedetect",
        "vqe_effect_update_algorithm_cache", "vqe_effect_active_jn_algorithm_config",
        "vqe_effect_set_jn_low_memory_mode", "vqe_effect_get_jn_local_edit_param",
    };
    for (const char* name : names) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    dlclose(lib);
}

}  // namespace
