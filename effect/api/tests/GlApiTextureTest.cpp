// Texture frames, detection runs, auxiliary textures and device textures
// through the exported C functions on a real GL context.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/Features/GlobalFilter/tests/ColourFilterReference.h"
#include "effect/Features/GlobalFilter/tests/TestFrames.h"
#include "effect/api/ApiFrame.h"
#include "effect/api/tests/GlApiTestSupport.h"
#include "effect/api/vqe_effect_algorithm_api.h"
#include "effect/base/EffectManager.h"
#include "effect/base/EffectProcessor.h"
#include "effect/base/RenderCache.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceTexture.h"
#include "platform/gl/testing/ImageCompare.h"

namespace {

constexpr int kW = 48;
constexpr int kH = 32;

// The app's GL texture as the graphics device layer describes it.
class AppTexture : public TextureBase {
public:
    AppTexture(uint32_t name, LustrinEngine::RendererType type, void* native = nullptr)
        : m_name(name), m_type(type), m_native(native) {}
    uint64_t getId() const override { return m_name; }
    int getWidth() const override { return kW; }
    int getHeight() const override { return kH; }
    int getDepth() const override { return 1; }
    LustrinEngine::ImageType getImageType() const override { return LustrinEngine::ImageType::Texture2D; }
    LustrinEngine::LTGPixelFormat getPixelFormat() const override { return LustrinEngine::LTGPixelFormat::RGBA8Unorm; }
    bool isTextureYFlip() const override { return false; }
    bool isRtYFlip() const override { return false; }
    void* getNativeBuffer() const override { return m_native; }
    LustrinEngine::RendererType getRendererType() const override { return m_type; }
    LustrinEngine::GPDevice* getGPDevice() const override { return nullptr; }
    LustrinEngine::LTGWrapMode getWrapModeU() const override { return {}; }
    LustrinEngine::LTGWrapMode getWrapModeV() const override { return {}; }
    LustrinEngine::LTGWrapMode getWrapModeW() const override { return {}; }
    LustrinEngine::LTGFilterMode getFilterModeMag() const override { return {}; }
    LustrinEngine::LTGFilterMode getFilterModeMin() const override { return {}; }
    LustrinEngine::LTGFilterMipmapMode getFilterModeMip() const override { return {}; }

private:
    uint32_t m_name;
    LustrinEngine::RendererType m_type;
    void* m_native;
};

class GlApiTexture : public api_test::GlApiEngineTest<kW, kH> {
protected:
    void SetUp() override {
        GlApiEngineTest::SetUp();
        source = makeTarget(kW, kH);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, input.data());
        destination = makeTarget(kW, kH);
    }
    void TearDown() override {
        destroyTarget(source);
        destroyTarget(destination);
        GlApiEngineTest::TearDown();
    }
    std::vector<unsigned char> output() {
        glBindFramebuffer(GL_FRAMEBUFFER, destination.framebuffer);
        return readPixels(kW, kH);
    }
    void clearOutput() {
        glBindFramebuffer(GL_FRAMEBUFFER, destination.framebuffer);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void expectImage(const std::vector<unsigned char>& want, const char* name) {
        const auto r = platform::testing::compareRgba(output(), want, kW, kH, 2, name);
        EXPECT_TRUE(r.match) << name << ": max diff " << r.maxDiff << "; " << r.actualPath;
    }
    VQE::EffectManager* manager() {
        return VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(m_handle)).get();
    }
    std::vector<unsigned char> warmReference() {
        calv_test::ColourFilterParams p;
        p.leftIntensity = p.rightIntensity = 0.9f;  // the package's intensity
        const auto table =
            calv_test::FloatImage::load(calv_test::colourFilterResources() + "warm/warm/warm.png");
        return calv_test::renderReference(p, calv_test::FloatImage::fromRgba8(input.data(), kW, kH), table, table);
    }

    const std::vector<unsigned char> input = calv_test::makeTestFrame(kW, kH, 3);
    Target source, destination;
};

