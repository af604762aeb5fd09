// The texture blitter's GPU path: a frame texture read into a pooled CPU image.

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "algorithm_graph/Advance/blit/LEBlitterImpl.h"
#include "algorithm_graph/Base/AlgorithmService.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskApplication.h"
#include "algorithm_graph/Base/ZaskGraphParser.h"
#include "algorithm_graph/Source/ZaskAlgorithmTextureBlitter.h"
#include "foundation/tests/EngineLogCapture.h"
#include "platform/gl/testing/GlTestFixture.h"

namespace Zask {
namespace {

using LustrinEngine::SharePtr;

// A 1280 x 720 frame with detail in every channel, RGBA rows bottom first as GL stores them.
std::vector<uint8_t> framePixels(int W, int H) {
    std::vector<uint8_t> pixels(static_cast<size_t>(W) * H * 4);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * W + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / (W - 1));
            p[1] = static_cast<uint8_t>(y * 255 / (H - 1));
            p[2] = static_cast<uint8_t>(128 + 100 * std::sin(x * 0.013 + y * 0.021));
            p[3] = static_cast<uint8_t>(255 - (x + y) % 64);
        }
    return pixels;
}

GLuint uploadFrame(const std::vector<uint8_t>& pixels, int W, int H) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// Largest channel difference between a w x h image read from the whole W x H
// frame (rows 4-aligned: RGBA rows are) and CPU bilinear sampling at the
// output texel centres, edges clamped.
int worstBilinearError(const std::vector<uint8_t>& src, int W, int H, const uint8_t* out, int w, int h) {
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double sx = (x + 0.5) * W / w - 0.5, sy = (y + 0.5) * H / h - 0.5;
            const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            const double fx = sx - x0, fy = sy - y0;
            auto texel = [&](int tx, int ty, int c) {
                tx = std::clamp(tx, 0, W - 1);
                ty = std::clamp(ty, 0, H - 1);
                return src[(static_cast<size_t>(ty) * W + tx) * 4 + c];
            };
            for (int c = 0; c < 4; ++c) {
                const double v = (1 - fy) * ((1 - fx) * texel(x0, y0, c) + fx * texel(x0 + 1, y0, c)) +
                                 fy * ((1 - fx) * texel(x0, y0 + 1, c) + fx * texel(x0 + 1, y0 + 1, c));
                worst = std::max(worst, std::abs(out[(static_cast<size_t>(y) * w + x) * 4 + c] -
                                                 static_cast<int>(std::lround(v))));
            }
        }
    return worst;
}

class GlTextureBlitterTest : public platform::testing::GlTest {
protected:
    void TearDown() override {
        // Pooled texture buffers hold the blitter; they go first.
        container->clear();
        container->clearRecycleBuffers();
        container.reset();
        app.reset();
        manager.freeBlitter();
        if (frame) glDeleteTextures(1, &frame);
        GlTest::TearDown();
    }

    uint32_t run(ZaskAlgorithm& algorithm, const SharePtr<ZaskBuffer>& input) {
        ZaskAlgorithmNodeContext context;
        context.container = container.get();
        context.nodeId = node;
        context.inputs = &inputs;
        context.enabledOutputs = {0};
        context.blitterManager = &manager;
        context.inputBuffers[0] = input;
        std::vector<uint32_t> statuses;
        algorithm.getProfiler()->addStageCallBack(ZASK_ALGORITHM_EXECUTE,
                                                  [&statuses](uint32_t status) { statuses.push_back(status); });
        algorithm.execute(context);
        algorithm.getProfiler()->addStageCallBack(ZASK_ALGORITHM_EXECUTE, nullptr);
        return statuses.empty() ? 0 : statuses.front();
    }

    ZaskAlgorithmPlatform platform;
    SharePtr<ZaskApplication> app = platform.getOrCreateApplication("blit");
    SharePtr<BufferContainer> container = app->createBufferContainer();
    AlgorithmInputMap inputs;
    ZaskBlitterManagerImpl manager;
    const ZaskID node = ZaskID(3);
    GLuint frame = 0;
};

