// The V6 action filter on a real context: the photo with its face fixture
// and a synthetic frame with several faces.  The reference runs the action
// shader's arithmetic on the CPU at the mesh vertices, then probes every
// pixel of the mesh triangles and samples the input where the mesh says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/Features/FaceDistortionV3/tests/FaceWarpTestSupport.h"
#include "effect/Features/FaceDistortionV3/tests/UniformLimitsSupport.h"
#include "effect/Features/FaceDistortionV6/FaceDeformationIndices.h"
#include "effect/Features/FaceDistortionV6/FaceDistortionV6Feature.h"
#include "effect/Features/FaceDistortionV6/FaceDistortionV6Filter.h"
#include "effect/Features/FaceDistortionV6/parser/FaceDistortionV6Parser.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"

namespace {

using VQE::FaceDistortionV6Filter;
using VQE::FixedFace;
using VQE::FixedFaceSource;
using VQE::namespace_pomelold::LmAction_st;
using VQE::namespace_pomelold::VPoint2f_;
using VRC::Vec2;
using face_warp_test::astronaut;
using face_warp_test::checker;
using face_warp_test::faceInfo;
using face_warp_test::kTolerance;
using face_warp_test::scaledFace;
using face_warp_test::Warp;

// The action shader's arithmetic, in the same order.
VPoint2f_ applyActions(VPoint2f_ p, const std::vector<LmAction_st>& actions) {
    for (const LmAction_st& a : actions) {
        const float r = a.radius;
        if (r <= 0.f) continue;
        if (a.type == 0) {
            p = p - (a.end - a.start) * (VQE::clamp_(1.f - VQE::distance(p, a.start) / r, 0.f, 1.f) * a.intensity);
        } else if (a.type == 1) {
            const float d = VQE::distance(p, a.end) / r;
            p = a.end + (p - a.end) * VQE::clamp_(1.f - a.intensity * (1.f - d * d), 0.f, 1.f);
        } else if (a.type == 2) {
            const float d = VQE::distance(p, a.end) / r;
            p = a.end + (p - a.end) / VQE::clamp_(1.f - a.intensity * (1.f - d * d), 0.0001f, 1.f);
        }
    }
    return p;
}

// One face's warp through every triangle of the mesh.
Warp warp(const std::vector<unsigned char>& image, const std::vector<char>* uncertain, int w, int h,
          const std::vector<mesh_probe::Vertex>& v) {
    return face_warp_test::warp(image, uncertain, w, h, v.data(), LustrinEngine::s_faceDeformationIndex, 0);
}

// Enlarge both eyes, narrow the nose, stretch the chin down, lift a cheek.
const char* const kParams =
    "1,0,0,0,0,0,74,0.35,0.35\n"
    "1,1,0,0,0,0,77,0.35,0.35\n"
    "2,2,0,0,0,0,46,0.3,0.25\n"
    "0,3,0,0,0,-0.4,16,0.6,0.5\n"
    "0,4,0,0,0.3,0.3,4,0.5,0.4\n";

class GlFaceDistortionV6Filter : public face_warp_test::GlFaceWarpTest {
protected:
    GlFaceDistortionV6Filter() : GlFaceWarpTest("dsv6") {}
    void SetUp() override {
        GlFaceWarpTest::SetUp();
        m_params = writeFile("params.txt", kParams);
    }
    void TearDown() override {
        std::remove(m_params.c_str());
        GlFaceWarpTest::TearDown();
    }

