// The engine's tolvane_new face point generator: the rest mesh of 300
// vertices, and the rows where it differs from tolvane (direction, brow
// correction, kept brow ends, vface, the 78-point eyes with temple and
// moveye, the table-driven chin).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "effect/Features/FaceDistortionV3/tests/FaceMeshTestFaces.h"
#include "effect/Features/LustrinFaceDistortion/tests/FacePointMeshChecks.h"
#include "effect/Features/LustrinFaceDistortion/LustrinFaceOffsetTables.h"
#include "effect/Features/LustrinFaceDistortion/LustrinTolvaneFacePoints.h"

namespace {

using namespace face_point_checks;
using namespace LustrinEngine::namespace_tolvane_new;
using face_mesh_test::astronautFace;
using face_mesh_test::syntheticFace;
using G = facepoints_new;

struct Call {
    LmfiveorganNew organs;
    LEYEType eye = LustrinEngine::namespace_tolvane::LEYE_ONE;
    std::vector<RepresentInfo_> infos;
    Call() { organs.setAllToValue(0.f); }
};

std::vector<BasicMeshVertex_> mesh(const std::vector<Point2f_>& face, const Call& r) {
    G g;
    g.setOrganParameter(r.organs, r.eye, LustrinEngine::namespace_tolvane::LCHEEKBONE_TWO,
                        LustrinEngine::namespace_tolvane::LJAWBONE_TWO);
    std::vector<BasicMeshVertex_> out(G::kVertexCount + 10, BasicMeshVertex_{-7.f, -7.f, -7.f, -7.f, -7.f});
    EXPECT_EQ(g.computeMeshVertex_SDK(face.data(), r.infos, static_cast<int>(r.infos.size()) + 5, 0.f, out.data(),
                                      720.f, 1280.f),
              0);
    for (int i = G::kVertexCount; i < static_cast<int>(out.size()); ++i) EXPECT_EQ(out[i].x, -7.f) << i;
    out.resize(G::kVertexCount);
    return out;
}





std::set<int> withRings(std::set<int> contour) {
    std::set<int> out = contour;
    for (int i : contour) out.insert(40 + i);
    return out;
}

TEST(LustrinTolvaneNewFacePoints, RestMeshOfThreeHundredVertices) {
    for (const auto& face : {syntheticFace(), astronautFace()}) {
        for (int eye = 0; eye <= 4; ++eye) {
            Call r;
            r.eye = static_cast<LEYEType>(eye);
            const auto m = mesh(face, r);
            EXPECT_TRUE(deformed(m, 0.f).empty()) << eye;
        }
    }
}

TEST(LustrinTolvaneNewFacePoints, MoveChinIsATableBelowZeroAndNothingNearIt) {
    const auto face = syntheticFace();
    for (float c : {0.0005f, -0.0005f}) {
        Call r;
        r.organs.movchin = c;
        EXPECT_TRUE(deformed(mesh(face, r), 0.f).empty()) << c;
    }
    Call down;
    down.organs.movchin = -0.5f;
    const auto m = mesh(face, down);
    std::set<int> contour;
    for (int i = 8; i <= 24; ++i) contour.insert(i);
    EXPECT_EQ(deformed(m), withRings(contour));
    const Point2f_ n = frameN(face, tolvane_direc);
    expectNear(shift(m[16]), 5.f * -0.5f * (0.000127977f * frameH(face) - 0.221994f * n), 1e-3f, "chin");
    // Above zero the weighted loop of tolvane, reversed.
    Call up;
    up.organs.movchin = 0.5f;
    const auto u = mesh(face, up);
    EXPECT_LT(shift(u[16]).x * shift(m[16]).x + shift(u[16]).y * shift(m[16]).y, 0.f);
}

TEST(LustrinTolvaneNewFacePoints, PointyChinReadsChinOneOrChinTwo) {
    const auto face = syntheticFace();
    Call sharp;
    sharp.organs.pointychin = 0.5f;
    const auto a = mesh(face, sharp);
    EXPECT_EQ(deformed(a), withRings({12, 13, 14, 15, 17, 18, 19, 20}));
    expectNear(shift(a[14]), -2.5f * (0.0477335f * frameH(face) + 0.0624512f * frameN(face, tolvane_direc)), 1e-3f, "14");
    Call round;
    round.organs.pointychin = -0.5f;
    const auto b = mesh(face, round);
    EXPECT_EQ(deformed(b), withRings({14, 15, 16, 17, 18}));
    expectNear(shift(b[16]), -2.5f * (0.00038309f * frameH(face) - 0.0187182f * frameN(face, tolvane_direc)), 1e-3f, "16");
}

TEST(LustrinTolvaneNewFacePoints, VFaceMovesItsTableRows) {
    const auto face = syntheticFace();
    Call r;
    r.organs.vface = 1.f;
    std::set<int> contour;
    for (int i = 7; i <= 25; ++i)
        if (i != 16) contour.insert(i);
    EXPECT_EQ(deformed(mesh(face, r)), withRings(contour));
}

TEST(LustrinTolvaneNewFacePoints, BrowEndsAreKeptAndANarrowingFaceMovesTheInnerBrows) {
    const auto face = syntheticFace();
    Call r;
    r.organs.zoomface = -0.2f;
    r.infos = {{64, 1.f, 1.f}, {71, 1.f, 1.f}};
    const auto m = mesh(face, r);
    EXPECT_EQ(shift(m[G::kEyeFirst + 69]).x, 0.f);  // P64
    EXPECT_EQ(shift(m[G::kEyeFirst + 72]).x, 0.f);  // P69 untouched
    expectNear(shift(m[G::kEyeFirst + 68]), 0.1f * frameH(face), 1e-3f, "P33");
    expectNear(shift(m[G::kEyeFirst + 75]), -0.1f * frameH(face), 1e-3f, "P42");
}

TEST(LustrinTolvaneNewFacePoints, BrowCorrectionOnlyUnderTheRatioRule) {
    // A face of usual proportions: the brows stay where the detector put them.
    const auto usual = syntheticFace();
    const float bridge = distance(usual[46], usual[43]), lower = distance(usual[46], usual[16]);
    ASSERT_FALSE(5.f * bridge < lower || lower < 1.5f * bridge);
    expectNear(tex(mesh(usual, Call())[G::kEyeFirst + 68]), usual[33], 1e-4f, "usual P33");

    auto face = syntheticFace();
    // The chin pulled up close to the nose tip.
    face[16] = face[46] + 0.3f * (face[16] - face[46]);
    const float a = distance(face[46], face[43]), b = distance(face[46], face[16]);
    ASSERT_LT(b, 1.5f * a);
    const auto m = mesh(face, Call());
    expectNear(tex(m[G::kEyeFirst + 68]), face[33] + (a / b) * frameN(face, tolvane_direc), 1e-3f, "P33");
    expectNear(tex(m[G::kEyeFirst + 72]), face[69] + (a / b) * frameN(face, tolvane_direc), 1e-3f, "P69");
}

TEST(LustrinTolvaneNewFacePoints, TempleAndMoveEyeOnTheWideEyeMesh) {
    const auto face = syntheticFace();
    Call temple;
    temple.eye = LustrinEngine::namespace_tolvane::LEYE_THREE;
    temple.organs.temple = -0.4f;
    const auto m = mesh(face, temple);
    EXPECT_EQ(deformed(m), (std::set<int>{G::kEyeFirst + 76, G::kEyeFirst + 77}));
    expectNear(shift(m[G::kEyeFirst + 76]), 0.1f * (face[64] - face[33]), 1e-3f, "76");
    // Type 1 has no temple move.
    temple.eye = LustrinEngine::namespace_tolvane::LEYE_ONE;
    EXPECT_TRUE(deformed(mesh(face, temple), 0.f).empty());

    Call move;
    move.organs.moveye = 0.5f;
    const auto e = mesh(face, move);
    std::set<int> eyes;
    for (int k = 0; k < 68; ++k) eyes.insert(G::kEyeFirst + k);
    EXPECT_EQ(deformed(e), eyes);
    expectNear(shift(e[G::kEyeFirst]), -0.2f * frameN(face, tolvane_direc), 1e-3f, "eye centre");
}

}  // namespace
