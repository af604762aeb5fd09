// The example package through the whole effect manager: the package is set
// as the effect, its script plays the clips, and the banner lands on the top
// edge of the processed frames.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/base/RenderManager.h"
#include "effect/base/tests/EffectManagerTestSupport.h"

namespace {

class GlSticker2DV3EffectTest : public em_test::GlEffectManagerFixture {};

TEST_F(GlSticker2DV3EffectTest, ExamplePackageDrawsItsBannerOnProcessedFrames) {
    const std::string package = std::string(CALV_SOURCE_DIR) + "/effect/Features/2DStickerV3/resources/sticker_v3";
    ASSERT_EQ(manager->renderManager()->setEffect(package, 0, 1, false, "", nullptr), 1);
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(manager->processTexture(src.texture, nullptr, dst.texture, nullptr, 0.04 * i), 0);
    const std::vector<unsigned char> out = output();
    // A 128 × 32 banner across 16 pixels is 4 rows high: rows 0..3 show it, rows 4..7 the frame.
    int changedTop = 0, changedBottom = 0;
    for (unsigned y = 0; y < H; ++y)
        for (unsigned x = 0; x < W; ++x) {
            const size_t i = (y * W + x) * 4;
            bool same = true;
            for (int c = 0; c < 3; ++c) same = same && std::abs(int(out[i + c]) - int(input[i + c])) <= 2;
            (y < 4 ? changedTop : changedBottom) += same ? 0 : 1;
        }
    EXPECT_EQ(changedTop, int(4 * W));
    EXPECT_EQ(changedBottom, 0);
}

}  // namespace
