// Frames through the engine C interface on a real GL context.
#include <gtest/gtest.h>
#include <GLES3/gl3.h>

#include <cmath>
#include <vector>

#include "effect/Features/LustrinEngine/Base/Manager/LTGLustrinManager.h"
#include "effect/Features/LustrinEngine/ltx_effect_api.h"
#include "platform/corevideo/PixelBuffer.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/InitRTTIOnStart.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/BuiltinObject.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerSetter.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RendererSystem.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Viewer.h"

namespace LustrinEngine {

// Writes input × scale + bias from the scene's first input to its output
// texture, on the CPU, so the test needs no shader of its own.
class ScaleBiasRendererSystem : public RendererSystem {
    LTG_DECLARE_RTTI(ScaleBiasRendererSystem)
public:
    float scale = 1.0f, bias = 0.0f;
    void onRender() override {
        Scene* scene = getScene();
        Texture* input = scene ? scene->getInputTexture(LTGBuiltInTextureType::INPUT0) : nullptr;
        RenderTexture* output = scene ? scene->getOutputRenderTexture() : nullptr;
        const DeviceTexture in = input ? input->getHandle() : DeviceTexture();
        const DeviceTexture out = output ? output->getHandle() : DeviceTexture();
        if (in.isNull() || out.isNull()) return;
        const int w = out.texture->getWidth(), h = out.texture->getHeight();
        if (in.texture->getWidth() != w || in.texture->getHeight() != h) return;
        std::vector<unsigned char> pixels(size_t(w) * h * 4);
        GLuint fb = 0;
        glGenFramebuffers(1, &fb);
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GLuint(in.texture->getId()), 0);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fb);
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (i % 4 == 3) continue;
            const float v = std::round(pixels[i] * scale + bias * 255.0f);
            pixels[i] = static_cast<unsigned char>(std::min(255.0f, std::max(0.0f, v)));
        }
        glBindTexture(GL_TEXTURE_2D, GLuint(out.texture->getId()));
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
};

LTG_CLASS_RTTI(ScaleBiasRendererSystem, RendererSystem, "ScaleBiasRendererSystem",
               "LustrinEngine::ScaleBiasRendererSystem", )

namespace {

class GlLustrinApi : public platform::testing::GlTest {
protected:
    // A w×h RGBA8 texture filled with one colour.
    GLuint filledTexture(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
        std::vector<unsigned char> pixels(size_t(w) * h * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = r, pixels[i + 1] = g, pixels[i + 2] = b, pixels[i + 3] = 255;
        }
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        return t;
    }
    std::vector<unsigned char> readTexture(GLuint texture, int w, int h) {
        GLuint fb = 0;
        glGenFramebuffers(1, &fb);
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        std::vector<unsigned char> pixels = readPixels(w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fb);
        return pixels;
    }
};

TEST_F(GlLustrinApi, EmptyEngineCopiesTheFrameAndReusesItsWrappers) {
    const int w = 8, h = 4;
    lustrinef_effect_handle_t engine = nullptr;
    ASSERT_EQ(lustrinef_effect_create(&engine, nullptr, nullptr, w, h, false, nullptr), 0);
    ASSERT_EQ(lustrinef_effect_init(engine, 0, 0, "", "", 10), 0);
    lustrinef_effect_onLoad(engine);
    GLuint in = filledTexture(w, h, 200, 100, 50);
    GLuint out = filledTexture(w, h, 0, 0, 0);
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(lustrinef_effect_process_texture(engine, &in, &out, 1.0 + frame / 30.0), 0);
    }
    EXPECT_EQ(static_cast<LustrinManager*>(engine)->getWrappedTextureCount(), 2u) << "one wrapper per GL name";
    const std::vector<unsigned char> pixels = readTexture(out, w, h);
    EXPECT_EQ(pixels[0], 200);
    EXPECT_EQ(pixels[1], 100);
    EXPECT_EQ(pixels[2], 50);
    EXPECT_EQ(pixels[pixels.size() - 4], 200);
    lustrinef_effect_onPause(engine, -1);
    lustrinef_effect_onResume(engine, -1);
    // A resize gives the same names new wrappers and frees the old ones.
    lustrinef_effect_set_width_height(engine, w, h * 2);
    EXPECT_EQ(lustrinef_effect_process_texture(engine, &in, &out, 2.0), 0);
    EXPECT_EQ(static_cast<LustrinManager*>(engine)->getWrappedTextureCount(), 2u);
    lustrinef_effect_onUnload(engine);
    EXPECT_EQ(static_cast<LustrinManager*>(engine)->getWrappedTextureCount(), 0u);
    lustrinef_effect_destroy(engine);
    glDeleteTextures(1, &in);
    glDeleteTextures(1, &out);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlLustrinApi, DestroyWhileLoadedFreesEverything) {
    lustrinef_effect_handle_t engine = nullptr;
    ASSERT_EQ(lustrinef_effect_create(&engine, nullptr, nullptr, 4, 4, false, nullptr), 0);
    ASSERT_EQ(lustrinef_effect_init(engine, 0, 0, "", "", 0), 0);
    lustrinef_effect_onLoad(engine);
    GLuint in = filledTexture(4, 4, 1, 2, 3);
    GLuint out = filledTexture(4, 4, 0, 0, 0);
    EXPECT_EQ(lustrinef_effect_process_texture(engine, &in, &out, 0.0), 0);
    lustrinef_effect_destroy(engine);
    glDeleteTextures(1, &in);
    glDeleteTextures(1, &out);
}

