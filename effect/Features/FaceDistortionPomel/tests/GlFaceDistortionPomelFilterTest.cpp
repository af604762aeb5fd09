// The Pomel mesh filter on a real context: the photo with its face fixture
// and a synthetic frame with three faces.  The CPU reference probes every
// pixel in the face triangles of the filter's own vertices and samples the
// input where the mesh says; pixels covered only by the frame quad must be
// the input.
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
#include "effect/Features/FaceDistortionPomel/FaceDistortionPomelFeature.h"
#include "effect/Features/FaceDistortionPomel/FaceDistortionPomelFilter.h"
#include "effect/Features/FaceDistortionPomel/parser/FaceDistortionPomelParser.h"
#include "effect/Features/FaceDistortionV3/tests/MeshProbe.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/core/CBundle.h"

namespace {

using VQE::FaceDistortionPomelFilter;
using VQE::FixedFace;
using VQE::FixedFaceSource;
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

AIFaceInfoBase faceInfo(const FixedFace& face) {
    AIFaceInfoBase info{};
    for (int i = 0; i < 106; ++i) {
        info.points_array[i].x = face.points[static_cast<size_t>(i)].x;
        info.points_array[i].y = face.points[static_cast<size_t>(i)].y;
    }
    info.yaw = face.yaw;
    info.pitch = face.pitch;
    info.id = face.id;
    return info;
}

// One face's warp of `image` on the CPU.  state: 0 frame quad only, 1 inside
// a face triangle, 2 near a face triangle's edge (GL's fill rule decides; not
// compared), 3 inside an earlier face only.
struct Warp {
    std::vector<unsigned char> rgba;
    std::vector<char> state;
};

Warp warp(const std::vector<unsigned char>& image, const std::vector<char>* uncertain, int w, int h,
          const VQE::BasicMeshVertex* v) {
    Warp out{image, std::vector<char>(static_cast<size_t>(w * h), 0)};
    const std::vector<uint16_t>& idx = FaceDistortionPomelFilter::indices();
    std::vector<int> owner(static_cast<size_t>(w * h), -1);
    std::vector<std::array<double, 3>> weights(static_cast<size_t>(w * h));
    for (size_t t = 6; t + 2 < idx.size(); t += 3) {
        const VQE::BasicMeshVertex& a = v[idx[t]];
        const VQE::BasicMeshVertex& b = v[idx[t + 1]];
        const VQE::BasicMeshVertex& c = v[idx[t + 2]];
        const double area = (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
        if (std::fabs(area) < 1e-9) continue;
        const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))) - 1);
        const int x1 = std::min(w - 1, int(std::ceil(std::max({a.x, b.x, c.x}))) + 1);
        const int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}))) - 1);
        const int y1 = std::min(h - 1, int(std::ceil(std::max({a.y, b.y, c.y}))) + 1);
        const double la = std::hypot(double(c.x) - b.x, double(c.y) - b.y);
        const double lb = std::hypot(double(a.x) - c.x, double(a.y) - c.y);
        const double lc = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const auto e = [&](const VQE::BasicMeshVertex& p, const VQE::BasicMeshVertex& q) {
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
        const VQE::BasicMeshVertex& a = v[idx[t]];
        const VQE::BasicMeshVertex& b = v[idx[t + 1]];
        const VQE::BasicMeshVertex& c = v[idx[t + 2]];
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

std::string writeFile(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + "gl_dspomel_" + std::to_string(::getpid()) + "_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
    std::ofstream(path) << text;
    return path;
}

// farEye 0.3, zoomEye 0.6, moveEye 0.2, zoomNose 0.4, moveMouth 0.3,
// moveChin 0.3, zoomFace 0.5, smallFace 0.3, shrinkChin 0.4, roundEye 0.5.
const char* const kOrgans = "0.3 , 0.6 , 0 , 0.2 0.4 , 0 0.3 , 0 0.3 0 0.5 0 0.3 0 0 0 0 0 0 0 0.4 2 0.5\n";

class GlFaceDistortionPomelFilter : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        chain_test::GlEngineTest::SetUp();
        m_organs = writeFile("organs.txt", kOrgans);
        m_points = writeFile("points.txt", "3, -0.2, 0.1\n29, 0.2, 0.1\n");
    }
    void TearDown() override {
        std::remove(m_organs.c_str());
        std::remove(m_points.c_str());
        chain_test::GlEngineTest::TearDown();
    }

    std::vector<unsigned char> drawFrame(FaceDistortionPomelFilter& filter, const std::vector<unsigned char>& frame,
                                         int w, int h, const std::vector<FixedFace>& faces) {
        auto input = upload(frame, static_cast<unsigned>(w), static_cast<unsigned>(h), "dspomel_input");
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

    Warp reference(const std::vector<unsigned char>& frame, int w, int h, const std::vector<FixedFace>& faces,
                   int count, FaceDistortionPomelFilter& twin) {
        Warp acc{frame, std::vector<char>(static_cast<size_t>(w * h), 0)};
        for (int f = 0; f < count; ++f) {
            twin.updateVertex(faceInfo(faces[static_cast<size_t>(f)]), w, h);
            Warp next = warp(acc.rgba, &acc.state, w, h, twin.getVertices());
            for (size_t i = 0; i < next.state.size(); ++i) {
                if (acc.state[i] == 2 && next.state[i] == 0) next.state[i] = 2;
                if (acc.state[i] != 0 && next.state[i] == 0) next.state[i] = acc.state[i] == 2 ? 2 : 3;
            }
            acc = std::move(next);
        }
        return acc;
    }

    void expectMatches(const std::vector<unsigned char>& out, const Warp& e, const std::vector<unsigned char>& frame,
                       int w, int h, long minInside, const std::string& name) {
        ASSERT_EQ(out.size(), e.rgba.size());
        long inside = 0, outsideDiff = 0, insideOver = 0;
        std::vector<unsigned char> expected = e.rgba;
        for (size_t i = 0; i < e.state.size(); ++i) {
            if (e.state[i] == 2) {
                std::copy(&out[i * 4], &out[i * 4 + 4], &expected[i * 4]);
                continue;
            }
            for (int k = 0; k < 4; ++k) {
                const size_t j = i * 4 + static_cast<size_t>(k);
                if (e.state[i] == 0 && out[j] != frame[j]) ++outsideDiff;
                if (e.state[i] != 0 && std::abs(int(out[j]) - int(e.rgba[j])) > kTolerance) ++insideOver;
            }
            inside += e.state[i] == 1 || e.state[i] == 3;
        }
        EXPECT_GE(inside, minInside) << name;
        EXPECT_EQ(outsideDiff, 0) << name << ": pixels outside the meshes changed";
        EXPECT_EQ(insideOver, 0) << name;
        if (outsideDiff || insideOver) expectImage(out, expected, w, h, kTolerance, name);
    }

    VQE::vqe_filter_face_distortion_pomel_st* config() const {
        auto* c = new VQE::vqe_filter_face_distortion_pomel_st();
        c->organsFile = m_organs;
        c->pointsFile = m_points;
        c->maxFaceNum = m_maxFaceNum;
        return c;
    }
    std::unique_ptr<FaceDistortionPomelFilter> makeFilter(int w, int h) {
        std::unique_ptr<FaceDistortionPomelFilter> f(new FaceDistortionPomelFilter());
        prepare(*f, "dspomel", static_cast<unsigned>(w), static_cast<unsigned>(h));
        f->setParam(config());
        return f;
    }
    std::string m_organs, m_points;
    int m_maxFaceNum = 3;
};

