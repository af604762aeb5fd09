// The texture blitter's GPU path: a frame texture read into a pooled CPU image.

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <vector>

#include "algorithm_graph/Advance/blit/LEBlitterImpl.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskApplication.h"
#include "algorithm_graph/Source/ZaskAlgorithmTextureBlitter.h"
#include "platform/gl/testing/GlTestFixture.h"

namespace Zask {
namespace {

using LustrinEngine::SharePtr;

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

}  // namespace
}  // namespace Zask
