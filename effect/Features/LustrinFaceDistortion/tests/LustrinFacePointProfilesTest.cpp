// What every engine face point generator must do, as a table over the four
// profiles: the vertex count, the outer ring and border never deforming, the
// mesh following a moved, scaled and turned face, an unknown eye type taken
// as the first, and finite vertices on degenerate faces.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "effect/Features/FaceDistortionV3/tests/FaceMeshTestFaces.h"
#include "effect/Features/LustrinFaceDistortion/LustrinTolvaneFacePoints.h"

namespace {

namespace LE = LustrinEngine;
using VQE::BasicMeshVertex;
using VQE::Point2f_;
using VQE::RepresentInfo;

struct Input {
    std::vector<Point2f_> face;
    float organs = 0.f;  // every organ value
    int eye = 0;
    std::vector<RepresentInfo> infos;
    float width = 720.f, height = 1280.f;
};

using Generate = std::function<std::vector<BasicMeshVertex>(const Input&)>;

template <class Organs>
Organs organsOf(float v) {
    Organs o;
    o.setAllToValue(v);
    return o;
}

struct Profile {
    const char* name;
    int vertices;
    Generate run;
};

const std::vector<Profile>& profiles() {
    static const std::vector<Profile> all = {
        {"tolvane", 290,
         [](const Input& in) {
             LE::namespace_tolvane::facepoints g;
             g.setOrganParameter(organsOf<LE::namespace_tolvane::Lmfiveorgan>(in.organs),
                                 static_cast<LE::namespace_tolvane::LEYEType>(in.eye),
                                 LE::namespace_tolvane::LCHEEKBONE_TWO, LE::namespace_tolvane::LJAWBONE_TWO);
             std::vector<BasicMeshVertex> out(290);
             g.computeMeshVertex_SDK(in.face.data(), in.infos.data(), static_cast<int>(in.infos.size()), 0.f,
                                     out.data(), in.width, in.height);
             return out;
         }},
        {"sevik", 290,
         [](const Input& in) {
             LE::namespace_sevik::facepoints g;
             g.setOrganParameter(organsOf<LE::namespace_sevik::Lmfiveorgan>(in.organs),
                                 static_cast<LE::namespace_sevik::LEYEType>(in.eye));
             std::vector<BasicMeshVertex> out(290);
             g.computeMeshVertex_SDK(in.face.data(), in.infos.data(), static_cast<int>(in.infos.size()), 0.f,
                                     out.data(), in.width, in.height);
             return out;
         }},
        {"tolvane_new", 300,
         [](const Input& in) {
             LE::namespace_tolvane_new::facepoints_new g;
             g.setOrganParameter(organsOf<LE::namespace_tolvane_new::LmfiveorganNew>(in.organs),
                                 static_cast<LE::namespace_tolvane_new::LEYEType>(in.eye),
                                 LE::namespace_tolvane::LCHEEKBONE_TWO, LE::namespace_tolvane::LJAWBONE_TWO);
             std::vector<BasicMeshVertex> out(300);
             g.computeMeshVertex_SDK(in.face.data(), in.infos, static_cast<int>(in.infos.size()), 0.f, out.data(),
                                     in.width, in.height);
             return out;
         }},
        {"pomel", 300,
         [](const Input& in) {
             LE::namespace_pomel::facepoints g;
             g.setOrganParameter(organsOf<LE::namespace_pomel::Lmfiveorgan>(in.organs),
                                 static_cast<LE::namespace_pomel::LEYEType>(in.eye));
             std::vector<BasicMeshVertex> out(300);
             g.computeMeshVertex_SDK(in.face.data(), in.infos.data(), static_cast<int>(in.infos.size()), 0.f,
                                     out.data(), in.width, in.height);
             return out;
         }},
    };
    return all;
}

Point2f_ pos(const BasicMeshVertex& v) { return {v.x, v.y}; }
Point2f_ tex(const BasicMeshVertex& v) { return {v.u, v.v}; }

TEST(LustrinFacePointProfiles, OuterRingAndBorderNeverDeform) {
    for (const Profile& p : profiles()) {
        Input in;
        in.face = face_mesh_test::syntheticFace();
        in.organs = 0.5f;
        in.infos = {{10, 0.1f, 0.2f}, {50, -0.1f, 0.f}};
        for (int eye = 0; eye <= 4; ++eye) {
            in.eye = eye;
            const auto m = p.run(in);
            ASSERT_EQ(static_cast<int>(m.size()), p.vertices);
            for (int i = 80; i < 120; ++i) EXPECT_EQ(pos(m[i]).x, tex(m[i]).x) << p.name << " " << i;
            for (int i = p.vertices - 13; i < p.vertices; ++i) {
                EXPECT_EQ(pos(m[i]).x, tex(m[i]).x) << p.name << " " << i;
                EXPECT_EQ(pos(m[i]).y, tex(m[i]).y) << p.name << " " << i;
            }
            // Something did deform.
            float moved = 0.f;
            for (const auto& v : m) moved += distance(pos(v), tex(v));
            EXPECT_GT(moved, 1.f) << p.name;
        }
    }
}

TEST(LustrinFacePointProfiles, MeshFollowsAMovedScaledAndTurnedFace) {
    for (const Profile& p : profiles()) {
        Input in;
        in.face = face_mesh_test::syntheticFace(100.f, 120.f, 150.f);
        in.organs = 0.5f;
        in.width = in.height = 4000.f;
        Input moved = in;
        moved.face = face_mesh_test::turnScaleShift(in.face);
        const auto a = p.run(in), b = p.run(moved);
        for (int i = 0; i < p.vertices - 13; ++i) {
            const Point2f_ wantPos = face_mesh_test::turnScaleShift(pos(a[i]));
            const Point2f_ wantTex = face_mesh_test::turnScaleShift(tex(a[i]));
            EXPECT_NEAR(pos(b[i]).x, wantPos.x, 1e-3f) << p.name << " " << i;
            EXPECT_NEAR(pos(b[i]).y, wantPos.y, 1e-3f) << p.name << " " << i;
            EXPECT_NEAR(tex(b[i]).x, wantTex.x, 1e-3f) << p.name << " " << i;
            EXPECT_NEAR(tex(b[i]).y, wantTex.y, 1e-3f) << p.name << " " << i;
        }
    }
}

TEST(LustrinFacePointProfiles, UnknownEyeTypeIsTheFirst) {
    for (const Profile& p : profiles()) {
        Input in;
        in.face = face_mesh_test::syntheticFace();
        in.organs = 0.4f;
        const auto zero = p.run(in);
        in.eye = 9;
        const auto nine = p.run(in);
        for (int i = 0; i < p.vertices; ++i) {
            EXPECT_EQ(zero[i].x, nine[i].x) << p.name << " " << i;
            EXPECT_EQ(zero[i].u, nine[i].u) << p.name << " " << i;
        }
    }
}

TEST(LustrinFacePointProfiles, DegenerateFacesGiveFiniteVertices) {
    auto sameEyes = face_mesh_test::syntheticFace();
    sameEyes[77] = sameEyes[74];
    auto contourOnTip = face_mesh_test::syntheticFace();
    contourOnTip[8] = contourOnTip[46];
    contourOnTip[16] = contourOnTip[46];
    auto eyeOnCentre = face_mesh_test::syntheticFace();
    eyeOnCentre[52] = eyeOnCentre[74];
    for (const Profile& p : profiles()) {
        for (const auto& face : {sameEyes, contourOnTip, eyeOnCentre}) {
            for (int eye = 0; eye <= 4; ++eye) {
                Input in;
                in.face = face;
                in.organs = 0.3f;
                in.eye = eye;
                in.infos = {{300, 1.f, 1.f}, {-5, 1.f, 1.f}, {46, 0.2f, 0.1f}};
                for (const auto& v : p.run(in))
                    ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.u) && std::isfinite(v.v))
                        << p.name << " eye type " << eye;
            }
        }
    }
}

}  // namespace
