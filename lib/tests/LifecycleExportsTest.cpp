#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

TEST(LibraryExports, LifecycleMessageAndFeatureHandleCallsAreExported) {
    void* lib = dlopen(CALV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* names[] = {
        "vqe_effect_will_resign_active", "vqe_effect_did_become_active", "vqe_effect_did_enter_back_ground",
        "vqe_effect_will_enter_foreground", "vqe_effect_will_terminate", "vqe_effect_receive_memory_warning",
        "vqe_effect_record_video_notify", "vqe_effect_capture_notify", "vqe_effect_send_RecodeVedioEvent",
        "vqe_effect_send_msg", "add_effect_msg_receive_func", "remove_effect_msg_receive_func",
        "vqe_effect_clear_event", "vqe_effect_beautify_set_width_height", "vqe_effect_add_feature",
        "vqe_effect_get_feature", "vqe_effect_delete_feature", "vexod_get_feature_pointer_by_handle",
        "vqe_effect_set_param", "vqe_effect_set_buildin_adjustment", "vqe_effect_remove_buildin_adjustment",
        "vqe_effect_update_beauty", "vqe_effect_get_captured_image_with_key", "vqe_effect_release_captured_image",
        "vqe_effect_set_double_view_rect", "vqe_effect_set_flush_mode", "vqe_effect_set_ambient_dark_status",
        "vqe_effect_set_male_makeup_state", "vqe_effect_set_associated_handle", "vqe_effect_request_ab_info",
        "vqe_effect_config_ab_value", "vqe_effect_get_ab_value", "vqe_effect_ai_send_msg", "vqe_effect_ai_reset_sticker",
        "vqe_effect_ai_set_render_api", "vqe_effect_ai_load_resource_with_timeout", "vqe_effect_get_info_string",
        "vqe_effect_init_with_gpdevice", "vqe_effect_init_with_resource_finder_and_gpdevice",
        "vqe_effect_use_lustrin_builtin", "vqe_effect_ai_set_image_mode", "vqe_lustrin_ar_update_frame",
        "vqe_lustrin_ar_inject_session", "vqe_preview_debugger_set_ip", "vqe_effect_set_external_FaceMakeup_Opacity",
        "vqe_effect_get_remark", "vqe_effect_set_get_time_func",
    };
    for (const char* name : names) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    dlclose(lib);
}

}  // namespace
