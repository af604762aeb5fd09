// The render-cache capability without GL: typed values, request validation
// and queueing, maximum texture size, change notifications.

#include "effect/Mosa/Cap/RenderCacheCap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/Mosa/Cap/tests/CapTestSupport.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/VQEContext.h"
#include "effect/effect_framework/event/VqeEventSystem.h"

using VQE::RenderCacheCap;

namespace {

vqe_image_t image(unsigned char* data, int w, int h, int stride, int format = VQE_PIXEL_FORMAT_RGBA) {
    return vqe_image_t{data, w, h, stride, format, 0};
}

TEST(RenderCacheCap, TypedValuesRoundTrip) {
    RenderCacheCap cap;
    cap.setRenderCacheIntArray("ints", {1, 2, 3});
    EXPECT_EQ(cap.getRenderCacheIntArray("ints"), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(cap.getRenderCache()->getGeneralData<std::vector<float>>("ints"), (std::vector<float>{1, 2, 3}))
        << "int arrays are stored as floats";
    cap.setRenderCacheFloatArray("floats", {1.7f, -2.9f});
    EXPECT_EQ(cap.getRenderCacheIntArray("floats"), (std::vector<int32_t>{1, -2})) << "read back truncated";
    cap.setRenderCacheIntValue("i", 7);
    cap.setRenderCacheFloat("f", 0.25f);
    cap.setRenderCacheStringValue("s", "text");
    VRC::CBundle bundle;
    bundle.SetInt("inner", 5);
    cap.setRenderCacheBundle("b", bundle);
    EXPECT_EQ(cap.getRenderCacheIntValue("i"), 7);
    EXPECT_FLOAT_EQ(cap.getRenderCacheFloat("f"), 0.25f);
    EXPECT_EQ(cap.getRenderCacheStringValue("s"), "text");
    EXPECT_EQ(cap.getRenderCacheBundle("b").GetInt("inner"), 5);
    // Missing keys read as the empty values.
    EXPECT_EQ(cap.getRenderCacheIntValue("none"), 0);
    EXPECT_EQ(cap.getRenderCacheFloat("none"), 0.0f);
    EXPECT_EQ(cap.getRenderCacheStringValue("none"), "");
    EXPECT_TRUE(cap.getRenderCacheIntArray("none").empty());
}

TEST(RenderCacheCap, AKeyWithoutATextureAnswersZeros) {
    RenderCacheCap cap;
    for (const char* key : {"", "nothing"}) {
        vqe_texture_param_st param{99, 5, 6, nullptr, 0};
        EXPECT_EQ(cap.getRenderCacheTextureParam(key, &param), 0) << key;
        EXPECT_EQ(param.texture, 0u);
        EXPECT_EQ(param.width, 0);
        EXPECT_EQ(param.height, 0);
        const VQE::vqe_rectf_t size = cap.getRenderCacheSize(key);
        EXPECT_EQ(size.width, 0.0f);
        EXPECT_EQ(size.height, 0.0f);
    }
    EXPECT_EQ(cap.getRenderCacheTexture("nothing"), nullptr);
}

TEST(RenderCacheCap, MaximumTextureSizeOnlyGrows) {
    RenderCacheCap cap;
    EXPECT_EQ(cap.getMaxTextureSize(), 2000);
    cap.setMaxTextureSize(1500);
    EXPECT_EQ(cap.getMaxTextureSize(), 2000);
    cap.setMaxTextureSize(2000);
    EXPECT_EQ(cap.getMaxTextureSize(), 2000);
    cap.setMaxTextureSize(4096);
    EXPECT_EQ(cap.getMaxTextureSize(), 4096);
}

TEST(RenderCacheCap, BufferRequestsAreValidatedBeforeTheyAreQueued) {
    std::vector<unsigned char> pixels(64, 1);
    struct Case {
        const char* what;
        vqe_image_t image;
        bool accepted;
    } cases[] = {
        {"RGBA, stride of a row", image(pixels.data(), 3, 2, 12), true},
        {"RGBA, padded rows", image(pixels.data(), 3, 2, 16), true},
        {"RGB", image(pixels.data(), 3, 2, 9, VQE_PIXEL_FORMAT_RGB), true},
        {"stride shorter than a row", image(pixels.data(), 3, 2, 8), false},
        {"zero width", image(pixels.data(), 0, 2, 12), false},
        {"negative height", image(pixels.data(), 3, -2, 12), false},
        {"BGRA is not taken", image(pixels.data(), 3, 2, 12, VQE_PIXEL_FORMAT_BGRA), false},
        {"gray is not taken", image(pixels.data(), 3, 2, 3, VQE_PIXEL_FORMAT_GRAY), false},
        {"no pixels: a removal whatever the rest", image(nullptr, -1, 0, 0, 42), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderCacheCap cap;
        EXPECT_EQ(cap.setRenderCacheTextureWithBuffer("key", &c.image), c.accepted);
        EXPECT_EQ(cap.pendingRequestCount(), c.accepted ? 1u : 0u);
    }
    RenderCacheCap cap;
    EXPECT_TRUE(cap.setRenderCacheTextureWithBuffer("key", nullptr)) << "a null image is ignored";
    EXPECT_EQ(cap.pendingRequestCount(), 0u);
}

TEST(RenderCacheCap, ImageBuffersCopyTheRowsTightly) {
    // 3 x 2 RGBA rows 16 bytes apart: the padding is not copied.
    std::vector<unsigned char> pixels(32);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i);
    const vqe_image_t source = image(pixels.data(), 3, 2, 16);
    const VQE::vqe_image_buffer_t buffer(&source);
    EXPECT_EQ(buffer.width, 3);
    EXPECT_EQ(buffer.height, 2);
    EXPECT_EQ(buffer.stride, 12);
    EXPECT_EQ(buffer.format, VRC::PF_RGBA8);
    std::vector<unsigned char> expected(pixels.begin(), pixels.begin() + 12);
    expected.insert(expected.end(), pixels.begin() + 16, pixels.begin() + 28);
    EXPECT_EQ(buffer.pixels, expected);
    const VQE::vqe_image_buffer_t none(nullptr);
    EXPECT_TRUE(none.pixels.empty());
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.format, VRC::PF_UNKNOWN);
}

TEST(RenderCacheCap, MultipleRequestsAreAllOrNothing) {
    std::vector<unsigned char> pixels(64, 1);
    vqe_image_t good = image(pixels.data(), 2, 2, 8);
    vqe_image_t bad = image(pixels.data(), 2, 2, 4);
    RenderCacheCap cap;
    EXPECT_FALSE(cap.setRenderCacheTextureWithBufferMultiple({"a", "b"}, {&good, &good, &good}));
    EXPECT_EQ(cap.pendingRequestCount(), 0u) << "2 keys and 3 images queue nothing";
    EXPECT_FALSE(cap.setRenderCacheTextureWithBufferMultiple({"a", "b"}, {&good, &bad}));
    EXPECT_EQ(cap.pendingRequestCount(), 0u) << "one refused image queues nothing";
    EXPECT_TRUE(cap.setRenderCacheTextureWithBufferMultiple({"a", "b", "c"}, {&good, nullptr, &good}));
    EXPECT_EQ(cap.pendingRequestCount(), 2u) << "a null image is skipped";
}

TEST(RenderCacheCap, RequestsWaitForARenderManager) {
    // Without a render manager in the context the queues stay for a later frame.
    RenderCacheCap cap;
    cap.setRenderCacheTexture("a", "");
    cap.setRenderCacheTextureResizeSafe("b", "/nowhere.png");
    cap.processRenderCacheCommands();
    EXPECT_EQ(cap.pendingRequestCount(), 2u);
    VQE::VQEContext ctx;
    VQE::VQEContextSetter setter(&ctx);
    cap.processRenderCacheCommands();
    EXPECT_EQ(cap.pendingRequestCount(), 2u);
}

TEST(RenderCacheCap, ChangesAreAnnouncedOnTheInstanceBusWithATerminatedKey) {
    VQS::VqeEventSystem bus;
    VQE::VQEContext ctx;
    ctx.registerSystemAs(VQE::kVqeEventSystem, &bus);
    cap_test::ChangeRecorder recorder(&bus);
    VQE::VQEContextSetter setter(&ctx);
    RenderCacheCap cap;
    cap.setRenderCacheStringValue("title", "x");
    const std::string longKey(200, 'k');
    VQE::notifyRenderCacheChange(longKey, VQS::RC_TYPE_RENDER_RESULT, VQS::RC_STATUS_REMOVE);
    using Change = cap_test::ChangeRecorder::Change;
    EXPECT_EQ(recorder.take(), (std::vector<Change>{{"title", VQS::RC_TYPE_GENERAL_DATA, VQS::RC_STATUS_MODITY},
                                                    {std::string(127, 'k'), VQS::RC_TYPE_RENDER_RESULT,
                                                     VQS::RC_STATUS_REMOVE}}));
}

}  // namespace
