// The mesh probe: weights and sampled positions worked out by hand on two
// triangles, the later triangle winning where they overlap, edges reported,
// and the bilinear sample between texel centres.
#include <gtest/gtest.h>

#include <vector>

#include "effect/Features/FaceDistortionV3/tests/MeshProbe.h"

namespace {

using mesh_probe::Vertex;

TEST(MeshProbe, WeightsAndSampledPositionOfAPixel) {
    // A right triangle drawn at (0,0) (10,0) (0,10), sampling a copy moved by (100, 50) and scaled by 2.
    const std::vector<Vertex> v = {{0, 0, 100, 50}, {10, 0, 120, 50}, {0, 10, 100, 70}, {10, 10, 300, 300}};
    const std::vector<uint16_t> idx = {9, 9, 9, 0, 1, 2};
    const auto p = mesh_probe::probe(v, idx, 3, 2.5, 4.5);
    ASSERT_EQ(p.triangle, 3);
    EXPECT_NEAR(p.weights[0], 0.3, 1e-9);
    EXPECT_NEAR(p.weights[1], 0.25, 1e-9);
    EXPECT_NEAR(p.weights[2], 0.45, 1e-9);
    EXPECT_NEAR(p.u, 105.0, 1e-9);
    EXPECT_NEAR(p.v, 59.0, 1e-9);
    EXPECT_FALSE(p.onEdge);
    EXPECT_EQ(mesh_probe::probe(v, idx, 3, 8.5, 8.5).triangle, -1);
    EXPECT_TRUE(mesh_probe::probe(v, idx, 3, 5.0, 0.0).onEdge);
}

TEST(MeshProbe, TheLaterTriangleWins) {
    const std::vector<Vertex> v = {{0, 0, 0, 0}, {10, 0, 0, 0}, {0, 10, 0, 0}, {0, 0, 1, 1}, {10, 0, 1, 1}, {0, 10, 1, 1}};
    const std::vector<uint16_t> idx = {0, 1, 2, 3, 4, 5};
    const auto p = mesh_probe::probe(v, idx, 0, 2.5, 2.5);
    EXPECT_EQ(p.triangle, 3);
    EXPECT_NEAR(p.u, 1.0, 1e-9);
}

TEST(MeshProbe, BilinearSampleBetweenTexelCentres) {
    // 2 x 1 image: red 0 and 255.
    const std::vector<unsigned char> img = {0, 0, 0, 255, 255, 0, 0, 255};
    EXPECT_NEAR(mesh_probe::bilinear(img, 2, 1, 0.25, 0.5, 0), 0.0, 1e-12);  // first texel centre
    EXPECT_NEAR(mesh_probe::bilinear(img, 2, 1, 0.5, 0.5, 0), 0.5, 1e-12);
    EXPECT_NEAR(mesh_probe::bilinear(img, 2, 1, 1.0, 0.5, 0), 1.0, 1e-12);   // clamped
    EXPECT_NEAR(mesh_probe::samplePixel(img, 2, 1, 1.0, 0.5, 0), 0.5, 1e-12);
}

}  // namespace