TEST_F(GlLustrinApi, NativeBuffersGoThroughTheEngineAndTheirTexturesAreReused) {
    using platform::cv::PixelBuffer;
    const int w = 8, h = 4;
    PixelBuffer* in = PixelBuffer::create(w, h, platform::cv::kPixelFormat32BGRA);
    PixelBuffer* out = PixelBuffer::create(w, h, platform::cv::kPixelFormat32BGRA);
    ASSERT_TRUE(in && out);
    in->lock();
    for (int y = 0; y < h; ++y) {
        auto* row = static_cast<unsigned char*>(in->baseAddress()) + y * in->bytesPerRow();
        for (int x = 0; x < w; ++x) row[4 * x] = 50, row[4 * x + 1] = 100, row[4 * x + 2] = 200, row[4 * x + 3] = 255;
    }
    in->unlock();
    lustrinef_effect_handle_t engine = nullptr;
    ASSERT_EQ(lustrinef_effect_create(&engine, nullptr, nullptr, w, h, false, nullptr), 0);
    ASSERT_EQ(lustrinef_effect_init(engine, 0, 0, "", "", 0), 0);
    lustrinef_effect_onLoad(engine);
    EXPECT_EQ(lustrinef_effect_process_nativeBuffer(engine, in, out, 0.0), 0);
    EXPECT_EQ(lustrinef_effect_process_nativeBuffer(engine, in, out, 0.1), 0);
    EXPECT_EQ(lustrinef_effect_process_nativeBuffer(engine, nullptr, out, 0.2), 1) << "no buffer: nothing rendered";
    glFinish();
    out->lock();
    const auto* px = static_cast<const unsigned char*>(out->baseAddress());
    EXPECT_EQ(px[0], 50);
    EXPECT_EQ(px[1], 100);
    EXPECT_EQ(px[2], 200);
    out->unlock();
    lustrinef_effect_onUnload(engine);
    lustrinef_effect_destroy(engine);
    in->release();
    out->release();
}

// One group of one scene that applies scale and bias.
LESceneGroupInfo scaleBiasGroup(int order, float scale, float bias) {
    static InitRTTIOnStart<ScaleBiasRendererSystem, RendererSystem> registered;
    LESceneGroupInfo group;
    group.order = order;
    group.scenes.resize(1);
    group.scenes[0].scene = SharePtr<Scene>(new Scene());
    SharePtr<ScaleBiasRendererSystem> system(new ScaleBiasRendererSystem());
    system->scale = scale;
    system->bias = bias;
    group.scenes[0].scene->_addSystem(system.get());
    return group;
}

