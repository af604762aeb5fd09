#include "effect/Features/FaceMakeupV2/algorithm/MakeupAlgorithm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/Features/FaceMakeupV2/algorithm/MakeupFaceTables.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"

using VQE::MakeupAlgorithm;
using VRC::Vec2;

namespace {

// Landmark i at (i, 2i + 1): every point distinct and easy to recognise.
AIFaceInfoBase numberedFace() {
    AIFaceInfoBase f;
    for (int i = 0; i < 106; ++i) f.points_array[i] = AIPoint{static_cast<float>(i), static_cast<float>(2 * i + 1)};
    return f;
}

AIFaceInfoExtra contours(bool brows, bool eyes, bool lips) {
    AIFaceInfoExtra e;
    e.eyebrow_count = brows ? 2 : 0;
    e.eye_count = eyes ? 2 : 0;
    e.lips_count = lips ? 1 : 0;
    for (int i = 0; i < 13; ++i) {
        e.eyebrow_left[i] = AIPoint{1000.f + i, 0};
        e.eyebrow_right[i] = AIPoint{1100.f + i, 0};
    }
    for (int i = 0; i < 22; ++i) {
        e.eye_left[i] = AIPoint{2000.f + i, 0};
        e.eye_right[i] = AIPoint{2100.f + i, 0};
    }
    return e;
}

std::vector<Vec2> landmarksOf(const AIFaceInfoBase& f) {
    std::vector<Vec2> points;
    for (const AIPoint& p : f.points_array) points.emplace_back(p.x, p.y);
    return points;
}

bool isZero(const Vec2& p) { return p.x == 0.f && p.y == 0.f; }

TEST(MakeupAlgorithm, WithoutContoursOnlyLandmarksAndTheEightPointsAroundTheFace) {
    const AIFaceInfoBase f = numberedFace();
    std::vector<Vec2> out;
    MakeupAlgorithm::buildFacePoint248(&f, nullptr, out);
    ASSERT_EQ(out.size(), 248u);
    for (int i = 0; i < 106; ++i) EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)].x, static_cast<float>(i));
    // Around landmark 46: twice the way to 34, ..., three times the way to 43.
    const AIPoint c = f.points_array[46];
    const int k[8] = {34, 6, 12, 16, 20, 26, 41, 43};
    for (int i = 0; i < 8; ++i) {
        const float s = i < 7 ? 2.f : 3.f;
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(106 + i)].x, c.x + s * (f.points_array[k[i]].x - c.x)) << i;
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(106 + i)].y, c.y + s * (f.points_array[k[i]].y - c.y)) << i;
    }
    for (size_t i = 114; i < 248; ++i) EXPECT_TRUE(isZero(out[i])) << i;
}

TEST(MakeupAlgorithm, ContourBlocksArePackedInOrder) {
    const AIFaceInfoBase f = numberedFace();
    const std::vector<Vec2> lips = MakeupAlgorithm::cvtMouth106to240(landmarksOf(f).data());
    ASSERT_EQ(lips.size(), 64u);
    struct Case {
        bool brows, eyes, lipsCount;
        size_t eyeStart, lipStart;
    } cases[] = {{true, true, true, 140, 184}, {false, true, true, 114, 158}, {true, false, false, 0, 140}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.brows << c.eyes << c.lipsCount);
        const AIFaceInfoExtra e = contours(c.brows, c.eyes, c.lipsCount);
        std::vector<Vec2> out;
        MakeupAlgorithm::buildFacePoint248(&f, &e, out);
        if (c.brows) {
            EXPECT_FLOAT_EQ(out[114].x, 1000.f);
            EXPECT_FLOAT_EQ(out[127].x, 1100.f);
        }
        if (c.eyes) {
            // Each eye reordered: contour point 21 first, then down to 11, then 0 to 10.
            EXPECT_FLOAT_EQ(out[c.eyeStart].x, 2021.f);
            EXPECT_FLOAT_EQ(out[c.eyeStart + 10].x, 2011.f);
            EXPECT_FLOAT_EQ(out[c.eyeStart + 11].x, 2000.f);
            EXPECT_FLOAT_EQ(out[c.eyeStart + 22].x, 2121.f);
        }
        // The lips are in the mesh's alternative order with and without the
        // detector's lips: the mouth corner (point 60 of the converted lips)
        // first, so the mouth triangles always join the same points.
        for (size_t i = 0; i < 64; ++i) {
            const Vec2& want = lips[static_cast<size_t>(LustrinEngine::EffectMakeupV2::Pomelcv2stLipsMap[i])];
            EXPECT_FLOAT_EQ(out[c.lipStart + i].x, want.x) << i;
            EXPECT_FLOAT_EQ(out[c.lipStart + i].y, want.y) << i;
        }
        EXPECT_EQ(out[c.lipStart], lips[60]);
    }
}

