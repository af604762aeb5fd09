// The dense face points of the standard profile at rest (every organ value
// 0): the tables against hand values, drawn = sampled everywhere, and the
// mesh following the face under translation, scale and roll.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effect/Features/FaceDistortionV3/facepoints.h"
#include "effect/Features/FaceDistortionV3/tests/FaceMeshTestFaces.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "render_core/testing/LogCapture.h"

namespace {

using VQE::BasicMeshVertex;
using VQE::facepoints;
using VQE::Point2f_;
using face_mesh_test::astronautFace;
using face_mesh_test::syntheticFace;
using face_mesh_test::turnScaleShift;

std::vector<BasicMeshVertex> mesh(const std::vector<Point2f_>& p, int w, int h, float yaw = 0.f) {
    facepoints gen;
    gen.setOrganParameter(VQE::Lmfiveorgan_st(), 2);
    std::vector<BasicMeshVertex> v(facepoints::kVertexCount);
    gen.computeMeshVertex_SDK(p.data(), nullptr, 0, yaw, v.data(), w, h);
    return v;
}

TEST(FacePoints, AtRestEveryVertexIsDrawnWhereItIsSampled) {
    struct Case {
        const char* name;
        std::vector<Point2f_> points;
        int w, h;
    } cases[] = {{"synthetic", syntheticFace(), 720, 1280}, {"astronaut", astronautFace(), 512, 512}};
    for (const Case& c : cases) {
        ASSERT_EQ(c.points.size(), 106u) << c.name;
        for (float yaw : {0.f, 60.f}) {
            const auto v = mesh(c.points, c.w, c.h, yaw);
            for (int i = 0; i < facepoints::kVertexCount; ++i) {
                EXPECT_EQ(v[i].x, v[i].u) << c.name << " " << i;
                EXPECT_EQ(v[i].y, v[i].v) << c.name << " " << i;
                EXPECT_EQ(v[i].z, 0.f);
                EXPECT_TRUE(std::isfinite(v[i].x) && std::isfinite(v[i].y)) << c.name << " " << i;
            }
        }
    }
}

TEST(FacePoints, TablesFollowTheirLandmarks) {
    const auto p = syntheticFace();
    const auto v = mesh(p, 720, 1280);
    const auto near = [](const BasicMeshVertex& a, Point2f_ b) {
        return std::fabs(a.u - b.x) < 1e-3f && std::fabs(a.v - b.y) < 1e-3f;
    };
    // Eyes: centre, first ring point, a pushed ring point, the second eye's centre.
    EXPECT_TRUE(near(v[120], p[74]));
    EXPECT_TRUE(near(v[121], p[52]));
    EXPECT_TRUE(near(v[122], p[74] + 1.3f * (p[53] - p[74])));
    EXPECT_TRUE(near(v[153], p[77]));
    EXPECT_TRUE(near(v[186], p[55] + (p[78] - p[55]) / 3.f));
    // Nose: the nostrils are widened by 0.11 of the eye-centre vector.
    const Point2f_ w = 0.11f * (p[77] - p[74]);
    EXPECT_TRUE(near(v[188 + 2], p[81] + w));
    EXPECT_TRUE(near(v[188 + 10], p[80] - w));
    EXPECT_TRUE(near(v[188 + 23], p[46]));
    EXPECT_TRUE(near(v[188 + 0], p[44] + 0.8f * ((p[77] - p[74]) / 4.f)));
    // Mouth: the inner-lip centre and an outer point pushed by 1.1.
    const Point2f_ c = (p[98] + p[102]) * 0.5f;
    EXPECT_TRUE(near(v[216], c));
    EXPECT_TRUE(near(v[217], c + 1.1f * (p[84] - c)));
    EXPECT_TRUE(near(v[216 + 49], p[96]));
}

TEST(FacePoints, RingsAndFarPointsLieOnRaysFromTheNose) {
    const auto p = syntheticFace();
    const auto v = mesh(p, 720, 1280);
    const Point2f_ c{v[188 + 23].u, v[188 + 23].v};  // nose tip
    const float d = VQE::distance(p[74], p[77]);
    for (int i = 0; i < 40; ++i) {
        const Point2f_ a{v[i].x, v[i].y}, b{v[40 + i].x, v[40 + i].y}, o{v[80 + i].x, v[80 + i].y};
        EXPECT_NEAR(VQE::distance(a, b), 0.112058f * d, 1e-2f) << i;  // toward the centre
        EXPECT_NEAR(VQE::distance(a, o), 0.538626f * d, 1e-2f) << i;  // away from it
        EXPECT_LT(VQE::distance(b, c), VQE::distance(a, c)) << i;
    }
    for (int k = 277; k < 290; ++k) {
        // Two normalised units beyond the face: outside the frame.
        const bool outside = v[k].x < 0.f || v[k].x > 720.f || v[k].y < 0.f || v[k].y > 1280.f;
        EXPECT_TRUE(outside) << k;
    }
}

TEST(FacePoints, MeshTurnsScalesAndMovesWithTheFace) {
    const auto base = syntheticFace(100.f, 300.f, 500.f);
    // Turned by 30 degrees, scaled by 2 and shifted.
    const std::vector<Point2f_> moved = turnScaleShift(base);
    const auto v0 = mesh(base, 720, 1280);
    const auto v1 = mesh(moved, 720, 1280);
    for (int i = 0; i < 277; ++i) {
        const Point2f_ want = turnScaleShift({v0[i].x, v0[i].y});
        EXPECT_NEAR(v1[i].x, want.x, 2e-3f) << i;
        EXPECT_NEAR(v1[i].y, want.y, 2e-3f) << i;
    }
}

TEST(FacePoints, AnUnknownEyeTypeIsTakenAsTheDefault) {
    facepoints gen;
    calv_test::LogCapture log;
    gen.setOrganParameter(VQE::Lmfiveorgan_st(), 7);
    EXPECT_EQ(gen.eyeType(), 2);
    gen.setOrganParameter(VQE::Lmfiveorgan_st(), -1);
    EXPECT_EQ(gen.eyeType(), 2);
    gen.setOrganParameter(VQE::Lmfiveorgan_st(), 4);
    EXPECT_EQ(gen.eyeType(), 4);
}

TEST(FacePoints, DegenerateFacesGiveFinitePoints) {
    // Every landmark on one point: rays without a direction, a chin on the nose.
    std::vector<Point2f_> p(106, Point2f_{100.f, 100.f});
    const auto v = mesh(p, 720, 1280);
    for (int i = 0; i < facepoints::kVertexCount; ++i)
        EXPECT_TRUE(std::isfinite(v[i].x) && std::isfinite(v[i].y) && std::isfinite(v[i].u)) << i;
}

}  // namespace
