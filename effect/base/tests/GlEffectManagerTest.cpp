// The CPU algorithm input of the effect manager on a real context: a frame
// texture drawn scaled into the pre-process viewport and read back.

#include <cmath>

#include "effect/base/EffectManager.h"
#include "effect/base/RenderUtils.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"

using chain_test::GlEngineTest;
using chain_test::pattern;

namespace {

using GlEffectManagerCpuPath = GlEngineTest;

TEST_F(GlEffectManagerCpuPath, TextureScaledIntoPreProcessViewport) {
    VQE::EffectManager manager;
    const AlgorithmPreProcessConfig size = manager.getAlgorithmSize();
    ASSERT_EQ(size.width, 128);
    ASSERT_EQ(size.height, 224);
    const unsigned W = 256, H = 448;  // twice the input size
    const auto src = pattern(W, H);
    auto input = upload(src, W, H);
    VQE::RenderUtils utils(m_engine.get());
    ASSERT_EQ(manager.fillDetectBufferFromTexture(utils, input->getTextureId()), 0);
    VQE::DetectBuffer buffer = manager.currentDetectBuffer();
    ASSERT_TRUE(buffer);
    ASSERT_EQ(buffer->size(), 128u * 224u * 4u);
    // Linear sampling at each output pixel's centre averages a 2x2 block of the frame.
    std::vector<unsigned char> expected(buffer->size());
    for (unsigned y = 0; y < 224; ++y)
        for (unsigned x = 0; x < 128; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (unsigned dy = 0; dy < 2; ++dy)
                    for (unsigned dx = 0; dx < 2; ++dx) sum += src[((2 * y + dy) * W + 2 * x + dx) * 4 + c];
                expected[(y * 128 + x) * 4 + c] = static_cast<unsigned char>(std::lround(sum / 4.0));
            }
    expectImage(*buffer, expected, 128, 224, 2, "effect_manager_detect_buffer");

    // Texture 0 cannot be drawn: the render utilities' code comes back.
    EXPECT_EQ(manager.fillDetectBufferFromTexture(utils, 0u), VQE::RenderUtils::ERROR_WRAP_TEXTURE);
    utils.release();
}

}  // namespace