TEST_F(GlApiTexture, TextureFramesDrawTheEffectOverTheSource) {
    ASSERT_EQ(vqe_effect_process_texture(m_handle, source.texture, destination.texture, 0.0), 0);
    expectImage(input, "api_texture_copy");
    ASSERT_EQ(vqe_effect_ai_set_color_filter_v2(m_handle, (calv_test::colourFilterResources() + "warm").c_str()), 0);
    // The filter loads during the first frame and draws from the next.
    ASSERT_EQ(vqe_effect_process_texture(m_handle, source.texture, destination.texture, 0.033), 0);
    clearOutput();
    ASSERT_EQ(vqe_effect_process_texture_with_loading_timeout(m_handle, source.texture, destination.texture, 1000,
                                                              0.066),
              0);
    expectImage(warmReference(), "api_texture_warm");
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlApiTexture, NativeBufferFrameWithoutADestinationBufferDrawsTheTextures) {
    int buffer = 0;
    ASSERT_EQ(vqe_effect_process_texture_with_native_buffer(m_handle, source.texture, &buffer, destination.texture,
                                                            nullptr, 2.5),
              0);
    expectImage(input, "api_native_buffer_textures");
    EXPECT_DOUBLE_EQ(manager()->getTimeStamp(), 2.5);
    clearOutput();
    ASSERT_EQ(vqe_effect_process_texture_with_extra_info(m_handle, source.texture, nullptr, destination.texture,
                                                         nullptr, 0, nullptr, 3.0),
              0);
    expectImage(input, "api_extra_info_textures");
    EXPECT_EQ(vqe_effect_process_texture_with_detection_data(m_handle, source.texture, destination.texture, 0,
                                                             nullptr),
              0);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlApiTexture, SeveralInputsAndOutputs) {
    vqe_src_texture_st sources[2] = {};
    sources[0].texture = source.texture;
    sources[0].width = kW;
    sources[0].height = kH;
    sources[1] = sources[0];
    vqe_src_texture_st target{};
    target.texture = destination.texture;
    target.width = kW;
    target.height = kH;
    ASSERT_EQ(vqe_effect_process_textures_with_native_buffers(m_handle, sources, 2, &target, 0.1), 0);
    expectImage(input, "api_several_sources");
    vqe_texture_param_st records[2] = {{source.texture, kW, kH, nullptr, 0}, {destination.texture, kW, kH, nullptr, 1}};
    EXPECT_EQ(vqe_effect_process_texture_mimo(m_handle, records, 2, 0.2), 0);
    EXPECT_EQ(vqe_effect_process_texture_mimo(m_handle, records, 0, 0.2), -47);
    EXPECT_EQ(vqe_effect_process_textures_with_extra_infos(m_handle, sources, 2, &target, 0, nullptr, 0.3), -6);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlApiTexture, DetectionRunsReachTheAlgorithmPass) {
    // Nothing requires an algorithm yet: the pass answers -11; an unknown texture -152.
    EXPECT_EQ(vqe_effect_algorithm_texture(m_handle, static_cast<int>(source.texture), 0.0), -11);
    EXPECT_EQ(vqe_effect_algorithm_texture_force(m_handle, static_cast<int>(source.texture) + 1000, 1, 0.0), -152);
    vqe_src_texture_st one{};
    one.texture = source.texture;
    EXPECT_EQ(vqe_effect_algorithm_multi_texture(m_handle, &one, 1, 0, 0.0), -11);
    EXPECT_EQ(vqe_effect_algorithm_multi_texture(m_handle, nullptr, 0, 0, 0.0), -36);
    std::vector<unsigned char> pixels(static_cast<size_t>(kW) * kH * 4, 0);
    EXPECT_EQ(vqe_effect_algorithm_buffer(m_handle, kW, kH, pixels.data(), 0, 0.0), 0);
    EXPECT_EQ(vqe_effect_load_algorithm(m_handle, 0), 0);
    EXPECT_EQ(vqe_effect_load_gpu_resource(m_handle), 0);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlApiTexture, AuxiliaryTextureEntersAndLeavesTheRenderCache) {
    VQE::RenderCache* cache = manager()->getRenderCache();
    ASSERT_NE(cache, nullptr);
    // The render engine (and its texture manager) starts with the first frame.
    EXPECT_EQ(vqe_effect_set_auxiliary_texture(m_handle, source.texture, "aux", kW, kH), -9);
    ASSERT_EQ(vqe_effect_process_texture(m_handle, source.texture, destination.texture, 0.0), 0);
    ASSERT_EQ(vqe_effect_set_auxiliary_texture(m_handle, source.texture, "aux", kW, kH), 0);
    EXPECT_TRUE(cache->hasExternUserTexture("aux"));
    ASSERT_EQ(vqe_effect_set_auxiliary_texture(m_handle, 0, "aux", kW, kH), 0);
    EXPECT_FALSE(cache->hasExternUserTexture("aux"));
    EXPECT_EQ(vqe_effect_set_auxiliary_texture(m_handle, source.texture, nullptr, kW, kH), -1);

    // The device-texture form: a second texture under the name replaces the
    // first; none removes the entry.
    AppTexture first(source.texture, LustrinEngine::RendererType::GLES30);
    AppTexture second(destination.texture, LustrinEngine::RendererType::GLES30);
    DeviceTexture a(&first), b(&second);
    ASSERT_EQ(vqe_effect_set_auxiliary_texture_device_texture(m_handle, &a, "dev", kW, kH), 0);
    ASSERT_EQ(vqe_effect_set_auxiliary_texture_device_texture(m_handle, &b, "dev", kW, kH), 0);
    EXPECT_TRUE(cache->hasExternUserTexture("dev"));
    ASSERT_EQ(vqe_effect_set_auxiliary_texture_device_texture(m_handle, nullptr, "dev", kW, kH), 0);
    EXPECT_FALSE(cache->hasExternUserTexture("dev"));
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlApiTexture, DeviceTexturesUseTheirGlNames) {
    AppTexture src(source.texture, LustrinEngine::RendererType::GLES30);
    AppTexture dst(destination.texture, LustrinEngine::RendererType::GLES2);
    DeviceTexture s(&src), d(&dst);
    ASSERT_EQ(vqe_effect_process_texture_device_texture(m_handle, &s, &d, 0.0), 0);
    expectImage(input, "api_device_texture");
    clearOutput();
    ASSERT_EQ(vqe_effect_process_texture_with_native_buffer_device_texture(m_handle, &s, &d, 0.1), 0);
    expectImage(input, "api_device_texture_native");
    clearOutput();
    ASSERT_EQ(vqe_effect_process_texture_with_extra_info_device_texture(m_handle, &s, &d, 0, nullptr, 0.2), 0);
    expectImage(input, "api_device_texture_extra");
    EXPECT_EQ(vqe_effect_process_texture_with_detection_data_device_texture(m_handle, &s, &d, 0, nullptr), 0);

    vqe_src_device_texture_st sources[1] = {};
    sources[0].device_texture = &s;
    sources[0].width = kW;
    sources[0].height = kH;
    vqe_src_device_texture_st target = sources[0];
    target.device_texture = &d;
    clearOutput();
    ASSERT_EQ(vqe_effect_process_textures_with_native_buffers_device_texture(m_handle, sources, 1, &target, 0.3), 0);
    expectImage(input, "api_device_textures");
    vqe_algorithm_param_st param{};
    EXPECT_EQ(vqe_effect_algorithm_multi_texture_with_params_device_texture(m_handle, sources, 1, &param), -11);
    EXPECT_EQ(vqe_effect_algorithm_texture_device_texture(m_handle, &s, 0.4), -11);

    // A texture of another renderer has no GL view: the detection run sees texture 0.
    AppTexture metal(source.texture, LustrinEngine::RendererType::Metal);
    DeviceTexture m(&metal);
    EXPECT_EQ(vqe_effect_algorithm_texture_device_texture(m_handle, &m, 0.5), -152);
    const void* pair[2] = {&s, &d};
    vqe_texture_param_st records[2] = {{0, kW, kH, nullptr, 0}, {0, kW, kH, nullptr, 1}};
    EXPECT_EQ(vqe_effect_process_texture_mimo_device_texture(m_handle, pair, records, 2, 0.6), 0);
    EXPECT_EQ(vqe_effect_process_texture_device_texture(nullptr, &s, &d, 0.0), -5);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace

namespace {

TEST_F(GlApiTexture, PipelineSwitchDelaysDrawingByOneFrameAndSwitchesBack) {
    ASSERT_EQ(vqe_effect_use_pipeline_processor(m_handle, true), 0);
    // Detection of a frame queues it; its drawing follows with the next frame.
    EXPECT_EQ(vqe_effect_algorithm_texture(m_handle, static_cast<int>(source.texture), 0.0), 0);
    EXPECT_EQ(vqe_effect_process_texture(m_handle, source.texture, destination.texture, 0.0), 1);
    EXPECT_EQ(vqe_effect_algorithm_texture(m_handle, static_cast<int>(source.texture), 0.033), 0);
    clearOutput();
    ASSERT_EQ(vqe_effect_process_texture(m_handle, source.texture, destination.texture, 0.033), 0);
    expectImage(input, "api_pipeline_copy");
    ASSERT_NE(manager()->pipelineProcessor(), nullptr);
    EXPECT_EQ(manager()->pipelineProcessor()->getCurrentPipelineIndex(), -1);
    ASSERT_EQ(vqe_effect_use_pipeline_processor(m_handle, false), 0);
    EXPECT_EQ(manager()->pipelineProcessor()->getUnusedResultCount(), 0);
    clearOutput();
    ASSERT_EQ(vqe_effect_process_texture(m_handle, source.texture, destination.texture, 0.066), 0);
    expectImage(input, "api_pipeline_off");
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
