// Built-in adjustments on and off, the combined beauty update, captured
// images, the flush mode, small setters and the retired entry points, through
// the C interface on an initialised instance (no drawing).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "effect/api/ApiFrame.h"
#include "effect/api/tests/ApiTestSupport.h"
#include "effect/api/vqe_effect_adjustment_api.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RenderManager.h"

namespace {

char* noFinder(void*, const char*, const char*) { return nullptr; }

class ApiAdjustments : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(vqe_effect_create(&handle), 0);
        ASSERT_EQ(vqe_effect_init_with_resource_finder_v2(handle, 64, 48, &noFinder, nullptr, "dev"), 0);
    }
    void TearDown() override { vqe_effect_destroy(handle); }
    VQE::EffectManager& manager() {
        return *VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(handle)).get();
    }
    int adjustmentEntries() {
        int n = 0;
        for (const auto& entry : manager().adjustmentTable()) n += entry.first >= 1001 && entry.first <= 1009;
        return n;
    }
    vqe_effect_handle_t handle = nullptr;
};

TEST_F(ApiAdjustments, SwitchingOnAnswersZeroAndSwitchingOffChecksTheHandle) {
    EXPECT_EQ(vqe_effect_set_buildin_adjustment(nullptr, 1001, "/pkg1", 5), 0);
    EXPECT_EQ(vqe_effect_set_buildin_adjustment(nullptr, 1001, "", 0), -5);
    EXPECT_EQ(vqe_effect_set_buildin_adjustment(api_test::neverUsedHandle(), 1001, nullptr, 0), -6);
    EXPECT_EQ(vqe_effect_set_buildin_adjustment(handle, 1001, "/no/such/adjustment", 0), 0);
    EXPECT_EQ(vqe_effect_set_buildin_adjustment(handle, 1001, nullptr, 0), 0);
}

TEST_F(ApiAdjustments, RemovingForgetsEveryAdjustmentEntry) {
    // Nine switched-on adjustments (path, parameter name) and one of another type.
    for (int type = 1001; type <= 1009; ++type)
        manager().adjustmentTable()[type] = {"/adjustment/" + std::to_string(type), "intensity"};
    manager().adjustmentTable()[1010] = {"/other", "intensity"};
    manager().adjustmentTable()[7] = {"/kept"};
    ASSERT_EQ(adjustmentEntries(), 9);
    EXPECT_EQ(vqe_effect_remove_buildin_adjustment(handle), 0);
    EXPECT_EQ(adjustmentEntries(), 0);
    EXPECT_EQ(manager().adjustmentTable().count(7), 1u);
    EXPECT_EQ(manager().adjustmentTable().count(1010), 1u);
    EXPECT_EQ(vqe_effect_remove_buildin_adjustment(nullptr), -5);
    EXPECT_EQ(vqe_effect_remove_buildin_adjustment(api_test::neverUsedHandle()), -6);
}

TEST_F(ApiAdjustments, QueuedBeautyUpdateAnswersAtOnce) {
    vqe_effect_set_using_asyn_api(true);
    EXPECT_EQ(vqe_effect_update_beauty(handle, 0.3f, 0.4f), 0);
    vqe_effect_set_using_asyn_api(false);
    // Directly, the two intensities reach the beauty feature.
    EXPECT_EQ(vqe_effect_update_beauty(handle, 0.3f, 0.4f), 0);
    EXPECT_EQ(vqe_effect_update_beauty(nullptr, 0.3f, 0.4f), -5);
}

TEST_F(ApiAdjustments, CapturedImagesAndFlushMode) {
    vqe_image_t* image = reinterpret_cast<vqe_image_t*>(1);
    EXPECT_EQ(vqe_effect_get_captured_image_with_key(handle, "nothing", &image), 0);
    EXPECT_EQ(image, nullptr);
    vqe_effect_release_captured_image(handle, nullptr);
    EXPECT_EQ(vqe_effect_get_captured_image_with_key(nullptr, "k", &image), -5);

    EXPECT_EQ(vqe_effect_set_flush_mode(nullptr, 1), -5);
    EXPECT_EQ(vqe_effect_set_flush_mode(api_test::neverUsedHandle(), 1), -6);

    EXPECT_EQ(vqe_effect_set_male_makeup_state(handle, true), 0);
    EXPECT_EQ(manager().getMaleMakeupState(), 1);
    EXPECT_EQ(vqe_effect_set_ambient_dark_status(handle, true), 0);
    EXPECT_EQ(vqe_effect_set_associated_handle(handle, reinterpret_cast<void*>(0x1000)), -1);
    EXPECT_EQ(vqe_effect_set_associated_handle(handle, nullptr), 0);
    vqe_effect_set_double_view_rect(handle, 0.1f, 0.2f, 0.5f, 0.6f);
    float rect[4] = {};
    manager().get_double_view_rect(rect);
    EXPECT_FLOAT_EQ(rect[0], 0.1f);
    EXPECT_FLOAT_EQ(rect[1], 0.2f);
    vqe_effect_set_double_view_rect(nullptr, 0, 0, 1, 1);
}

