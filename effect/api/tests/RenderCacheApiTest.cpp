// Render-cache and text calls of the C interface on an instance without GL:
// argument checks, the orientation key, the memoji scan result, the
// several-texture call and the handle codes.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/Mosa/Cap/RenderCacheCap.h"
#include "effect/Mosa/Cap/TextCap.h"
#include "effect/api/tests/ApiTestSupport.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/base/EffectManager.h"
#include "effect/base/tests/RecordingSceneEnginePort.h"

namespace {

using api_test::TableEntry;

// An instance made on the scene engine (or not), destroyed with the object.
class Instance {
public:
    explicit Instance(bool lustrin) {
        vqe_effect_create_handle(&m_handle, lustrin);
        auto guard = VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(m_handle));
        m_cap = guard.get()->renderCacheCap();
        // The scene-engine switch needs an attached engine.
        if (lustrin) guard.get()->setSceneEnginePort(&m_port);
    }
    ~Instance() { vqe_effect_destroy(m_handle); }
    vqe_effect_handle_t handle() const { return m_handle; }
    VQE::RenderCacheCap& cap() { return *m_cap; }

private:
    vqe_effect_handle_t m_handle = nullptr;
    VQE::RenderCacheCap* m_cap = nullptr;
    VQE::testing_support::RecordingSceneEnginePort m_port;
};

TEST(RenderCacheApi, OrientationIsStoredUnderTheKeysOrientationName) {
    Instance e(false);
    ASSERT_EQ(vqe_effect_set_render_cache_texture_orientation(e.handle(), "mask", 90), 0);
    EXPECT_EQ(e.cap().getRenderCacheIntValue("mask_orientation"), 90);
    EXPECT_EQ(e.cap().getRenderCacheIntValue("mask"), 0);
    EXPECT_EQ(vqe_effect_set_render_cache_texture_orientation(nullptr, nullptr, 90), -1) << "the key is tested first";
    EXPECT_EQ(vqe_effect_set_render_cache_texture_orientation(nullptr, "mask", 90), -5);
}

TEST(RenderCacheApi, MemojiScanColoursAreStoredAndLinearisedOnTheSceneEngine) {
    const char* scan = R"({"hair_color": [0.5], "mouth_color_rgb": [1.0, 0.0, 0.25]})";
    for (bool lustrin : {false, true}) {
        SCOPED_TRACE(lustrin ? "scene engine" : "render core");
        Instance e(lustrin);
        ASSERT_EQ(vqe_effect_set_render_cache_string_value(e.handle(), "MemojiMatchScanResult", scan), 0);
        const auto hair = e.cap().getRenderCache()->getGeneralData<std::vector<float>>("hair_color");
        EXPECT_EQ(hair, std::vector<float>{0.5f}) << "the float array keeps the value as given";
        EXPECT_EQ(e.cap().getRenderCache()->getGeneralData<std::vector<float>>("mouth_color_rgb").size(), 3u);
        EXPECT_EQ(e.cap().getRenderCacheStringValue("MemojiMatchScanResult"), "") << "the text itself is not kept";
        const VRC::CBundle feature = e.cap().getRenderCacheBundle("LustrinFeature");
        const VRC::CBundle* uniform = feature.GetBundle("memojiUniform");
        if (!lustrin) {
            EXPECT_EQ(uniform, nullptr);
            continue;
        }
        ASSERT_NE(uniform, nullptr);
        ASSERT_NE(uniform->GetFloatArray("hair_color"), nullptr);
        const std::vector<float> linear = *uniform->GetFloatArray("hair_color");
        ASSERT_EQ(linear.size(), 1u);
        EXPECT_NEAR(linear[0], 0.2176f, 1e-4f);
        EXPECT_NEAR(linear[0], std::pow(0.5f, 2.2f), 1e-6f);
        ASSERT_NE(uniform->GetFloatArray("mouth_color_rgb"), nullptr);
        const std::vector<float> mouth = *uniform->GetFloatArray("mouth_color_rgb");
        ASSERT_EQ(mouth.size(), 3u);
        EXPECT_FLOAT_EQ(mouth[0], 1.0f);
        EXPECT_FLOAT_EQ(mouth[1], 0.0f);
    }
}

TEST(RenderCacheApi, AScanResultThatIsNotJsonStoresNothing) {
    Instance e(true);
    EXPECT_EQ(vqe_effect_set_render_cache_string_value(e.handle(), "MemojiMatchScanResult", "{not json"), -1);
    EXPECT_FALSE(e.cap().getRenderCache()->hasGeneralData("hair_color"));
    EXPECT_FALSE(e.cap().getRenderCache()->hasGeneralData("LustrinFeature"));
    ASSERT_EQ(vqe_effect_set_render_cache_string_value(e.handle(), "title", "{not json"), 0) << "other keys take any text";
    EXPECT_EQ(e.cap().getRenderCacheStringValue("title"), "{not json");
}

