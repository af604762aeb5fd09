// The V6 action filter on a real context: the photo with its face fixture
// and a synthetic frame with several faces.  The reference runs the action
// shader's arithmetic on the CPU at the mesh vertices, then probes every
// pixel of the mesh triangles and samples the input where the mesh says.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/Features/FaceDistortionV3/tests/MeshProbe.h"
#include "effect/Features/FaceDistortionV6/FaceDeformationIndices.h"
#include "effect/Features/FaceDistortionV6/FaceDistortionV6Feature.h"
#include "effect/Features/FaceDistortionV6/FaceDistortionV6Filter.h"
#include "effect/Features/FaceDistortionV6/parser/FaceDistortionV6Parser.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/core/CBundle.h"

namespace {

using VQE::FaceDistortionV6Filter;
using VQE::FixedFace;
using VQE::FixedFaceSource;
using VQE::namespace_pomelold::LmAction_st;
using VQE::namespace_pomelold::VPoint2f_;
using VRC::Vec2;

constexpr int kTolerance = 4;

std::vector<unsigned char> checker(int w, int h) {
    std::vector<unsigned char> p(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* px = &p[static_cast<size_t>((y * w + x) * 4)];
            const bool dark = ((x / 24) + (y / 24)) & 1;
            px[0] = static_cast<unsigned char>(dark ? 50 : 220);
            px[1] = static_cast<unsigned char>(30 + (x * 190) / w);
            px[2] = static_cast<unsigned char>(30 + (y * 190) / h);
            px[3] = 255;
        }
    return p;
}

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

// state: 1 inside a triangle, 2 near an edge (not compared), 0 outside every triangle.
struct Warp {
    std::vector<unsigned char> rgba;
    std::vector<char> state;
};

Warp warp(const std::vector<unsigned char>& image, const std::vector<char>* uncertain, int w, int h,
          const std::vector<mesh_probe::Vertex>& v) {
    Warp out{image, std::vector<char>(static_cast<size_t>(w * h), 0)};
    const std::vector<uint16_t>& idx = LustrinEngine::s_faceDeformationIndex;
    std::vector<int> owner(static_cast<size_t>(w * h), -1);
    std::vector<std::array<double, 3>> weights(static_cast<size_t>(w * h));
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        const mesh_probe::Vertex& a = v[idx[t]];
        const mesh_probe::Vertex& b = v[idx[t + 1]];
        const mesh_probe::Vertex& c = v[idx[t + 2]];
        const double area = (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
        if (std::fabs(area) < 1e-9) continue;
        const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))) - 1);
        const int x1 = std::min(w - 1, int(std::ceil(std::max({a.x, b.x, c.x}))) + 1);
        const int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}))) - 1);
        const int y1 = std::min(h - 1, int(std::ceil(std::max({a.y, b.y, c.y}))) + 1);
        if (x0 > x1 || y0 > y1) continue;
        const double la = std::hypot(double(c.x) - b.x, double(c.y) - b.y);
        const double lb = std::hypot(double(a.x) - c.x, double(a.y) - c.y);
        const double lc = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const auto e = [&](const mesh_probe::Vertex& p, const mesh_probe::Vertex& q) {
                    return ((double(q.x) - p.x) * (py - p.y) - (double(q.y) - p.y) * (px - p.x)) / area;
                };
                const double wa = e(b, c), wb = e(c, a), wc = e(a, b);
                const double m = std::min({wa * std::fabs(area) / la, wb * std::fabs(area) / lb,
                                           wc * std::fabs(area) / lc});
                if (m < -0.01) continue;
                const size_t i = static_cast<size_t>(y * w + x);
                out.state[i] = m < 0.01 ? 2 : 1;
                owner[i] = static_cast<int>(t);
                weights[i] = {wa, wb, wc};
            }
    }
    for (size_t i = 0; i < owner.size(); ++i) {
        if (out.state[i] != 1) continue;
        const size_t t = static_cast<size_t>(owner[i]);
        const mesh_probe::Vertex& a = v[idx[t]];
        const mesh_probe::Vertex& b = v[idx[t + 1]];
        const mesh_probe::Vertex& c = v[idx[t + 2]];
        const double u = weights[i][0] * a.u + weights[i][1] * b.u + weights[i][2] * c.u;
        const double s = weights[i][0] * a.v + weights[i][1] * b.v + weights[i][2] * c.v;
        if (uncertain) {
            const int x0 = static_cast<int>(std::floor(u - 0.5)), y0 = static_cast<int>(std::floor(s - 0.5));
            bool touched = false;
            for (int dy = 0; dy <= 1; ++dy)
                for (int dx = 0; dx <= 1; ++dx) {
                    const int xi = std::clamp(x0 + dx, 0, w - 1), yi = std::clamp(y0 + dy, 0, h - 1);
                    touched = touched || (*uncertain)[static_cast<size_t>(yi * w + xi)] == 2;
                }
            if (touched) {
                out.state[i] = 2;
                continue;
            }
        }
        for (int k = 0; k < 4; ++k)
            out.rgba[i * 4 + static_cast<size_t>(k)] = static_cast<unsigned char>(
                std::lround(std::clamp(mesh_probe::samplePixel(image, w, h, u, s, k), 0.0, 1.0) * 255.0));
    }
    return out;
}

