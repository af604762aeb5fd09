#include "effect/Features/FaceMakeupV2/tests/AstronautFixture.h"

#include <gtest/gtest.h>

#include <string>

#include "effect/Features/FaceMakeupV2/algorithm/MakeupGeometry.h"

namespace MV = VQE::MakeupV2;
using VRC::Vec2;

namespace {

void expectSame(const std::vector<Vec2>& a, const std::vector<Vec2>& b, const std::string& what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    // Written with three decimals.
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].x, b[i].x, 1e-3f) << what << " " << i;
        EXPECT_NEAR(a[i].y, b[i].y, 1e-3f) << what << " " << i;
    }
}

TEST(MakeupAstronautFixture, LandmarksContoursAndIrises) {
    makeup_test::AstronautFixture f;
    ASSERT_TRUE(makeup_test::loadAstronaut(f));
    ASSERT_EQ(f.landmarks.size(), 106u);
    EXPECT_EQ(f.width, 512);
    EXPECT_EQ(f.height, 512);
    for (const Vec2& p : f.landmarks) {
        EXPECT_TRUE(p.x > 0 && p.x < 512 && p.y > 0 && p.y < 512);
    }
    EXPECT_LT(f.landmarks[74].x, f.landmarks[77].x);
    // The points the fit went through, within a few pixels.
    const struct {
        int i;
        float x, y;
    } seen[] = {{74, 204, 102}, {77, 246, 104}, {46, 224, 126}, {84, 204, 140}, {90, 245, 141}, {16, 225, 172}};
    for (const auto& s : seen) {
        EXPECT_NEAR(f.landmarks[static_cast<size_t>(s.i)].x, s.x, 4.0f) << s.i;
        EXPECT_NEAR(f.landmarks[static_cast<size_t>(s.i)].y, s.y, 4.0f) << s.i;
    }
    expectSame(f.eyes, MV::cvtEye106to240(f.landmarks), "eyes");
    expectSame(f.brows, MV::cvtBrow106to240(f.landmarks), "brows");
    expectSame(f.lips, MV::cvtMouth106to240(f.landmarks), "lips");
    const struct {
        const std::vector<Vec2>* iris;
        int centre, a, b;
    } irises[] = {{&f.leftIris, 74, 52, 55}, {&f.rightIris, 77, 58, 61}};
    for (const auto& c : irises) {
        ASSERT_EQ(c.iris->size(), 20u);
        EXPECT_NEAR((*c.iris)[0].x, f.landmarks[static_cast<size_t>(c.centre)].x, 1e-3f);
        const float r = 0.2f * MV::distance(f.landmarks[static_cast<size_t>(c.a)], f.landmarks[static_cast<size_t>(c.b)]);
        for (size_t k = 1; k < 20; ++k) EXPECT_NEAR(MV::distance((*c.iris)[k], (*c.iris)[0]), r, 2e-3f) << k;
        // Starts at the top of the circle.
        EXPECT_LT((*c.iris)[1].y, (*c.iris)[0].y);
    }
}

}  // namespace