TEST(RenderCacheApi, UncheckedArgumentsAreRefusedAndQueueNothing) {
    Instance e(false);
    unsigned char pixels[16] = {};
    const vqe_image_t image{pixels, 2, 2, 8, VQE_PIXEL_FORMAT_RGBA, 0};
    EXPECT_EQ(vqe_effect_set_render_cache_string_value(e.handle(), "k", nullptr), -1);
    EXPECT_EQ(vqe_effect_set_render_cache_string_value(e.handle(), nullptr, "v"), -1);
    EXPECT_EQ(vqe_effect_set_render_cache_int_value(e.handle(), nullptr, 1), -1);
    EXPECT_EQ(vqe_effect_set_render_cache_texture(e.handle(), "k", nullptr), -1);
    EXPECT_EQ(vqe_effect_set_render_cache_texture(e.handle(), nullptr, "p"), -1);
    EXPECT_EQ(vqe_effect_set_render_cache_texture_resize_safe(e.handle(), "k", nullptr), -1);
    EXPECT_EQ(vqe_effect_ai_set_render_cache_texture(e.handle(), "k", nullptr), -1);
    EXPECT_EQ(vqe_effect_set_render_cache_texture_with_buffer(e.handle(), nullptr, &image), -1);
    EXPECT_EQ(vqe_effect_ai_set_render_cache_texture_with_buffer(e.handle(), "k", nullptr), -1);
    vqe_texture_param_st param{};
    EXPECT_EQ(vqe_effect_get_render_cache_texture(e.handle(), nullptr, &param), -1);
    EXPECT_EQ(vqe_effect_get_render_cache_texture(e.handle(), "k", nullptr), -1);
    EXPECT_EQ(vqe_effect_get_render_cache_texture(e.handle(), "k", &param), -1) << "nothing under the key";
    EXPECT_EQ(e.cap().pendingRequestCount(), 0u);
    EXPECT_FALSE(e.cap().getRenderCache()->hasGeneralData("k"));
    // The accepted forms queue their request.
    EXPECT_EQ(vqe_effect_ai_set_render_cache_texture(e.handle(), "k", ""), 0);
    EXPECT_EQ(vqe_effect_ai_set_render_cache_texture_with_buffer(e.handle(), "k", &image), 0);
    EXPECT_EQ(e.cap().pendingRequestCount(), 2u);
    EXPECT_TRUE(e.cap().getRenderCache()->hasExternUserTexture("k")) << "buffer textures are the app's user textures";
}

TEST(RenderCacheApi, SeveralTexturesAreQueuedTogetherOrNotAtAll) {
    Instance e(false);
    unsigned char pixels[16] = {};
    const vqe_image_t image{pixels, 2, 2, 8, VQE_PIXEL_FORMAT_RGBA, 0};
    const vqe_image_t* images[3] = {&image, &image, &image};
    const char* withNull[3] = {"a", nullptr, "c"};
    EXPECT_EQ(vqe_effect_set_render_cache_texture_with_buffer_multiple(e.handle(), withNull, images, 3), -1);
    EXPECT_EQ(e.cap().pendingRequestCount(), 0u);
    const char* keys[3] = {"a", "b", "c"};
    EXPECT_EQ(vqe_effect_set_render_cache_texture_with_buffer_multiple(e.handle(), keys, images, 0), -1);
    const vqe_image_t bad{pixels, 2, 2, 4, VQE_PIXEL_FORMAT_RGBA, 0};
    const vqe_image_t* withBad[3] = {&image, &bad, &image};
    EXPECT_EQ(vqe_effect_set_render_cache_texture_with_buffer_multiple(e.handle(), keys, withBad, 3), -1);
    EXPECT_EQ(e.cap().pendingRequestCount(), 0u);
    EXPECT_EQ(vqe_effect_set_render_cache_texture_with_buffer_multiple(e.handle(), keys, images, 3), 0);
    EXPECT_EQ(e.cap().pendingRequestCount(), 3u);
}