FixedFace astronaut() {
    FixedFace face;
    EXPECT_TRUE(FixedFaceSource::loadFaceFile(
        std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/astronaut_face106.json", face));
    return face;
}

TEST_F(GlFaceDistortionPomelFilter, PhotoFaceMovesThePixelsTheMeshSays) {
    const std::vector<unsigned char> frame = beauty_test::demoFrame(512, 512);
    const std::vector<FixedFace> faces = {astronaut()};
    auto filter = makeFilter(512, 512);
    const std::vector<unsigned char> out = drawFrame(*filter, frame, 512, 512, faces);
    EXPECT_EQ(filter->getLastPingPongDraws(), 0);
    EXPECT_EQ(filter->getLastOutputDraws(), 1);
    ASSERT_EQ(filter->getRepresentInfos().size(), 2u);
    // The filter's own vertices of the face it drew are the reference mesh.
    Warp e = warp(frame, nullptr, 512, 512, filter->getVertices());
    expectMatches(out, e, frame, 512, 512, 500, "dspomel_photo");
    EXPECT_GT(beauty_test::countOver(out, frame, 10), 200) << "the reshape moved nothing";
}

TEST_F(GlFaceDistortionPomelFilter, ThreeFacesGoThroughThePingPongPairThenTheOutput) {
    const int w = 720, h = 1280;
    const std::vector<unsigned char> frame = checker(w, h);
    std::vector<FixedFace> faces = {FixedFaceSource::syntheticFace(w, h, 160.f, Vec2(300.f, 300.f)),
                                    FixedFaceSource::syntheticFace(w, h, 140.f, Vec2(420.f, 420.f), 15.f),
                                    FixedFaceSource::syntheticFace(w, h, 100.f, Vec2(250.f, 850.f))};
    for (size_t i = 0; i < faces.size(); ++i) faces[i].id = static_cast<int>(i + 1);
    auto filter = makeFilter(w, h);
    const std::vector<unsigned char> out = drawFrame(*filter, frame, w, h, faces);
    EXPECT_EQ(filter->getLastPingPongDraws(), 2);
    EXPECT_EQ(filter->getLastOutputDraws(), 1);
    // Once when the files were read, once for the frame with three faces.
    EXPECT_EQ(filter->getCacheUpdates(), 2);
    // A second filter with the files read gives the vertices face by face.
    auto twin = makeFilter(w, h);
    drawFrame(*twin, frame, w, h, {});
    const Warp acc = reference(frame, w, h, faces, 3, *twin);
    expectMatches(out, acc, frame, w, h, 2000, "dspomel_three_faces");

    // One face: no ping-pong pass and no cache refresh.
    const int before = filter->getCacheUpdates();
    drawFrame(*filter, frame, w, h, {faces[2]});
    EXPECT_EQ(filter->getLastPingPongDraws(), 0);
    EXPECT_EQ(filter->getLastOutputDraws(), 1);
    EXPECT_EQ(filter->getCacheUpdates(), before);
}

TEST_F(GlFaceDistortionPomelFilter, PooledWorkTexturesDrawTheSame) {
    const int w = 720, h = 1280;
    const std::vector<unsigned char> frame = checker(w, h);
    const std::vector<FixedFace> faces = {FixedFaceSource::syntheticFace(w, h, 160.f, Vec2(300.f, 300.f)),
                                          FixedFaceSource::syntheticFace(w, h, 140.f, Vec2(420.f, 420.f), 15.f)};
    auto own = makeFilter(w, h);
    const std::vector<unsigned char> a = drawFrame(*own, frame, w, h, faces);
    auto pooled = makeFilter(w, h);
    pooled->setRTTextureFlag(true);
    const std::vector<unsigned char> b = drawFrame(*pooled, frame, w, h, faces);
    EXPECT_EQ(pooled->getLastPingPongDraws(), 1);
    expectImage(b, a, static_cast<unsigned>(w), static_cast<unsigned>(h), 0, "dspomel_pooled");
}

TEST_F(GlFaceDistortionPomelFilter, StatusFollowsTheOrganValues) {
    VQE::FaceDistortionPomelFeature feature;
    auto* filter = makeFilter(256, 256).release();
    feature.attachProtocol(filter);
    filter->setFeature(&feature);
    drawFrame(*filter, beauty_test::demoFrame(256, 256), 256, 256, {});
    ASSERT_TRUE(filter->isReady());
    feature.setIntensity("DISTORTION_POMEL_ZOOM_EYE", 0.5f);
    EXPECT_NE(feature.getFeatureStatus() & VQE::VQE_FEATURE_STATUS_ENABLED, 0u);
    for (int i = 0; i < 21; ++i) filter->organValues()[i] = 0.f;
    feature.setIntensity("SOMETHING_ELSE", 1.f);  // any accepted call re-tests
    EXPECT_EQ(feature.getFeatureStatus() & VQE::VQE_FEATURE_STATUS_ENABLED, 0u);
    feature.setIntensity("DISTORTION_POMEL_ROUND_EYE", 0.3f);
    EXPECT_NE(feature.getFeatureStatus() & VQE::VQE_FEATURE_STATUS_ENABLED, 0u);
    feature.setIntensity("DISTORTION_POMEL_ALL", 0.f);
    EXPECT_EQ(feature.getFeatureStatus() & VQE::VQE_FEATURE_STATUS_ENABLED, 0u);
    // A selected face with intensity 0 deforms nothing either.
    feature.setIntensity("DISTORTION_POMEL_ALL", 1.f);
    feature.setIntensity("DISTORTION_POMEL_FACE_ID", 4.f);
    EXPECT_EQ(feature.getFeatureStatus() & VQE::VQE_FEATURE_STATUS_ENABLED, 0u);
    feature.resetProtocol();
}

TEST_F(GlFaceDistortionPomelFilter, ResizeRebuildsAndReplaysWithoutReadingTheFilesAgain) {
    const std::vector<FixedFace> faces = {astronaut()};
    VQE::FaceDistortionPomelFeature feature;
    auto* filter = makeFilter(512, 512).release();
    feature.attachProtocol(filter);
    filter->setFeature(&feature);
    drawFrame(*filter, beauty_test::demoFrame(512, 512), 512, 512, faces);
    EXPECT_EQ(filter->getInitializations(), 1);
    feature.setIntensity("DISTORTION_POMEL_ZOOM_NOSE", 0.7f);
    std::remove(m_organs.c_str());
    // Changed behind the feature's back: only a replay brings the 0.7 back.
    filter->organValues()[4] = 0.f;

    filter->setViewport(VRC::Viewport(0, 0, 384, 384));
    const std::vector<unsigned char> small = beauty_test::demoFrame(384, 384);
    FixedFace scaled = faces[0];
    for (Vec2& p : scaled.points) p = Vec2(p.x * 384.f / 512.f, p.y * 384.f / 512.f);
    scaled.width = scaled.width * 384 / 512;
    scaled.height = scaled.height * 384 / 512;
    const std::vector<unsigned char> out = drawFrame(*filter, small, 384, 384, {scaled});
    EXPECT_EQ(filter->getInitializations(), 2);
    EXPECT_FLOAT_EQ(filter->organValues()[4], 0.7f);
    EXPECT_FLOAT_EQ(filter->organValues()[0], 0.6f);  // from the file, not read again
    Warp e = warp(small, nullptr, 384, 384, filter->getVertices());
    expectMatches(out, e, small, 384, 384, 300, "dspomel_resized");
    feature.resetProtocol();
}

TEST_F(GlFaceDistortionPomelFilter, NoFaceGivesTheInput) {
    const std::vector<unsigned char> frame = beauty_test::demoFrame(256, 256);
    auto filter = makeFilter(256, 256);
    EXPECT_EQ(drawFrame(*filter, frame, 256, 256, {}), frame);
    EXPECT_EQ(filter->getLastOutputDraws(), 0);
}

}  // namespace