TEST_F(GlTextureBlitterTest, ReadsTheFrameTextureIntoAScaledImage) {
    const int W = 12, H = 6;
    std::vector<uint8_t> pixels(W * H * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
    glGenTextures(1, &frame);
    glBindTexture(GL_TEXTURE_2D, frame);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    manager.reset(currentBlitterContext());

    SharePtr<ZaskAlgorithmTextureBlitter> blitter(new ZaskAlgorithmTextureBlitter(app.get()));
    auto params = std::make_shared<ZaskAlgorithmTextureBlitter::PixelReadParams>();
    params->regionWidth = W;
    params->regionHeight = H;
    params->dstWidth = 4;
    params->dstHeight = 2;
    params->readOption = LE_FILTER_NEAREST;
    params->rotation = 1;
    blitter->updateStructParam(params);

    auto buffer = SharePtr<ZaskBuffer>(container->createBuffer(RESULT_INPUT));
    auto* input = static_cast<ZaskInputBuffer*>(buffer.get());
    input->textureId = frame;
    input->width = W;
    input->height = H;
    input->pixelFormat = LE_PIXEL_FORMAT_RGBA8;
    input->rotateMode = LE_ROTATE_270;
    for (bool syncRead : {true, false}) {
        params->syncRead = syncRead;
        blitter->updateStructParam(params);
        ASSERT_EQ(run(*blitter, buffer), 1u);
        auto* image = dynamic_cast<ZaskBlitImage*>(container->getBuffer(node, 0));
        ASSERT_NE(image, nullptr);
        EXPECT_FLOAT_EQ(image->getXScale(), 3.0f);
        EXPECT_FLOAT_EQ(image->getYScale(), 3.0f);
        EXPECT_EQ(image->getRotateMode(), LE_ROTATE_0);
        const auto* out = static_cast<const uint8_t*>(image->getData());
        ASSERT_NE(out, nullptr);
    }

    params->dstWidth = 0;
    blitter->updateStructParam(params);
    EXPECT_EQ(run(*blitter, buffer), 8u);
}

TEST_F(GlTextureBlitterTest, ScaledReadMatchesCpuBilinear) {
    const int W = 1280, H = 720, w = 320, h = 180;
    const std::vector<uint8_t> pixels = framePixels(W, H);
    frame = uploadFrame(pixels, W, H);
    manager.reset(currentBlitterContext());

    SharePtr<ZaskAlgorithmTextureBlitter> blitter(new ZaskAlgorithmTextureBlitter(app.get()));
    auto params = std::make_shared<ZaskAlgorithmTextureBlitter::PixelReadParams>();
    params->regionWidth = W;
    params->regionHeight = H;
    params->dstWidth = w;
    params->dstHeight = h;
    params->readOption = LE_FILTER_LINEAR;

    auto buffer = SharePtr<ZaskBuffer>(container->createBuffer(RESULT_INPUT));
    auto* input = static_cast<ZaskInputBuffer*>(buffer.get());
    input->textureId = frame;
    input->width = W;
    input->height = H;
    input->pixelFormat = LE_PIXEL_FORMAT_RGBA8;
    input->rotateMode = LE_ROTATE_0;
    for (bool syncRead : {true, false}) {
        params->syncRead = syncRead;
        params->rotation = 0;
        blitter->updateStructParam(params);
        ASSERT_EQ(run(*blitter, buffer), 1u) << syncRead;
        auto* image = dynamic_cast<ZaskBlitImage*>(container->getBuffer(node, 0));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getWidth(), static_cast<uint32_t>(w));
        EXPECT_EQ(image->getHeight(), static_cast<uint32_t>(h));
        EXPECT_EQ(image->getPixelFormat(), LE_PIXEL_FORMAT_RGBA8);
        EXPECT_FLOAT_EQ(image->getXScale(), 4.0f);
        EXPECT_FLOAT_EQ(image->getYScale(), 4.0f);
        EXPECT_EQ(image->getRotateMode(), LE_ROTATE_0);
        const auto* out = static_cast<const uint8_t*>(image->getData());
        ASSERT_NE(out, nullptr);
        EXPECT_LE(worstBilinearError(pixels, W, H, out, w, h), 2) << syncRead;
    }
    // The read turns the picture once; the frame was turned three times.
    input->rotateMode = LE_ROTATE_270;
    params->rotation = 1;
    blitter->updateStructParam(params);
    ASSERT_EQ(run(*blitter, buffer), 1u);
    auto* turned = dynamic_cast<ZaskBlitImage*>(container->getBuffer(node, 0));
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->getRotateMode(), LE_ROTATE_0);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlTextureBlitterTest, NoTextureFromTheBlitterIsNotReady) {
    // A blitter without a back end makes no texture.
    manager.reset(LEBlitterDescriptor{4, 0, 0});
    SharePtr<ZaskAlgorithmTextureBlitter> blitter(new ZaskAlgorithmTextureBlitter(app.get()));
    auto params = std::make_shared<ZaskAlgorithmTextureBlitter::PixelReadParams>();
    params->regionWidth = params->regionHeight = 4;
    params->dstWidth = params->dstHeight = 4;
    blitter->updateStructParam(params);
    auto buffer = SharePtr<ZaskBuffer>(container->createBuffer(RESULT_INPUT));
    auto* input = static_cast<ZaskInputBuffer*>(buffer.get());
    input->textureId = 77;
    input->width = input->height = 4;
    input->pixelFormat = LE_PIXEL_FORMAT_RGBA8;
    calv_testing::EngineLogCapture log;
    EXPECT_EQ(run(*blitter, buffer), 16u);
    EXPECT_EQ(log.count("m_blitDevice"), 1);
    EXPECT_EQ(container->getBuffer(node, 0), nullptr);
}