AIFaceInfoBase faceInfo(const FixedFace& face) {
    AIFaceInfoBase info{};
    for (int i = 0; i < 106; ++i) {
        info.points_array[i].x = face.points[static_cast<size_t>(i)].x;
        info.points_array[i].y = face.points[static_cast<size_t>(i)].y;
    }
    info.yaw = face.yaw;
    info.id = face.id;
    return info;
}

std::string writeFile(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + "gl_dsv6_" + std::to_string(::getpid()) + "_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
    std::ofstream(path) << text;
    return path;
}

// Enlarge both eyes, narrow the nose, stretch the chin down, lift a cheek.
const char* const kParams =
    "1,0,0,0,0,0,74,0.35,0.35\n"
    "1,1,0,0,0,0,77,0.35,0.35\n"
    "2,2,0,0,0,0,46,0.3,0.25\n"
    "0,3,0,0,0,-0.4,16,0.6,0.5\n"
    "0,4,0,0,0.3,0.3,4,0.5,0.4\n";

class GlFaceDistortionV6Filter : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        chain_test::GlEngineTest::SetUp();
        m_params = writeFile("params.txt", kParams);
    }
    void TearDown() override {
        std::remove(m_params.c_str());
        chain_test::GlEngineTest::TearDown();
    }
    std::unique_ptr<FaceDistortionV6Filter> makeFilter(int w, int h) {
        std::unique_ptr<FaceDistortionV6Filter> f(new FaceDistortionV6Filter());
        prepare(*f, "dsv6", static_cast<unsigned>(w), static_cast<unsigned>(h));
        auto* c = new VQE::vqe_filter_face_distortion_V6_st();
        c->paramFile = m_params;
        f->setParam(c);
        return f;
    }
    std::vector<unsigned char> drawFrame(FaceDistortionV6Filter& filter, const std::vector<unsigned char>& frame,
                                         int w, int h, const std::vector<FixedFace>& faces) {
        auto input = upload(frame, static_cast<unsigned>(w), static_cast<unsigned>(h), "dsv6_input");
        filter.setInputTexture(input.get(), 0);
        FixedFaceSource source(faces);
        VqeRequirement need;
        need.setAlgorithm(0);
        source.refreshAlgorithm(need);
        VRC::CBundle bundle;
        source.processWithBuffer(nullptr, w, h, 0, 0, bundle, 1.f, 1.f);
        filter.processNewFrame(bundle, 0);
        std::vector<unsigned char> out;
        EXPECT_NE(filter.getOutputTexture(), nullptr);
        if (filter.getOutputTexture()) out = read(filter.getOutputTexture());
        CALV_EXPECT_NO_GL_ERROR();
        return out;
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

FixedFace astronaut() {
    FixedFace face;
    EXPECT_TRUE(FixedFaceSource::loadFaceFile(
        std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/astronaut_face106.json", face));
    return face;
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
    FixedFace face = astronaut();
    for (Vec2& p : face.points) p = Vec2(p.x * 0.5f, p.y * 0.5f);
    face.width /= 2;
    face.height /= 2;
    const std::vector<unsigned char> out = drawFrame(*filter, frame, 256, 256, {face});
    EXPECT_EQ(filter->getLastFaceDraws(), 1);
    EXPECT_EQ(beauty_test::countOver(out, frame, 1), 0);
}

}  // namespace