TEST_F(GlLustrinApi, SceneGroupsChainThroughMiddleTexturesInTheirOrder) {
    const int w = 8, h = 4;
    lustrinef_effect_handle_t engine = nullptr;
    ASSERT_EQ(lustrinef_effect_create(&engine, nullptr, nullptr, w, h, false, nullptr), 0);
    ASSERT_EQ(lustrinef_effect_init(engine, 0, 0, "", "", 0), 0);
    lustrinef_effect_onLoad(engine);
    auto* manager = static_cast<LustrinManager*>(engine);
    GLuint in = filledTexture(w, h, 200, 100, 40);
    GLuint out = filledTexture(w, h, 0, 0, 0);
    const auto load = [&](int halfOrder, int biasOrder) {
        QuorerSetter current(manager->getQuorer());
        EffectInfo filter, sticker;
        filter.type = LUSTRINEF_EFFECT_FILTER;
        filter.sceneGroups.push_back(scaleBiasGroup(halfOrder, 0.5f, 0.0f));
        sticker.type = LUSTRINEF_EFFECT_STICKER;
        sticker.sceneGroups.push_back(scaleBiasGroup(biasOrder, 1.0f, 0.25f));
        manager->setLoadedEffect(filter);
        manager->setLoadedEffect(sticker);
    };
    // The CPU reference: each pass rounds to 8 bits, as the render textures do.
    const auto half = [](float v) { return std::round(v * 0.5f); };
    const auto plusQuarter = [](float v) { return std::min(255.0f, std::round(v + 0.25f * 255.0f)); };
    const float source[3] = {200, 100, 40};
    struct Case {
        int halfOrder, biasOrder;
        bool halfFirst;
    };
    for (const Case& c : {Case{10000, 20000, true}, Case{20000, 10000, false}}) {
        load(c.halfOrder, c.biasOrder);
        ASSERT_EQ(lustrinef_effect_process_texture(engine, &in, &out, 1.0), 0);
        const std::vector<unsigned char> pixels = readTexture(out, w, h);
        for (int ch = 0; ch < 3; ++ch) {
            const float expected =
                c.halfFirst ? plusQuarter(half(source[ch])) : half(plusQuarter(source[ch]));
            EXPECT_NEAR(pixels[ch], expected, 1.0) << "channel " << ch << (c.halfFirst ? " x0.5 first" : " +0.25 first");
            EXPECT_NEAR(pixels[pixels.size() - 4 + ch], expected, 1.0);
        }
        // The middle texture between the groups is screen sized and the last group wrote the frame's output.
        BuiltinObject* builtin = manager->getQuorer()->getBuiltinObject();
        ASSERT_NE(builtin, nullptr);
        EXPECT_EQ(builtin->middleRenderTextureCount(), 1u);
        EXPECT_EQ(builtin->getMidRTsAttachmentType(), LTGRenderTextureAttachment::NONE);
        const SharePtr<Scene>& last = manager->getViewer()->getRednerScenes().back();
        EXPECT_EQ(last->getOutputRenderTexture(), builtin->getOutputTexture());
        EXPECT_EQ(manager->getViewer()->getRednerScenes().front()->getInputTexture(LTGBuiltInTextureType::INPUT0),
                  builtin->getInputTexture());
    }
    // A scene's output render texture takes the scene's multisample mode.
    {
        QuorerSetter current(manager->getQuorer());
        const SharePtr<Scene> front = manager->getViewer()->getRednerScenes().front();
        front->setMsaa(int(LTGMSAAMode::MSAA_4X));
        manager->updateInputOutputTexture();
        ASSERT_NE(front->getOutputRenderTexture(), nullptr);
        EXPECT_EQ(front->getOutputRenderTexture()->getMSAAMode(), LTGMSAAMode::MSAA_4X);
        front->setMsaa(int(LTGMSAAMode::NONE));
        manager->updateInputOutputTexture();
        EXPECT_EQ(front->getOutputRenderTexture()->getMSAAMode(), LTGMSAAMode::NONE);
    }
    lustrinef_effect_onUnload(engine);
    lustrinef_effect_destroy(engine);
    glDeleteTextures(1, &in);
    glDeleteTextures(1, &out);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
}  // namespace LustrinEngine
