// Render utilities on a real context: scale and read back, luma packing,
// copies with and without a valid viewport.

#include "effect/base/RenderUtils.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"

using chain_test::GlEngineTest;
using chain_test::pattern;

namespace {

using GlRenderUtils = GlEngineTest;

TEST_F(GlRenderUtils, ScaleAndReadBackHalvesByBoxAverage) {
    constexpr unsigned W = 16, H = 8;
    const auto src = pattern(W, H);
    auto input = upload(src, W, H);
    VQE::RenderUtils utils(m_engine.get());
    EXPECT_EQ(utils.extractGrayChannel(), -1);  // nothing scaled yet
    const VRC::Viewport half(0, 0, W / 2, H / 2);
    ASSERT_EQ(utils.scaleTexture(input->getTextureId(), half), 0);
    std::vector<unsigned char> out(W / 2 * H / 2 * 4);
    EXPECT_EQ(utils.getTexBuffer(VRC::PF_RGBA8, out.data(), out.size() - 1, half),
              VQE::RenderUtils::ERROR_BUFFER_TOO_SMALL);
    ASSERT_EQ(utils.getTexBuffer(VRC::PF_RGBA8, out.data(), out.size(), half), 0);
    // Linear sampling at the centre of each output pixel averages a 2×2 block.
    std::vector<unsigned char> expected(out.size());
    for (unsigned y = 0; y < H / 2; ++y)
        for (unsigned x = 0; x < W / 2; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (unsigned dy = 0; dy < 2; ++dy)
                    for (unsigned dx = 0; dx < 2; ++dx) sum += src[((2 * y + dy) * W + 2 * x + dx) * 4 + c];
                expected[(y * W / 2 + x) * 4 + c] = static_cast<unsigned char>(std::lround(sum / 4.0));
            }
    expectImage(out, expected, W / 2, H / 2, 2, "scale_readback");

    // The luma of the scaled frame, four pixels to one.
    ASSERT_EQ(utils.extractGrayChannel(), 0);
    ASSERT_NE(utils.getGrayTexture(), nullptr);
    EXPECT_EQ(utils.getGrayTexture()->getWidth(), W / 8);
    const auto gray = read(utils.getGrayTexture());
    std::vector<unsigned char> grayExpected(gray.size());
    for (unsigned y = 0; y < H / 2; ++y)
        for (unsigned x = 0; x < W / 8; ++x)
            for (unsigned k = 0; k < 4; ++k) {
                const unsigned char* p = &out[(y * W / 2 + 4 * x + k) * 4];
                grayExpected[(y * W / 8 + x) * 4 + k] =
                    static_cast<unsigned char>(std::lround(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]));
            }
    expectImage(gray, grayExpected, W / 8, H / 2, 2, "gray_channel");

    EXPECT_EQ(utils.scaleTexture(0u, half), VQE::RenderUtils::ERROR_WRAP_TEXTURE);
    VRC::Texture* firstOutput = utils.getScaledTexture();
    EXPECT_NE(firstOutput, nullptr);
    EXPECT_EQ(utils.resetScaleTexBuffer(), 0);
    EXPECT_EQ(utils.getScaledTexture(), nullptr);
    ASSERT_EQ(utils.scaleTexture(input->getTextureId(), half), 0);
    EXPECT_NE(utils.getScaledTexture(), nullptr);
}

TEST_F(GlRenderUtils, QuarterWidthLumaPacking) {
    constexpr unsigned W = 16, H = 4;
    const auto src = pattern(W, H);
    auto input = upload(src, W, H);
    VQE::RenderUtils utils(m_engine.get());
    VRC::Texture* packed = utils.extraGrayTexture(input.get(), nullptr);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(packed->getWidth(), W / 4);
    EXPECT_EQ(packed->getHeight(), H);
    m_engine->render();
    const auto out = read(packed);
    std::vector<unsigned char> expected(out.size());
    for (unsigned y = 0; y < H; ++y)
        for (unsigned x = 0; x < W / 4; ++x)
            for (unsigned k = 0; k < 4; ++k) {
                const unsigned char* p = &src[(y * W + 4 * x + k) * 4];
                expected[(y * W / 4 + x) * 4 + k] =
                    static_cast<unsigned char>(std::lround(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]));
            }
    expectImage(out, expected, W / 4, H, 2, "luma_packing");
}

TEST_F(GlRenderUtils, CopyWithInvalidViewportCopiesAll) {
    constexpr unsigned W = 8, H = 8;
    const auto src = pattern(W, H);
    auto input = upload(src, W, H);
    VQE::RenderUtils utils(m_engine.get());
    auto destination = empty(W, H);
    VRC::Texture* result = utils.copyTexture(input.get(), destination.get(), m_engine.get(), VRC::Viewport(),
                                             nullptr, true, VRC::Color(0.f, 0.f, 0.f, 0.f));
    EXPECT_EQ(result, destination.get());
    expectImage(read(destination.get()), src, W, H, 1, "copy_all");

    // No destination: one of the source's size is made and handed over.
    VRC::SharePtr<VRC::Texture> made(utils.copyTexture(input.get(), nullptr, m_engine.get(),
                                                      VRC::Viewport(0, 0, W, H), nullptr, true,
                                                      VRC::Color(0.f, 0.f, 0.f, 0.f)));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getWidth(), W);
    expectImage(read(made.get()), src, W, H, 1, "copy_made");
    // A null source draws nothing and answers the destination.
    EXPECT_EQ(utils.copyTexture(nullptr, destination.get(), m_engine.get(), VRC::Viewport(), nullptr, false,
                                VRC::Color()),
              destination.get());
}

}  // namespace