TEST(RenderCacheApi, TextCallsCheckTheirPointers) {
    Instance e(false);
    int count = 5;
    EXPECT_EQ(vqe_effect_get_text_max_count(nullptr, nullptr), -1) << "the pointer is tested first";
    EXPECT_EQ(vqe_effect_get_text_max_count(nullptr, &count), -5);
    EXPECT_EQ(vqe_effect_get_text_max_count(e.handle(), &count), 0);
    EXPECT_EQ(count, -1) << "no render side yet";
    EXPECT_EQ(vqe_effect_set_language(nullptr, nullptr), -1);
    EXPECT_EQ(vqe_effect_set_language(nullptr, "en"), -5);
    EXPECT_EQ(vqe_effect_get_text_content(e.handle(), nullptr), -47);
    vqe_text_content_st content{reinterpret_cast<int32_t*>(8), reinterpret_cast<char**>(8), 3};
    EXPECT_EQ(vqe_effect_get_text_content(e.handle(), &content), 0);
    EXPECT_EQ(content.texts, nullptr) << "cleared before the capability is asked";
    EXPECT_EQ(content.lengths, nullptr);
    EXPECT_EQ(content.count, 0);
    EXPECT_EQ(vqe_effect_free_text_content(nullptr), 0);
    EXPECT_EQ(vqe_effect_set_font_path(e.handle(), nullptr, 0), -1);
    EXPECT_EQ(vqe_effect_set_srt_utf32(e.handle(), nullptr), -1);
    EXPECT_EQ(vqe_effect_set_font_path(e.handle(), "/fonts/a.ttf", 2), 0);
    EXPECT_EQ(vqe_effect_set_language(e.handle(), "en"), 0);
    EXPECT_EQ(vqe_effect_set_input_text(e.handle(), "hi", 1, 2, ""), 0);
    EXPECT_EQ(vqe_effect_notify_keyboard_hide(e.handle(), true), 0);
}

TEST(RenderCacheApi, HandleCodes) {
    TableEntry destroyed;
    destroyed.withdraw();
    unsigned char pixels[16] = {};
    const vqe_image_t image{pixels, 2, 2, 8, VQE_PIXEL_FORMAT_RGBA, 0};
    const vqe_image_t* images[1] = {&image};
    const char* keys[1] = {"k"};
    vqe_texture_param_st param{};
    vqe_text_content_st content{};
    vqe_srt_data_st srt{nullptr, 0};
    int count = 0;
    api_test::expectHandleCodes(
        {
            {"int_value", [](vqe_effect_handle_t h) { return vqe_effect_set_render_cache_int_value(h, "k", 1); }},
            {"string_value", [](vqe_effect_handle_t h) { return vqe_effect_set_render_cache_string_value(h, "k", "v"); }},
            {"orientation", [](vqe_effect_handle_t h) { return vqe_effect_set_render_cache_texture_orientation(h, "k", 1); }},
            {"with_buffer", [&](vqe_effect_handle_t h) { return vqe_effect_set_render_cache_texture_with_buffer(h, "k", &image); }},
            {"multiple", [&](vqe_effect_handle_t h) { return vqe_effect_set_render_cache_texture_with_buffer_multiple(h, keys, images, 1); }},
            {"texture", [](vqe_effect_handle_t h) { return vqe_effect_set_render_cache_texture(h, "k", ""); }},
            {"resize_safe", [](vqe_effect_handle_t h) { return vqe_effect_set_render_cache_texture_resize_safe(h, "k", ""); }},
            {"get_texture", [&](vqe_effect_handle_t h) { return vqe_effect_get_render_cache_texture(h, "k", &param); }},
            {"input_text", [](vqe_effect_handle_t h) { return vqe_effect_set_input_text(h, "t", 0, 0, ""); }},
            {"keyboard", [](vqe_effect_handle_t h) { return vqe_effect_notify_keyboard_hide(h, true); }},
            {"text_content", [&](vqe_effect_handle_t h) { return vqe_effect_get_text_content(h, &content); }},
            {"max_count", [&](vqe_effect_handle_t h) { return vqe_effect_get_text_max_count(h, &count); }},
            {"language", [](vqe_effect_handle_t h) { return vqe_effect_set_language(h, "en"); }},
            {"font", [](vqe_effect_handle_t h) { return vqe_effect_set_font_path(h, "f", 0); }},
            {"srt", [&](vqe_effect_handle_t h) { return vqe_effect_set_srt_utf32(h, &srt); }},
            {"bitmap", [](vqe_effect_handle_t h) { return vqe_effect_set_generate_bitmap_func(h, nullptr, nullptr, nullptr); }},
            {"text_bitmap", [](vqe_effect_handle_t h) { return vqe_effect_set_generate_text_bitmap_func(h, nullptr, nullptr); }},
        },
        destroyed.handle());
}

}  // namespace