TEST_F(ApiAdjustments, RemarkIsTheInstancesOwnRecordAsPlainBytes) {
    EXPECT_EQ(vqe_effect_get_remark(nullptr), nullptr);
    EXPECT_EQ(vqe_effect_get_remark(api_test::neverUsedHandle()), nullptr);
    VqeRequirement wanted;
    wanted.algorithmReq.set(0);   // face: remark byte 4
    wanted.algorithmReq.set(11);  // skeleton: remark byte 10
    manager().setExternalAlgorithm(wanted);
    manager().applyDeferredRequirements();
    manager().updateRemark();
    const vqe_effect_remark_t* remark = vqe_effect_get_remark(handle);
    ASSERT_NE(remark, nullptr);
    EXPECT_EQ(remark->bytes[4], 1);
    EXPECT_EQ(remark->bytes[10], 1);
    EXPECT_EQ(remark->bytes[5], 0);  // portrait matting was not asked for
    EXPECT_EQ(std::memcmp(remark->bytes, manager().getRemark().bytes, sizeof(remark->bytes)), 0);
    // The same record on every call: the caller may keep the pointer.
    EXPECT_EQ(vqe_effect_get_remark(handle), remark);
}

double fixedRecordClock() { return 12.5; }

TEST_F(ApiAdjustments, RecordTimeComesFromTheAppsClock) {
    EXPECT_EQ(manager().getRecordCurrentTime(), 0.0);
    vqe_effect_set_get_time_func(handle, &fixedRecordClock);
    VQE::EffectOperations& ops = manager();
    EXPECT_EQ(ops.getRecordCurrentTime(), 12.5);
    // Null and unknown handles change nothing.
    vqe_effect_set_get_time_func(nullptr, nullptr);
    vqe_effect_set_get_time_func(api_test::neverUsedHandle(), nullptr);
    EXPECT_EQ(ops.getRecordCurrentTime(), 12.5);
    vqe_effect_set_get_time_func(handle, nullptr);
    EXPECT_EQ(ops.getRecordCurrentTime(), 0.0);
}

TEST_F(ApiAdjustments, GlClearAnswersAsABooleanAndReachesTheRenderManager) {
    EXPECT_EQ(vqe_effect_set_glclear(nullptr, true), 0);
    EXPECT_EQ(vqe_effect_set_glclear(api_test::neverUsedHandle(), true), 0);
    VQE::RenderManager* render = manager().renderManager();
    EXPECT_EQ(vqe_effect_set_glclear(handle, false), render ? 1 : 0);
    if (render) {
        EXPECT_FALSE(render->getGLClear());
        EXPECT_EQ(vqe_effect_set_glclear(handle, true), 1);
        EXPECT_TRUE(render->getGLClear());
    }
}

TEST(ApiRetired, EntryPointsAnswerTheirFixedCode) {
    using Fn = int (*)(void*, void*);
    struct Case {
        const char* name;
        Fn fn;
        int code;
    };
    const Case cases[] = {
        {"ar_update_frame", vqe_lustrin_ar_update_frame, -1},
        {"ar_did_update_anchors", vqe_lustrin_ar_did_update_anchors, -1},
        {"ar_did_remove_anchors", vqe_lustrin_ar_did_remove_anchors, -1},
        {"ar_did_add_anchors", vqe_lustrin_ar_did_add_anchors, -1},
        {"ar_inject_session", vqe_lustrin_ar_inject_session, -1},
        {"frame_path_length", vqe_effect_get_current_frame_path_buffer_length, -3},
        {"frame_path", vqe_effect_get_current_frame_path, -3},
        {"debugger_ip", vqe_preview_debugger_set_ip, -3},
        {"debugger_connect", vqe_preview_debugger_register_connect_callback, -3},
        {"debugger_directory", vqe_preview_debugger_set_directory, -3},
        {"debugger_transport", vqe_preview_debugger_register_transport_callback, -3},
        {"cloud_output", vqe_effect_get_cloud_rendering_extended_output_data, -3},
        {"cloud_input", vqe_effect_set_cloud_rendering_extended_input_data, -3},
        {"makeup_opacity", vqe_effect_set_external_FaceMakeup_Opacity, -3},
    };
    for (const Case& c : cases) EXPECT_EQ(c.fn(reinterpret_cast<void*>(8), nullptr), c.code) << c.name;
}

}  // namespace

namespace {

TEST(ApiABValues, ValuesComeBackByTheKeysTypeAndTextsStayValid) {
    ASSERT_NE(vqe_effect_request_ab_info(), nullptr);
    const int32_t number = 42;
    ASSERT_EQ(vqe_effect_config_ab_value("calv_test_ab_int", &number, 1), 0);
    int32_t gotNumber = 0;
    ASSERT_EQ(vqe_effect_get_ab_value("calv_test_ab_int", &gotNumber), 0);
    EXPECT_EQ(gotNumber, 42);

    ASSERT_EQ(vqe_effect_config_ab_value("calv_test_ab_text", "first", 3), 0);
    const char* text = nullptr;
    ASSERT_EQ(vqe_effect_get_ab_value("calv_test_ab_text", &text), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "first");
    // A later value does not move or free the text handed out before.
    ASSERT_EQ(vqe_effect_config_ab_value("calv_test_ab_text", "second", 3), 0);
    const char* later = nullptr;
    ASSERT_EQ(vqe_effect_get_ab_value("calv_test_ab_text", &later), 0);
    EXPECT_STREQ(later, "second");
    EXPECT_STREQ(text, "first");

    EXPECT_EQ(vqe_effect_get_ab_value("calv_no_such_ab_key", &gotNumber), -1);
    EXPECT_EQ(vqe_effect_get_ab_value(nullptr, &gotNumber), -1);
    EXPECT_EQ(vqe_effect_get_ab_value("calv_test_ab_int", nullptr), -1);
}

}  // namespace
