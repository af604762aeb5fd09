// The example element-drawer package through the whole effect manager: its
// start script draws one line across the middle rows, the rest of the frame
// passes unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/base/RenderManager.h"
#include "effect/base/tests/EffectManagerTestSupport.h"

namespace {

class GlElementDrawerEffectTest : public em_test::GlEffectManagerFixture {};

TEST_F(GlElementDrawerEffectTest, TheStartScriptDrawsItsLineOverTheFrame) {
    const std::string package =
        std::string(CALV_SOURCE_DIR) + "/effect/Features/ElementDrawer/resources/element_drawer";
    ASSERT_EQ(manager->renderManager()->setEffect(package, 0, 1, false, "", nullptr), 1);
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(manager->processTexture(src.texture, nullptr, dst.texture, nullptr, 0.04 * i), 0);
    const std::vector<unsigned char> out = output();
    // 16 x 8 frame: the line covers columns 2..13 and, with its half width of
    // 0.1 frame widths (0.2 frame heights), rows 2..5.
    for (unsigned y = 0; y < H; ++y)
        for (unsigned x = 0; x < W; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const size_t i = (y * W + x) * 4;
            const bool inLine = x >= 2 && x <= 13 && y >= 2 && y <= 5;
            if (inLine) {
                EXPECT_EQ(out[i], 255);
                EXPECT_NEAR(out[i + 1], 64, 1);
                EXPECT_EQ(out[i + 2], 0);
            } else {
                for (int c = 0; c < 4; ++c) EXPECT_NEAR(out[i + c], input[i + c], 1);
            }
        }
    manager->renderManager()->setEffect("", 0, 1, false, "", nullptr);
}

}  // namespace
