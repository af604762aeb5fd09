// The example text package through the whole effect manager: its script
// renders the caption into the render cache with the engine's text renderer,
// and the package's third-generation sticker shows that key across the top
// of the processed frames.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "effect/base/RenderCache.h"
#include "effect/base/RenderManager.h"
#include "effect/base/tests/EffectManagerTestSupport.h"

namespace {

class GlTextCaptionEffectTest : public em_test::GlEffectManagerFixture {};

TEST_F(GlTextCaptionEffectTest, TheCaptionKeyIsRenderedAndShownByTheSticker) {
    const std::string package = std::string(CALV_SOURCE_DIR) + "/effect/Features/Text2D/resources/text_caption";
    ASSERT_EQ(manager->renderManager()->setEffect(package, 0, 1, false, "", nullptr), 1);
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(manager->processTexture(src.texture, nullptr, dst.texture, nullptr, 0.04 * i), 0);
    ASSERT_NE(manager->getRenderCache(), nullptr);
    EXPECT_TRUE(manager->getRenderCache()->hasRenderCache("text_caption"));
    const std::vector<unsigned char> out = output();
    // A 256 x 64 clip across 16 pixels is 4 rows high: the caption's ink
    // lands in rows 0..3, rows 4..7 keep the frame.
    int changedTop = 0, changedBottom = 0;
    for (unsigned y = 0; y < H; ++y)
        for (unsigned x = 0; x < W; ++x) {
            const size_t i = (y * W + x) * 4;
            bool same = true;
            for (int c = 0; c < 3; ++c) same = same && std::abs(int(out[i + c]) - int(input[i + c])) <= 2;
            (y < 4 ? changedTop : changedBottom) += same ? 0 : 1;
        }
    EXPECT_GT(changedTop, 0);
    EXPECT_EQ(changedBottom, 0);
}

}  // namespace
