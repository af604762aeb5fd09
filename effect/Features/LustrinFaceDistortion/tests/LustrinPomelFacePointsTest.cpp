// The engine's pomel face point generator: the rest mesh of 300 vertices and
// the rows where it differs from tolvane (brow correction always, its own
// eye type 4, the nose move, the doubled mouth zoom, the chin sweeps).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "effect/Features/FaceDistortionV3/tests/FaceMeshTestFaces.h"
#include "effect/Features/LustrinFaceDistortion/tests/FacePointMeshChecks.h"
#include "effect/Features/LustrinFaceDistortion/LustrinTolvaneFacePoints.h"

namespace {

using namespace face_point_checks;
using namespace LustrinEngine::namespace_pomel;
using face_mesh_test::astronautFace;
using face_mesh_test::syntheticFace;
using G = LustrinEngine::namespace_pomel::facepoints;

struct Call {
    Lmfiveorgan organs;
    LEYEType eye = LEYE_ONE;
    Call() { organs.setAllToValue(0.f); }
};

std::vector<BasicMeshVertex_> mesh(const std::vector<Point2f_>& face, const Call& r) {
    G g;
    g.setOrganParameter(r.organs, r.eye);
    std::vector<BasicMeshVertex_> out(G::kVertexCount + 10, BasicMeshVertex_{-7.f, -7.f, -7.f, -7.f, -7.f});
    EXPECT_EQ(g.computeMeshVertex_SDK(face.data(), nullptr, 0, 0.f, out.data(), 720.f, 1280.f), 0);
    for (int i = G::kVertexCount; i < static_cast<int>(out.size()); ++i) EXPECT_EQ(out[i].x, -7.f) << i;
    out.resize(G::kVertexCount);
    return out;
}





TEST(LustrinPomelFacePoints, RestMeshOfThreeHundredVerticesForEveryEyeType) {
    for (const auto& face : {syntheticFace(), astronautFace()}) {
        for (int eye = 0; eye <= 4; ++eye) {
            Call r;
            r.eye = static_cast<LEYEType>(eye);
            const auto m = mesh(face, r);
            EXPECT_TRUE(deformed(m, 1e-4f).empty()) << eye;
            for (const auto& v : m) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.u));
        }
    }
}

TEST(LustrinPomelFacePoints, BrowsAreCorrectedOnEveryFace) {
    const auto face = syntheticFace();
    const float a = distance(face[46], face[43]), b = distance(face[46], face[16]);
    ASSERT_FALSE(5.f * a < b);  // no bridge lift on this face
    const auto m = mesh(face, Call());
    expectNear(tex(m[G::kEyeFirst + 68]), face[33] + (a / b) * frameN(face, direc_pomel), 1e-3f, "P33");
}

TEST(LustrinPomelFacePoints, EyeTypesMoveTheEyesAndTypeFiveIsItsOwn) {
    const auto face = syntheticFace();
    const std::set<int> bridge = {0, 1, 11, 12, 13, 14, 19, 20};
    std::vector<std::vector<BasicMeshVertex_>> meshes;
    for (int eye = 0; eye <= 4; ++eye) {
        Call r;
        r.eye = static_cast<LEYEType>(eye);
        r.organs.zoomeye = 0.3f;
        meshes.push_back(mesh(face, r));
        EXPECT_FALSE(deformed(meshes.back()).empty()) << eye;
        for (int i : deformed(meshes.back())) {
            const bool eyes = i >= G::kEyeFirst && i < G::kNoseFirst;
            const bool nose = eye >= 2 && bridge.count(i - G::kNoseFirst);
            EXPECT_TRUE(eyes || nose) << "type " << eye << " vertex " << i;
        }
    }
    for (size_t a = 0; a < meshes.size(); ++a)
        for (size_t b = a + 1; b < meshes.size(); ++b) {
            float apart = 0.f;
            for (int i = G::kEyeFirst; i < G::kNoseFirst; ++i) apart += distance(pos(meshes[a][i]), pos(meshes[b][i]));
            EXPECT_GT(apart, 1e-2f) << a << " " << b;
        }
}

TEST(LustrinPomelFacePoints, NoseMoveAndDoubledMouthZoom) {
    const auto face = syntheticFace();
    Call nose;
    nose.organs.movnose = 0.5f;
    const auto n = mesh(face, nose);
    const Point2f_ bridge = tex(n[G::kNoseFirst + 21]) - tex(n[G::kNoseFirst + 22]);
    for (int k = 0; k < 28; ++k) expectNear(shift(n[G::kNoseFirst + k]), 1.28f * 0.5f * bridge, 1e-3f, "nose");

    Call mouth;
    mouth.organs.zoommouth = 0.25f;
    const auto m = mesh(face, mouth);
    const Point2f_ centre = (face[84] + face[90]) / 2.f;
    const Point2f_ want = 0.3f * 0.5f * ((face[98] + face[102]) / 2.f - centre);
    expectNear(shift(m[G::kMouthFirst]), want, 1e-3f, "mouth centre");
}

TEST(LustrinPomelFacePoints, ShrinkChinMovesTheChinAndTheRingsTakeTheSmoothedContour) {
    const auto face = syntheticFace();
    Call r;
    r.organs.shrinkchin = 0.5f;
    const auto m = mesh(face, r);
    const auto moved = deformed(m);
    for (int i = 9; i <= 23; ++i) EXPECT_TRUE(moved.count(i)) << i;
    for (int i : {0, 5, 27, 32}) EXPECT_FALSE(moved.count(i)) << i;
    for (int i : moved) EXPECT_LT(i, 80) << i;
    // The contour vertex keeps the swept chin; its ring point comes from the
    // smoothed one (the averaging moves 14 towards its neighbours' mean).
    const Point2f_ a = 0.0130526f * frameH(face) + 0.0203793f * frameN(face, direc_pomel);
    expectNear(shift(m[14]), -2.5f * a - 2.5f * (0.0203793f * frameN(face, direc_pomel)), 1e-3f, "chin 14");
}

}  // namespace
