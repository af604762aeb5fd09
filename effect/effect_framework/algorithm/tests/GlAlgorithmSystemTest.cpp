// The algorithm system on a real context: texture read-back into pooled CPU
// images, frame tasks drawn from a real texture, and the upload helper's
// read-back.  Scripted wrappers stand in for the detectors.

#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/base/CapabilityNames.h"
#include "effect/base/VQEContext.h"
#include "effect/base/tests/EffectManagerTestSupport.h"
#include "effect/effect_framework/algorithm/AlgorithmFactory.h"
#include "effect/effect_framework/algorithm/AlgorithmSystem.h"
#include "effect/effect_framework/algorithm/NetworkManager.h"
#include "effect/effect_framework/algorithm/UploadHelper.h"
#include "effect/effect_framework/algorithm/tests/ScriptedWrapper.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

using namespace VQE;
using VQE::testing_support::ScriptedWrapper;

namespace {

constexpr int kSrcW = 1280;
constexpr int kSrcH = 720;

// Gray levels rising left to right (equal in all three channels, so every
// luma weighting gives the same gray), constant down each column.
float grayAt(float x) { return x * 255.0f / (kSrcW - 1); }

class GlAlgorithmSystem : public em_test::GlEffectManagerFixture {
protected:
    void SetUp() override {
        em_test::GlEffectManagerFixture::SetUp();
        system = dynamic_cast<AlgorithmSystem*>(manager->algorithmSystem());
        ASSERT_NE(system, nullptr);
        ASSERT_NE(manager->renderManager(), nullptr);
        // The engine's device comes up with the first frame; these tests draw before one.
        manager->renderManager()->initRenderEngine();
        system->setRenderManager(manager->renderManager());
        source = makeTarget(kSrcW, kSrcH);
        std::vector<unsigned char> pixels(static_cast<size_t>(kSrcW) * kSrcH * 4);
        for (int y = 0; y < kSrcH; ++y)
            for (int x = 0; x < kSrcW; ++x) {
                unsigned char* p = &pixels[(static_cast<size_t>(y) * kSrcW + x) * 4];
                p[0] = p[1] = p[2] = static_cast<unsigned char>(grayAt(static_cast<float>(x)) + 0.5f);
                p[3] = 255;
            }
        glBindTexture(GL_TEXTURE_2D, source.texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSrcW, kSrcH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    void TearDown() override {
        AlgorithmFactory::clearForTesting();
        destroyTarget(source);
        em_test::GlEffectManagerFixture::TearDown();
    }

    // Worst difference of a GRAY8 row against the gradient sampled at x0 + x * step.
    static int worstRow(const uint8_t* row, int width, float x0, float step) {
        int worst = 0;
        for (int x = 0; x < width; ++x) {
            const float expected = grayAt(x0 + (x + 0.5f) * step - 0.5f);
            worst = std::max(worst, std::abs(static_cast<int>(row[x]) - static_cast<int>(expected + 0.5f)));
        }
        return worst;
    }

    AlgorithmSystem* system = nullptr;
    Target source;
};

TEST_F(GlAlgorithmSystem, GrayReadBackPacksFourPixelsPerTexel) {
    auto buffer = system->allocateImageBuffer(640, 360, 0, 4, 2.0f, 2.0f);
    ASSERT_NE(buffer.get(), nullptr);
    ASSERT_NE(manager->renderManager(), nullptr);
    ASSERT_NE(manager->renderManager()->getRenderEngine(), nullptr);
    ASSERT_NE(manager->renderManager()->getRenderUtils(), nullptr);
    ASSERT_NE(manager->renderManager()->getRenderEngine()->getRenderDevice(), nullptr);
    std::memset(buffer->data, 0, 640 * 360);
    ASSERT_TRUE(system->preProcessTextureToBuffer(source.texture, buffer.get()));
    CALV_EXPECT_NO_GL_ERROR();
    // 160 texels per row give all 640 gray bytes of every row.
    for (int y : {0, 179, 359}) EXPECT_LE(worstRow(buffer->data + y * 640, 640, 0.0f, 2.0f), 2) << y;
}

TEST_F(GlAlgorithmSystem, EqualisedScalesReadTheCentreHalf) {
    auto buffer = system->allocateImageBuffer(640, 360, 0, 4, 0.5f, 0.25f);
    ASSERT_NE(buffer.get(), nullptr);
    buffer->equalizeScales = true;
    ASSERT_TRUE(system->preProcessTextureToBuffer(source.texture, buffer.get()));
    EXPECT_FLOAT_EQ(buffer->scaleX, 0.25f);
    // The viewport is twice as wide (1:1 with the source): columns 320..959.
    for (int y : {0, 359}) EXPECT_LE(worstRow(buffer->data + y * 640, 640, 320.0f, 1.0f), 2) << y;
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlAlgorithmSystem, RgbaReadBackAndNoRenderManager) {
    auto buffer = system->allocateImageBuffer(640, 360, 0, 0, 2.0f, 2.0f);
    ASSERT_TRUE(system->preProcessTextureToBuffer(source.texture, buffer.get()));
    std::vector<uint8_t> row(640);
    for (int x = 0; x < 640; ++x) row[x] = buffer->data[(100 * 640 + x) * 4 + 1];
    EXPECT_LE(worstRow(row.data(), 640, 0.0f, 2.0f), 2);
    AlgorithmSystem bare;
    EXPECT_FALSE(bare.preProcessTextureToBuffer(source.texture, buffer.get()));
}

class GlFrameTasks : public GlAlgorithmSystem {
protected:
    void SetUp() override {
        GlAlgorithmSystem::SetUp();
        for (int bit : {0, 1, 3}) {
            AlgorithmFactory::registerAlgorithm(AlgorithmBits().set(bit), [bit] {
                auto* w = new ScriptedWrapper(bit, "w" + std::to_string(bit));
                if (bit == 1) w->frontFacing = false;
                return w;
            });
        }
        system->setDisplayMetric(kSrcW, kSrcH);
        bundle.SetBool("device_rotation_forward", true);
    }
    AlgorithmFrameTask* run(std::initializer_list<int> list, AlgorithmPreProcessConfig config) {
        VqeRequirement r;
        for (int b : list) r.setAlgorithm(b);
        return system->createFrameTask(0, r, source.texture, kSrcW, kSrcH, 0, 0, &bundle,
                                       static_cast<float>(kSrcW) / config.width,
                                       static_cast<float>(kSrcH) / config.height, config, nullptr, -1);
    }
    ScriptedWrapper* wrapper(int bit) {
        return static_cast<ScriptedWrapper*>(system->getAlgorithm(AlgorithmBits().set(bit)));
    }
    VRC::CBundle bundle;
};

TEST_F(GlFrameTasks, SlamAloneWithoutCoexistenceGetsOnlyTheGrayImage) {
    AlgorithmFrameTask* task = run({3}, AlgorithmPreProcessConfig(640, 360));
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->image(), nullptr);
    ASSERT_NE(task->grayImage(), nullptr);
    EXPECT_EQ(bundle.GetHandle("ALGORITHM_INPUT_BUFFER"), nullptr);
    EXPECT_EQ(wrapper(3)->executed.load(), 1);
    // The gray image is a real read-back of the gradient: it rises along each row.
    const uint8_t* row = task->grayImage()->data + 200 * task->grayImage()->width;
    EXPECT_LT(row[10], row[470]);
    system->releaseFrameTask();
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlFrameTasks, CoexistenceRaisesTheImageAndCutsTheGrayCentreFromIt) {
    system->setStickerUseSlamCoexist(true);
    AlgorithmFrameTask* task = run({0, 3}, AlgorithmPreProcessConfig(360, 640));
    ASSERT_NE(task, nullptr);
    ASSERT_NE(task->image(), nullptr);
    EXPECT_EQ(task->image()->width, 480);
    EXPECT_EQ(task->image()->height, 640);
    EXPECT_EQ(bundle.GetHandle("ALGORITHM_INPUT_BUFFER"), task->image());
    const CpuImageBuffer& image = *task->image();
    const CpuImageBuffer& gray = *task->grayImage();
    int worst = 0;
    for (int y = 0; y < gray.height; y += 37)
        for (int x = 0; x < gray.width; x += 7) {
            const uint8_t* p = image.data + (static_cast<size_t>(y) * image.width + x) * 4;
            const int luma = static_cast<int>(0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2] + 0.5f);
            worst = std::max(worst, std::abs(luma - gray.data[y * gray.width + x]));
        }
    EXPECT_LE(worst, 1);
    EXPECT_EQ(wrapper(0)->executed.load(), 1);
    EXPECT_EQ(wrapper(3)->executed.load(), 1);
    system->releaseFrameTask();
}

TEST_F(GlFrameTasks, FrontFacingFrameMirrorsOnlyForWrappersWithoutFrontSupport) {
    bundle.SetBool("device_rotation_forward", false);
    AlgorithmFrameTask* task = run({0, 1}, AlgorithmPreProcessConfig(360, 640));
    ASSERT_NE(task, nullptr);
    ASSERT_NE(task->flippedImage(), nullptr);
    const CpuImageBuffer& image = *task->image();
    const CpuImageBuffer& flipped = *task->flippedImage();
    EXPECT_EQ(flipped.data[0], image.data[(image.width - 1) * 4]);
    EXPECT_LT(image.data[4], image.data[(image.width - 2) * 4]);
    EXPECT_EQ(wrapper(0)->executed.load(), 1);
    EXPECT_EQ(wrapper(1)->executed.load(), 1);
    system->releaseFrameTask();
}

TEST_F(GlAlgorithmSystem, UploadPostsTheReadBackWithAnOctetStreamHeader) {
    std::map<std::string, std::string> headers{{"Content-Type", "text/plain"}, {"X", "1"}};
    VRC::TextureManager* textures = manager->renderManager()->getRenderEngine()->getTextureManager();
    VRC::Texture* texture =
        textures->getOrCreate("upload_source", source.texture, VRC::TT_2D, kSrcW, kSrcH, VRC::PF_RGBA8);
    ASSERT_NE(texture, nullptr);
    {
        // No effect manager in the current context: nothing happens.
        std::map<std::string, std::string> untouched = headers;
        EXPECT_EQ(UploadHelper::uploadImageByTexture("http://x", untouched, false, texture, 0, 1.0f,
                                                     VRC::Viewport(0, 0, 64, 32)),
                  0);
        EXPECT_EQ(untouched, headers);
    }
    VQEContext context;
    context.registerManager(kEffectManagerCap, manager.get());
    VQEContextSetter current(&context);
    EXPECT_EQ(UploadHelper::uploadImageByTexture("http://x", headers, false, texture, 0, 1.0f,
                                                 VRC::Viewport(0, 0, 64, 32)),
              0);
    EXPECT_EQ(headers["Content-Type"], "application/octet-stream");
    EXPECT_EQ(headers["X"], "1");
    EXPECT_EQ(manager->getNetworkManager()->lastBodySize(), 64u * 32u * 4u);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace

namespace {

// The effect manager runs the framework's wrappers on both detection paths.
class GlEffectManagerDetection : public em_test::GlEffectManagerFixture {
protected:
    void TearDown() override {
        AlgorithmFactory::clearForTesting();
        em_test::GlEffectManagerFixture::TearDown();
    }
};

TEST_F(GlEffectManagerDetection, WrappersRunOnTheTexturePathAndTheBufferPath) {
    // Registered after init: the manager's own registration runs at init.
    AlgorithmFactory::registerAlgorithm(AlgorithmBits().set(5), [] { return new ScriptedWrapper(5, "w5"); });
    manager->renderManager()->initRenderEngine();
    VqeRequirement requirement;
    requirement.setAlgorithm(5);
    manager->processRequirements(requirement, true);
    VQE::vqe_algorithm_param_st param;
    param.time = 2.0;
    const VQE::vqe_src_texture_st s{src.texture, W, H};
    ASSERT_EQ(manager->algorithmMultiTexture(&s, 1, param), 0);
    auto* system = dynamic_cast<AlgorithmSystem*>(manager->algorithmSystem());
    ASSERT_NE(system, nullptr);
    auto* wrapper = static_cast<ScriptedWrapper*>(system->getAlgorithm(AlgorithmBits().set(5)));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->executed.load(), 1);
    EXPECT_EQ(manager->frameBundle().GetHandle("w5"), wrapper->getResult(-1));

    const std::vector<uint8_t> pixels(static_cast<size_t>(W) * H * 4, 50);
    ASSERT_EQ(manager->algorithmBuffer(W, H, pixels.data(), 0, 3.0, 1.0f, 1.0f), 0);
    EXPECT_EQ(wrapper->executed.load(), 2);
    EXPECT_DOUBLE_EQ(wrapper->getResult(-1)->timestamp, 3.0);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
