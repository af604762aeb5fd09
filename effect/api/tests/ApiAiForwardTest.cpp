// Simplified-interface forwards and the information text into a sized buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "effect/api/tests/ApiTestSupport.h"
#include "effect/api/ApiFrame.h"
#include "effect/api/vqe_effect_ai_forward_api.h"
#include "effect/base/EffectManager.h"

namespace {

char* noFinder(void*, const char*, const char*) { return nullptr; }

TEST(ApiAiForward, InfoStringIsCutToTheCallersBuffer) {
    vqe_effect_handle_t handle = nullptr;
    ASSERT_EQ(vqe_effect_create(&handle), 0);
    ASSERT_EQ(vqe_effect_init_with_resource_finder_v2(handle, 64, 48, &noFinder, nullptr, "dev"), 0);
    char whole[4096];
    ASSERT_EQ(vqe_effect_get_info_string(handle, whole, sizeof whole), 0);
    char small[16];
    std::memset(small, 'z', sizeof small);
    ASSERT_EQ(vqe_effect_get_info_string(handle, small, sizeof small), 0);
    EXPECT_EQ(std::string(small), std::string(whole).substr(0, 15));
    if (std::strlen(whole) >= 15) EXPECT_EQ(small[15], '\0');
    EXPECT_EQ(vqe_effect_get_info_string(handle, small, 0), -1);
    EXPECT_EQ(vqe_effect_get_info_string(handle, nullptr, 16), -5);
    EXPECT_EQ(vqe_effect_get_info_string(nullptr, small, 16), -5);
    EXPECT_EQ(vqe_effect_get_info_string(api_test::neverUsedHandle(), small, 16), -6);
    vqe_effect_destroy(handle);
}

TEST(ApiAiForward, MultiviewTagAnswersTheManagersTextWhenItFits) {
    vqe_effect_handle_t handle = nullptr;
    ASSERT_EQ(vqe_effect_create(&handle), 0);
    ASSERT_EQ(vqe_effect_init_with_resource_finder_v2(handle, 64, 48, &noFinder, nullptr, "dev"), 0);
    char expected[64] = {};
    ASSERT_EQ(VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(handle))
                  .get()
                  ->getResourceTag("a, B", expected, sizeof expected),
              0);
    char text[64];
    EXPECT_EQ(vqe_effect_get_resource_multiview_tag(handle, "a, B", text, sizeof text), 0);
    EXPECT_STREQ(text, expected);
    // Too small for the answer and its NUL: refused, nothing written.
    char small[4] = {'z', 'z', 'z', 'z'};
    EXPECT_EQ(vqe_effect_get_resource_multiview_tag(handle, "a", small, sizeof small), -1);
    EXPECT_EQ(small[0], 'z');
    EXPECT_EQ(vqe_effect_get_resource_multiview_tag(handle, "a", small, -3), -1);
    EXPECT_EQ(vqe_effect_get_resource_multiview_tag(handle, nullptr, text, sizeof text), -47);
    EXPECT_EQ(vqe_effect_get_resource_multiview_tag(nullptr, "a", text, sizeof text), -5);
    EXPECT_EQ(vqe_effect_get_resource_multiview_tag(api_test::neverUsedHandle(), "a", text, sizeof text), -6);
    vqe_effect_destroy(handle);
}

TEST(ApiAiForward, MessageAndResetCheckTheHandle) {
    api_test::TableEntry entry;
    EXPECT_EQ(vqe_effect_ai_send_msg(entry.handle(), 12, 0, 0, "x"), 0);
    EXPECT_EQ(vqe_effect_ai_reset_sticker(entry.handle()), 0);
    EXPECT_EQ(vqe_effect_ai_send_msg(nullptr, 12, 0, 0, "x"), -5);
    EXPECT_EQ(vqe_effect_ai_reset_sticker(api_test::neverUsedHandle()), -6);
    EXPECT_EQ(vqe_effect_ai_set_render_api(nullptr, 1), vqe_effect_set_render_api(nullptr, 1));
}

TEST(ApiAiForward, GraphicsDeviceInitsAnswerTheInitsCode) {
    // A null finder fails the init (-47): the variant passes that on.
    api_test::TableEntry entry;
    int device = 0;
    EXPECT_EQ(vqe_effect_init_with_resource_finder_and_gpdevice(entry.handle(), 64, 48, nullptr, "dev", &device), -47);
    EXPECT_EQ(vqe_effect_init_with_gpdevice(nullptr, 64, 48, "/tmp", "dev", &device), -5);
    EXPECT_EQ(vqe_effect_init_with_gpdevice(api_test::neverUsedHandle(), 64, 48, "/tmp", "dev", &device), -6);
    EXPECT_EQ(vqe_effect_init_with_resource_finder_and_gpdevice(entry.handle(), 64, 48, &noFinder, "dev", &device),
              0);
}

TEST(ApiAiForward, ImageModeAndSceneEngineBuiltins) {
    EXPECT_EQ(vqe_effect_ai_set_image_mode(1), 0);
    EXPECT_FALSE(VQE::EffectManager::m_faceMakeup_optimize.load());
    EXPECT_EQ(vqe_effect_ai_set_image_mode(0), 0);
    EXPECT_TRUE(VQE::EffectManager::m_faceMakeup_optimize.load());

    api_test::TableEntry entry;
    EXPECT_EQ(vqe_effect_use_lustrin_builtin(entry.handle(), true), 0);
    EXPECT_TRUE(entry.manager().getUseLustrinBuiltin());
    EXPECT_EQ(vqe_effect_use_lustrin_builtin(nullptr, true), -5);
    EXPECT_EQ(vqe_effect_use_lustrin_builtin(api_test::neverUsedHandle(), true), -6);
}

}  // namespace