    std::unique_ptr<FaceDistortionV6Filter> makeFilter(int w, int h) {
        std::unique_ptr<FaceDistortionV6Filter> f(new FaceDistortionV6Filter());
        prepare(*f, "dsv6", static_cast<unsigned>(w), static_cast<unsigned>(h));
        auto* c = new VQE::vqe_filter_face_distortion_V6_st();
        c->paramFile = m_params;
        f->setParam(c);
        return f;
    }
    // Faces one after the other, each from the vertices a twin filter computes.
    Warp reference(const std::vector<unsigned char>& frame, int w, int h, const std::vector<FixedFace>& faces,
                   FaceDistortionV6Filter& twin) {
        Warp acc{frame, std::vector<char>(static_cast<size_t>(w * h), 0)};
        for (const FixedFace& f : faces) {
            EXPECT_TRUE(twin.updateVertex(faceInfo(f), w, h));
            std::vector<mesh_probe::Vertex> v;
            for (const VPoint2f_& q : twin.getMeshPoints()) {
                const VPoint2f_ px{q.x * w, q.y * h};
                const VPoint2f_ s = applyActions(px, twin.getLastActions());
                v.push_back({px.x, px.y, s.x, s.y});
            }
            Warp next = warp(acc.rgba, &acc.state, w, h, v);
            for (size_t i = 0; i < next.state.size(); ++i)
                if (acc.state[i] == 2) next.state[i] = 2;
            acc = std::move(next);
        }
        return acc;
    }
    void expectMatches(const std::vector<unsigned char>& out, const Warp& e, int w, int h, long minInside,
                       const std::string& name) {
        ASSERT_EQ(out.size(), e.rgba.size());
        long inside = 0, over = 0;
        std::vector<unsigned char> expected = e.rgba;
        for (size_t i = 0; i < e.state.size(); ++i) {
            if (e.state[i] == 2) {
                std::copy(&out[i * 4], &out[i * 4 + 4], &expected[i * 4]);
                continue;
            }
            for (int k = 0; k < 4; ++k) {
                const size_t j = i * 4 + static_cast<size_t>(k);
                if (std::abs(int(out[j]) - int(e.rgba[j])) > kTolerance) ++over;
            }
            inside += e.state[i] == 1;
        }
        EXPECT_GE(inside, minInside) << name;
        EXPECT_EQ(over, 0) << name;
        if (over) expectImage(out, expected, static_cast<unsigned>(w), static_cast<unsigned>(h), kTolerance, name);
    }
    std::string m_params;
};

// The action stage packs its per-action data: on an engine limited to what
// every GLES 2 device offers, its programs declare at most 128 vertex and 16
// fragment vectors and the photo with two faces comes out as without limits.
TEST_F(GlFaceDistortionV6Filter, TheActionProgramFitsTheGles2MinimumsAndDrawsAsWithoutThem) {
    const limits_test::TwoFacePhoto photo = limits_test::twoFacePhoto();
    std::vector<unsigned char> out;
    {
        limits_test::Gles2MinimumLimits limits(*m_engine);
        auto capped = makeFilter(photo.width, photo.height);
        out = drawFrame(*capped, photo.rgba, photo.width, photo.height, photo.faces);
        EXPECT_EQ(capped->getLastFaceDraws(), 2);
        EXPECT_GE(limits_test::expectLiveProgramsWithinGles2Minimums("V6"), 2u);
    }
    EXPECT_GT(beauty_test::countOver(out, photo.rgba, 8), 1000) << "the actions moved too little";
    auto free = makeFilter(photo.width, photo.height);
    const std::vector<unsigned char> want = drawFrame(*free, photo.rgba, photo.width, photo.height, photo.faces);
    EXPECT_LE(limits_test::maxDiff(out, want), 2);
}

TEST_F(GlFaceDistortionV6Filter, PhotoFaceFollowsTheActionsAtTheVertices) {
    const std::vector<unsigned char> frame = beauty_test::demoFrame(512, 512);
    const std::vector<FixedFace> faces = {astronaut()};
    auto filter = makeFilter(512, 512);
    const std::vector<unsigned char> out = drawFrame(*filter, frame, 512, 512, faces);
    EXPECT_EQ(filter->getLastFaceDraws(), 1);
    EXPECT_EQ(filter->getActions().size(), 5u);
    auto twin = makeFilter(512, 512);
    drawFrame(*twin, frame, 512, 512, {});
    expectMatches(out, reference(frame, 512, 512, faces, *twin), 512, 512, 500, "dsv6_photo");
    EXPECT_GT(beauty_test::countOver(out, frame, 10), 200) << "the actions moved nothing";
}

TEST_F(GlFaceDistortionV6Filter, FacesChainThroughThePingPongPair) {
    const int w = 720, h = 1280;
    const std::vector<unsigned char> frame = checker(w, h);
    const std::vector<FixedFace> faces = {FixedFaceSource::syntheticFace(w, h, 160.f, Vec2(300.f, 330.f)),
                                          FixedFaceSource::syntheticFace(w, h, 120.f, Vec2(420.f, 820.f), 15.f)};
    auto filter = makeFilter(w, h);
    const std::vector<unsigned char> out = drawFrame(*filter, frame, w, h, faces);
    EXPECT_EQ(filter->getLastFaceDraws(), 2);
    auto twin = makeFilter(w, h);
    drawFrame(*twin, frame, w, h, {});
    expectMatches(out, reference(frame, w, h, faces, *twin), w, h, 2000, "dsv6_two_faces");
}

TEST_F(GlFaceDistortionV6Filter, PooledWorkTexturesDrawTheSame) {
    const int w = 360, h = 640;
    const std::vector<unsigned char> frame = checker(w, h);
    const std::vector<FixedFace> faces = {FixedFaceSource::syntheticFace(w, h, 90.f, Vec2(150.f, 180.f)),
                                          FixedFaceSource::syntheticFace(w, h, 80.f, Vec2(220.f, 430.f), 10.f)};
    auto own = makeFilter(w, h);
    const std::vector<unsigned char> a = drawFrame(*own, frame, w, h, faces);
    auto pooled = makeFilter(w, h);
    pooled->setRTTextureFlag(true);
    const std::vector<unsigned char> b = drawFrame(*pooled, frame, w, h, faces);
    EXPECT_EQ(pooled->getLastFaceDraws(), 2);
    expectImage(b, a, static_cast<unsigned>(w), static_cast<unsigned>(h), 0, "dsv6_pooled");
}

TEST_F(GlFaceDistortionV6Filter, NoFaceOrNoActionGivesTheInput) {
    const std::vector<unsigned char> frame = beauty_test::demoFrame(256, 256);
    auto filter = makeFilter(256, 256);
    EXPECT_EQ(drawFrame(*filter, frame, 256, 256, {}), frame);
    EXPECT_EQ(filter->getLastFaceDraws(), 0);
    // Every gain 0: the mesh is drawn, but every sample lands where it lies.
    filter->setIntensity("DISTORTION_V6_ALL", 0.f);
    const FixedFace face = scaledFace(astronaut(), 1, 2);
    const std::vector<unsigned char> out = drawFrame(*filter, frame, 256, 256, {face});
    EXPECT_EQ(filter->getLastFaceDraws(), 1);
    EXPECT_EQ(beauty_test::countOver(out, frame, 1), 0);
}

}  // namespace
