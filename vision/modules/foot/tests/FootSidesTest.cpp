#include <gtest/gtest.h>

#include <vector>

#include "vision/modules/foot/src/FootSides.h"

namespace vorpa {
namespace {

using module::foot::Foot;

// A foot pointing up with its heel (4) at (x, y + 50) and toes (40) at
// (x, y - 50), leaning by `lean` pixels at the toes.
Foot At(float x, float y, float leftProb, float lean = 0) {
    Foot f;
    f.joints.assign(66, {x, y, 1});
    f.joints[4] = {x, y + 50, 1};
    f.joints[40] = {x + lean, y - 50, 1};
    f.left_prob = leftProb;
    f.is_left = leftProb > 0.5f;
    return f;
}

TEST(FootSidesTest, TwoFeetOfOneSideAreSplit) {
    const cv::Size image(720, 1280);
    const struct {
        Foot a, b;
        float leftA, leftB;
    } cases[] = {
        // Far apart (toes 300 px > 0.2 x 720): the geometry decides; toes
        // leaning towards each other put the first (left in the image) foot
        // on the other side from the second.
        {At(200, 600, 0.8f, 30), At(500, 600, 0.7f, -30), 0.01f, 0.99f},
        {At(500, 600, 0.8f, -30), At(200, 600, 0.7f, 30), 0.99f, 0.01f},
        // Close together: the weaker left becomes right, the stronger right left.
        {At(300, 600, 0.8f), At(350, 600, 0.7f), 0.8f, 0.0f},
        {At(300, 600, 0.2f), At(350, 600, 0.3f), 0.2f, 1.0f},
        // A tie flips the first foot.
        {At(300, 600, 0.6f), At(350, 600, 0.6f), 0.0f, 0.6f},
    };
    for (const auto& c : cases) {
        std::vector<Foot> feet{c.a, c.b};
        module::foot::splitSameSideFeet(feet, image);
        EXPECT_FLOAT_EQ(feet[0].left_prob, c.leftA);
        EXPECT_FLOAT_EQ(feet[1].left_prob, c.leftB);
        for (const Foot& f : feet) {
            EXPECT_EQ(f.is_left, f.left_prob > 0.5f);
            EXPECT_FLOAT_EQ(f.side_threshold, f.is_left ? -0.01f : 1.01f);
        }
    }
    // Opposite sides are left alone.
    std::vector<Foot> feet{At(200, 600, 0.8f), At(500, 600, 0.2f)};
    module::foot::splitSameSideFeet(feet, image);
    EXPECT_FLOAT_EQ(feet[0].left_prob, 0.8f);
    EXPECT_FLOAT_EQ(feet[1].side_threshold, 0.5f);
}

TEST(FootSidesTest, HeldSideIsResetWhenThePartnerLeaves) {
    const struct {
        float threshold, leftProb, newThreshold, newLeft;
    } cases[] = {{1.01f, 0.01f, 0.7f, 0.3f}, {-0.01f, 0.99f, 0.3f, 0.7f}, {0.4f, 0.6f, 0.4f, 0.6f}};
    for (const auto& c : cases) {
        Foot f;
        f.side_threshold = c.threshold;
        f.left_prob = c.leftProb;
        module::foot::resetHeldSide(f);
        EXPECT_FLOAT_EQ(f.side_threshold, c.newThreshold);
        EXPECT_FLOAT_EQ(f.left_prob, c.newLeft);
    }
}

}  // namespace
}  // namespace vorpa