TEST(MakeupAlgorithm, LipsFromLandmarks) {
    AIFaceInfoBase f = numberedFace();
    // The outer upper lip on a straight line: the curve stays on it, in order.
    for (int i = 84; i <= 90; ++i) f.points_array[i] = AIPoint{10.f * (i - 84), 5.f};
    const std::vector<Vec2> lips = MakeupAlgorithm::cvtMouth106to240(landmarksOf(f).data());
    ASSERT_EQ(lips.size(), 64u);
    for (int i = 0; i < 15; ++i) {
        EXPECT_NEAR(lips[static_cast<size_t>(i)].y, 5.f, 1e-4) << i;
        EXPECT_GT(lips[static_cast<size_t>(i)].x, i == 0 ? 0.f : lips[static_cast<size_t>(i - 1)].x) << i;
    }
    EXPECT_LT(lips[14].x, 60.f);
    const int corners[4] = {84, 90, 96, 100};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(lips[static_cast<size_t>(60 + i)].x, f.points_array[corners[i]].x);
        EXPECT_FLOAT_EQ(lips[static_cast<size_t>(60 + i)].y, f.points_array[corners[i]].y);
    }
}

TEST(MakeupAlgorithm, MeshTablesAndMouthState) {
    namespace EM = LustrinEngine::EffectMakeupV2;
    std::vector<Vec2> points(248);
    std::vector<uint16_t> index;
    std::vector<float> out(496);
    ASSERT_TRUE(MakeupAlgorithm::getFace248UV(out));
    EXPECT_EQ(out, EM::PomelMeshUV);
    std::vector<float> shortOut(10, -1.f);
    EXPECT_FALSE(MakeupAlgorithm::getFace248UV(shortOut));
    EXPECT_EQ(shortOut, std::vector<float>(10, -1.f));
    // A (209) and B (225) apart by more than 2/3 of B to D (240): open.
    points[209] = Vec2(0, 0);
    points[225] = Vec2(0, 10);
    points[240] = Vec2(0, 12);
    points[192] = Vec2(100, 0);
    ASSERT_TRUE(MakeupAlgorithm::getFaceIndex(points, index));
    EXPECT_EQ(index, EM::Pomel_MouthOpenIndices);
    points[240] = Vec2(0, 40);  // now 10 < 2/3 * 30 and 10 < 3/4 * 100: closed
    ASSERT_TRUE(MakeupAlgorithm::getFaceIndex(points, index));
    EXPECT_EQ(index, EM::Pomel_MouthCloseIndices);
    points[192] = Vec2(0, -12);  // 10 > 3/4 * 12: open again
    ASSERT_TRUE(MakeupAlgorithm::getFaceIndex(points, index));
    EXPECT_EQ(index, EM::Pomel_MouthOpenIndices);
    EXPECT_FALSE(MakeupAlgorithm::getFaceIndex(std::vector<Vec2>(100), index));
    EXPECT_TRUE(index.empty());
}

}  // namespace