TEST_F(GlTextureBlitterTest, AFailedReadIsNotHandedOnAsTheFrame) {
    // A frame texture without storage cannot be attached for the read.
    glGenTextures(1, &frame);
    manager.reset(currentBlitterContext());
    SharePtr<ZaskAlgorithmTextureBlitter> blitter(new ZaskAlgorithmTextureBlitter(app.get()));
    auto params = std::make_shared<ZaskAlgorithmTextureBlitter::PixelReadParams>();
    params->regionWidth = params->regionHeight = 4;
    params->dstWidth = params->dstHeight = 4;
    auto buffer = SharePtr<ZaskBuffer>(container->createBuffer(RESULT_INPUT));
    auto* input = static_cast<ZaskInputBuffer*>(buffer.get());
    input->textureId = frame;
    input->width = input->height = 4;
    input->pixelFormat = LE_PIXEL_FORMAT_RGBA8;
    for (bool syncRead : {true, false}) {
        params->syncRead = syncRead;
        blitter->updateStructParam(params);
        calv_testing::EngineLogCapture log;
        EXPECT_EQ(run(*blitter, buffer), 32u) << syncRead;
        EXPECT_EQ(log.count("AlgorithmTextureBlitter read texture failed"), 1) << syncRead;
    }
}

// A described graph run by the algorithm service: "blit_0" is fed by the
// "input_0" producer the parser adds, reads the frame texture of input 0 and
// hands out a CPU image of the described size.
class GlBlitGraphTest : public platform::testing::GlTest {
protected:
    void TearDown() override {
        service.reset();
        manager.freeBlitter();
        if (frame) glDeleteTextures(1, &frame);
        GlTest::TearDown();
    }

    ZaskBlitterManagerImpl manager;
    std::unique_ptr<AlgorithmService> service;
    GLuint frame = 0;
};

TEST_F(GlBlitGraphTest, InputFeedsBlitWhichReadsTheFrameIntoAScaledImage) {
    const int W = 1280, H = 720;
    const std::vector<uint8_t> pixels = framePixels(W, H);
    frame = uploadFrame(pixels, W, H);

    AlgorithmService::InitConfig config;
    config.applicationName = "blit-graph";
    config.blitterManager = &manager;
    service = AlgorithmService::createService(config);
    service->refreshRenderContext(currentBlitterContext());
    ZaskGraphParser parser(true);
    SharePtr<Graph> graph = parser.parse("video", R"({"version": "1.0", "mode": 2, "nodes": [
        {"name": "blit_0", "type": "texture_blit", "config": {"size": {"width": 320, "height": 180}}}]})", "pkg");
    ASSERT_TRUE(graph);
    GraphNode* blit = graph->getNode("blit_0");
    ASSERT_NE(blit, nullptr);
    ASSERT_NE(graph->getNode("input_0"), nullptr);
    // The read region is the frame's size, as the frame's owner sets it each frame.
    auto read = *dynamic_cast<const ZaskAlgorithmTextureBlitter::PixelReadParams*>(blit->getStructParam());
    read.regionWidth = W;
    read.regionHeight = H;
    ASSERT_TRUE(graph->setNodeStructParam(blit, read));
    ASSERT_TRUE(service->addGraph(graph));

    for (int frameNumber = 0; frameNumber < 2; ++frameNumber) {
        service->refresh();
        AlgorithmService::PrepareContext prepare;
        ASSERT_TRUE(service->prepare(prepare));
        ExecuteContext execute;
        execute.subGraphName = "calvorine_defaut_subgraph";
        AlgorithmInput input;
        input.textureId = frame;
        input.width = W;
        input.height = H;
        input.pixelFormat = LE_PIXEL_FORMAT_RGBA8;
        execute.inputs[0] = input;
        service->execute(execute);

        AlgorithmResult* result = service->getResult(0, 0);
        ASSERT_NE(result, nullptr);
        auto* image = dynamic_cast<ZaskBlitImage*>(result->getZaskBuffer(RESULT_BLIT_IMAGE, "video", "blit_0", 0));
        ASSERT_NE(image, nullptr) << frameNumber;
        EXPECT_EQ(image->getWidth(), 320u);
        EXPECT_EQ(image->getHeight(), 180u);
        EXPECT_FLOAT_EQ(image->getXScale(), 4.0f);
        EXPECT_FLOAT_EQ(image->getYScale(), 4.0f);
        const auto* out = static_cast<const uint8_t*>(image->getData());
        ASSERT_NE(out, nullptr);
        EXPECT_LE(worstBilinearError(pixels, W, H, out, 320, 180), 2) << frameNumber;
    }
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
}  // namespace Zask
