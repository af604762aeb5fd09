// The V3 mesh filter on a real context: the photo with its face fixture and a
// synthetic frame with five faces.  The CPU reference probes every pixel in
// the face triangles of the filter's own vertices and samples the input where
// the mesh says; pixels covered only by the frame quad must be the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <GLES3/gl3.h>
#include <unistd.h>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/Features/FaceDistortionV3/FaceDistortionV3Feature.h"
#include "effect/Features/FaceDistortionV3/FaceDistortionV3Filter.h"
#include "effect/Features/FaceDistortionV3/parser/FaceDistortionV3Parser.h"
#include "effect/Features/FaceDistortionV3/tests/MeshProbe.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/core/BufferDescription.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/DataBuffer.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

namespace {

using VQE::FaceDistortionV3Filter;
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

// One face's warp of `image` on the CPU: triangles in list order (a later one
// wins, as in GL), sampled bilinearly where the mesh says.  state: 0 frame
// quad only, 1 inside a face triangle, 2 within a hundredth of a pixel of a
// face triangle's edge (GL's fill rule decides; not compared).
struct Warp {
    std::vector<unsigned char> rgba;
    std::vector<char> state;
};

// `uncertain` marks pixels of `image` whose value GL may have drawn otherwise
// (edge pixels of an earlier face); a pixel sampling one of them is uncertain
// as well.
Warp warp(const std::vector<unsigned char>& image, const std::vector<char>* uncertain, int w, int h,
          const VQE::BasicMeshVertex* v, int vertexCount, const std::vector<uint16_t>& idx) {
    Warp out{image, std::vector<char>(static_cast<size_t>(w * h), 0)};
    std::vector<int> owner(static_cast<size_t>(w * h), -1);
    std::vector<std::array<double, 3>> weights(static_cast<size_t>(w * h));
    for (size_t t = 6; t + 2 < idx.size(); t += 3) {
        const VQE::BasicMeshVertex& a = v[idx[t]];
        const VQE::BasicMeshVertex& b = v[idx[t + 1]];
        const VQE::BasicMeshVertex& c = v[idx[t + 2]];
        if (idx[t] >= vertexCount) continue;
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
                // Pixel distances to the three edges.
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

// Each test writes its own files: ctest runs the tests of this suite in
// parallel processes, and one of them deletes its files half-way.
std::string writeFile(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + "gl_dsv3_" + std::to_string(::getpid()) + "_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
    std::ofstream(path) << text;
    return path;
}

// zoomEye 0.6, farEye 0.3, zoomNose -0.4, moveMouth 0.3, zoomFace 0.5,
// smallFace 0.4, moveChin 0.3 (standard profile order of the file).
const char* const kOrgans =
    "0.3 , 0.6 , 0 -0.4 , 0 0.3 , 0 0.3 0 0.5 0 0.4 0 0 0 0 0 0 0 2\n";
// The Tolvane profile's order: farEye 0.3, zoomEye 0.6, moveEye 0.3,
// zoomNose -0.4, moveMouth 0.3, moveChin 0.3, smallFace 0.4, zoomJawBone 0.3,
// pointyChin 0.2, temple -0.5, eye type 2, vFace 0.4, jumpEyebrow 0.2.
const char* const kTolvaneOrgans =
    "0.3 , 0.6 , 0 , 0.3 -0.4 , 0 0.3 , 0 0.3 0 0 0 0.4 0.3 0 0 0 0 0.2 -0.5 2 0.4 0.2\n";

class GlFaceDistortionV3Filter : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        chain_test::GlEngineTest::SetUp();
        m_config.organsFile = writeFile("organs.txt", kOrgans);
        m_config.pointsFile = writeFile("points.txt", "");
    }
    void TearDown() override {
        std::remove(m_config.organsFile.c_str());
        std::remove(m_config.pointsFile.c_str());
        chain_test::GlEngineTest::TearDown();
    }

    // Draws one frame; the output read back.
    std::vector<unsigned char> drawFrame(FaceDistortionV3Filter& filter, const std::vector<unsigned char>& frame, int w,
                                         int h, const std::vector<FixedFace>& faces) {
        auto input = upload(frame, static_cast<unsigned>(w), static_cast<unsigned>(h), "dsv3_input");
        return drawInput(filter, input.get(), w, h, faces);
    }
    std::vector<unsigned char> drawInput(FaceDistortionV3Filter& filter, VRC::Texture* input, int w, int h,
                                         const std::vector<FixedFace>& faces) {
        filter.setInputTexture(input, 0);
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

    // The faces warped one after the other on the CPU; the vertices come
    // from a second filter with the same settings.
    Warp reference(const std::vector<unsigned char>& frame, int w, int h, const std::vector<FixedFace>& faces,
                   int count, FaceDistortionV3Filter& twin) {
        Warp acc{frame, std::vector<char>(static_cast<size_t>(w * h), 0)};
        for (int f = 0; f < count; ++f) {
            EXPECT_TRUE(twin.updateVertices(faceInfo(faces[static_cast<size_t>(f)]), w, h));
            Warp next = warp(acc.rgba, &acc.state, w, h, twin.getVertices(), twin.activeVertexCount(),
                             twin.activeIndices());
            for (size_t i = 0; i < next.state.size(); ++i) {
                // A pixel near an edge of any earlier face stays uncertain.
                if (acc.state[i] == 2 && next.state[i] == 0) next.state[i] = 2;
                if (acc.state[i] != 0 && next.state[i] == 0) next.state[i] = acc.state[i] == 2 ? 2 : 3;
            }
            acc = std::move(next);
        }
        return acc;
    }

    // Inside pixels within the tolerance, quad-only pixels exact.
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

    std::unique_ptr<FaceDistortionV3Filter> makeFilter(int w, int h) {
        std::unique_ptr<FaceDistortionV3Filter> f(new FaceDistortionV3Filter());
        prepare(*f, "dsv3", static_cast<unsigned>(w), static_cast<unsigned>(h));
        f->setParam(copyConfig());
        return f;
    }
    // Filters own their record: each gets its own copy.
    VQE::vqe_filter_face_distortion_v3_st* copyConfig() const {
        auto* c = new VQE::vqe_filter_face_distortion_v3_st();
        c->organsFile = m_config.organsFile;
        c->pointsFile = m_config.pointsFile;
        c->maxFaceNum = m_config.maxFaceNum;
        c->reshapeType = m_config.reshapeType;
        return c;
    }
    std::unique_ptr<FaceDistortionV3Filter> makeTwin() {
        std::unique_ptr<FaceDistortionV3Filter> f(new FaceDistortionV3Filter());
        f->setParam(copyConfig());
        f->loadFiles();
        return f;
    }

    // Switches the fixture to the Tolvane profile with its organs file.
    void useTolvane() {
        std::remove(m_config.organsFile.c_str());
        m_config.organsFile = writeFile("tolvane_organs.txt", kTolvaneOrgans);
        m_config.reshapeType = 1;
    }

    VQE::vqe_filter_face_distortion_v3_st m_config;
};

FixedFace astronaut() {
    FixedFace face;
    EXPECT_TRUE(FixedFaceSource::loadFaceFile(
        std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/astronaut_face106.json", face));
    return face;
}

TEST_F(GlFaceDistortionV3Filter, PhotoFaceMovesThePixelsTheMeshSays) {
    const std::vector<unsigned char> frame = beauty_test::demoFrame(512, 512);
    const std::vector<FixedFace> faces = {astronaut()};
    auto filter = makeFilter(512, 512);
    const std::vector<unsigned char> out = drawFrame(*filter, frame, 512, 512, faces);
    EXPECT_EQ(filter->getLastFaceDraws(), 1);
    auto twin = makeTwin();
    expectMatches(out, reference(frame, 512, 512, faces, 1, *twin), frame, 512, 512, 500, "dsv3_photo");
    EXPECT_GT(beauty_test::countOver(out, frame, 10), 200) << "the reshape moved nothing";
}

TEST_F(GlFaceDistortionV3Filter, FiveFacesWithMaxThreeWarpOnlyTheFirstThreeFaceAfterFace) {
    const int w = 720, h = 1280;
    const std::vector<unsigned char> frame = checker(w, h);
    // Faces 0 and 1 overlap; 3 and 4 lie beyond the limit.
    const std::vector<FixedFace> faces = {FixedFaceSource::syntheticFace(w, h, 160.f, Vec2(300.f, 300.f)),
                                          FixedFaceSource::syntheticFace(w, h, 140.f, Vec2(420.f, 420.f), 15.f),
                                          FixedFaceSource::syntheticFace(w, h, 100.f, Vec2(200.f, 800.f)),
                                          FixedFaceSource::syntheticFace(w, h, 100.f, Vec2(520.f, 800.f)),
                                          FixedFaceSource::syntheticFace(w, h, 100.f, Vec2(360.f, 1120.f))};
    m_config.maxFaceNum = 3;
    auto filter = makeFilter(w, h);
    const std::vector<unsigned char> out = drawFrame(*filter, frame, w, h, faces);
    EXPECT_EQ(filter->getLastFaceDraws(), 3);
    auto twin = makeTwin();
    expectMatches(out, reference(frame, w, h, faces, 3, *twin), frame, w, h, 2000, "dsv3_five_faces");
}

TEST_F(GlFaceDistortionV3Filter, TolvanePhotoFaceMovesThePixelsTheMeshSays) {
    useTolvane();
    const std::vector<unsigned char> frame = beauty_test::demoFrame(512, 512);
    std::vector<FixedFace> faces = {astronaut()};
    faces[0].pitch = 10.f;
    auto filter = makeFilter(512, 512);
    const std::vector<unsigned char> out = drawFrame(*filter, frame, 512, 512, faces);
    EXPECT_TRUE(filter->isTolvane());
    EXPECT_EQ(filter->getLastFaceDraws(), 1);
    auto twin = makeTwin();
    expectMatches(out, reference(frame, 512, 512, faces, 1, *twin), frame, 512, 512, 500, "dsv3_tolvane_photo");
    EXPECT_GT(beauty_test::countOver(out, frame, 10), 200) << "the reshape moved nothing";
}

TEST_F(GlFaceDistortionV3Filter, TolvaneFiveFacesWithMaxThreeWarpOnlyTheFirstThreeFaceAfterFace) {
    useTolvane();
    const int w = 720, h = 1280;
    const std::vector<unsigned char> frame = checker(w, h);
    const std::vector<FixedFace> faces = {FixedFaceSource::syntheticFace(w, h, 160.f, Vec2(300.f, 300.f)),
                                          FixedFaceSource::syntheticFace(w, h, 140.f, Vec2(420.f, 420.f), 15.f),
                                          FixedFaceSource::syntheticFace(w, h, 100.f, Vec2(200.f, 800.f)),
                                          FixedFaceSource::syntheticFace(w, h, 100.f, Vec2(520.f, 800.f)),
                                          FixedFaceSource::syntheticFace(w, h, 100.f, Vec2(360.f, 1120.f))};
    m_config.maxFaceNum = 3;
    auto filter = makeFilter(w, h);
    const std::vector<unsigned char> out = drawFrame(*filter, frame, w, h, faces);
    EXPECT_EQ(filter->getLastFaceDraws(), 3);
    auto twin = makeTwin();
    expectMatches(out, reference(frame, w, h, faces, 3, *twin), frame, w, h, 2000, "dsv3_tolvane_five_faces");
}

TEST_F(GlFaceDistortionV3Filter, SharedRenderTexturesAreLentPerFrameAndNeverTheFramesOwn) {
    const std::vector<unsigned char> frame = beauty_test::demoFrame(512, 512);
    const std::vector<FixedFace> faces = {astronaut()};
    auto filter = makeFilter(512, 512);
    filter->setRTTextureFlag(true);
    // The previous node's output: a texture of the shared pool holding the frame.
    VRC::TextureManager* pool = m_engine->getTextureManager();
    VRC::SharePtr<VRC::Texture> input(
        pool->fetchTextureFromPool("", VRC::TT_2D, 512, 512, 0, false, VRC::PF_RGBA8, false));
    ASSERT_TRUE(input);
    glBindTexture(GL_TEXTURE_2D, input->getTextureId());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 512, 512, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    for (int round = 0; round < 2; ++round) {
        // Two faces: the first goes through a work texture.
        const std::vector<unsigned char> out = drawInput(*filter, input.get(), 512, 512, {faces[0], faces[0]});
        SCOPED_TRACE(round);
        VRC::Texture* a = filter->getWorkTexture(0);
        VRC::Texture* b = filter->getWorkTexture(1);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->getTag(), VRC::TextureManager::kPoolTag);
        EXPECT_EQ(b->getTag(), VRC::TextureManager::kPoolTag);
        EXPECT_NE(a, b);
        for (VRC::Texture* own : {input.get(), filter->getOutputTexture()}) {
            EXPECT_NE(a, own);
            EXPECT_NE(b, own);
        }
        // Given back after the draw, so the pool's end-of-frame check finds them free.
        EXPECT_EQ(a->occupyCount(), 0);
        EXPECT_EQ(b->occupyCount(), 0);
        EXPECT_EQ(input->occupyCount(), 0);
        // The same face twice is the reference applied twice.
        auto twice = makeTwin();
        expectMatches(out, reference(frame, 512, 512, {faces[0], faces[0]}, 2, *twice), frame, 512, 512, 500,
                      "dsv3_shared_rt");
    }
    // Out of the shared mode the filter makes textures of its own again.
    filter->setRTTextureFlag(false);
    drawInput(*filter, input.get(), 512, 512, faces);
    ASSERT_TRUE(filter->getWorkTexture(0));
    EXPECT_NE(filter->getWorkTexture(0)->getTag(), VRC::TextureManager::kPoolTag);
    EXPECT_NE(filter->getWorkTexture(1)->getTag(), VRC::TextureManager::kPoolTag);
}

TEST_F(GlFaceDistortionV3Filter, ClearRTTextureInGivesBackOnlyASingleHold) {
    auto filter = makeFilter(64, 64);
    filter->setRTTextureFlag(true);
    const std::vector<unsigned char> frame = beauty_test::demoFrame(64, 64);
    FixedFace small = astronaut();
    for (Vec2& p : small.points) p = Vec2(p.x / 8.f, p.y / 8.f);
    small.width = 64;
    small.height = 64;
    drawFrame(*filter, frame, 64, 64, {small, small});
    VRC::Texture* a = filter->getWorkTexture(0);
    VRC::Texture* b = filter->getWorkTexture(1);
    ASSERT_TRUE(a && b);
    a->setOccupyCount(1);
    b->setOccupyCount(2);  // someone else holds it as well
    filter->clearRTTextureIn();
    EXPECT_EQ(a->occupyCount(), 0);
    EXPECT_EQ(b->occupyCount(), 2);
    b->setOccupyCount(0);
}

TEST_F(GlFaceDistortionV3Filter, EachProfileUploadsOneInterleavedStreamOfStride20) {
    const std::vector<unsigned char> frame = beauty_test::demoFrame(256, 256);
    FixedFace face = astronaut();
    for (Vec2& p : face.points) p = Vec2(p.x * 0.5f, p.y * 0.5f);
    face.width /= 2;
    face.height /= 2;
    for (int profile : {0, 1}) {
        SCOPED_TRACE(profile);
        if (profile == 1) useTolvane();
        auto filter = makeFilter(256, 256);
        drawFrame(*filter, frame, 256, 256, {face});
        ASSERT_EQ(filter->getLastFaceDraws(), 1);
        const VRC::RenderObject* mesh = filter->getMeshObject();
        ASSERT_TRUE(mesh);
        EXPECT_TRUE(mesh->isContiguous());
        const VRC::BufferLayoutDescription& layout = mesh->getBufferLayoutDescription();
        EXPECT_TRUE(layout.m_streamBuffer);
        EXPECT_EQ(layout.m_stride, 20);
        const VRC::BufferDescription* position = layout.find("attPosition");
        const VRC::BufferDescription* uv = layout.find("attUV");
        ASSERT_TRUE(position && uv);
        EXPECT_EQ(position->m_attributeIndex, 0);
        EXPECT_EQ(position->m_componentCount, 3u);
        EXPECT_EQ(position->m_offset, 0);
        EXPECT_EQ(uv->m_attributeIndex, 1);
        EXPECT_EQ(uv->m_componentCount, 2u);
        EXPECT_EQ(uv->m_offset, 12);
        ASSERT_TRUE(position->m_data);
        EXPECT_EQ(position->m_data, uv->m_data);
        EXPECT_EQ(position->m_data->getElementSize(), 20u);
        EXPECT_EQ(position->m_data->getArraySize(),
                  static_cast<unsigned>(profile == 1 ? FaceDistortionV3Filter::kTolvaneVertices
                                                     : FaceDistortionV3Filter::kStandardVertices));
        // The stream holds the vertex array as it stands.
        EXPECT_EQ(std::memcmp(position->m_data->getData(), filter->getVertices(),
                              position->m_data->getArraySize() * 20u),
                  0);
    }
}

TEST_F(GlFaceDistortionV3Filter, ResizeRebuildsAndReplaysWithoutReadingTheFilesAgain) {
    const std::vector<FixedFace> faces = {astronaut()};
    VQE::FaceDistortionV3Feature feature;
    auto* filter = makeFilter(512, 512).release();
    feature.attachProtocol(filter);
    filter->setFeature(&feature);
    const std::vector<unsigned char> frame = beauty_test::demoFrame(512, 512);
    drawFrame(*filter, frame, 512, 512, faces);
    feature.setIntensity("DISTORTION_V3_ZOOM_EYE", 2.f);
    std::remove(m_config.organsFile.c_str());
    // Changed behind the feature's back: only a replay brings the 2 back.
    filter->getParamAdjust()->zoomEye = 1.f;

    filter->setViewport(VRC::Viewport(0, 0, 384, 384));
    const std::vector<unsigned char> small = beauty_test::demoFrame(384, 384);
    FixedFace scaled = faces[0];
    for (Vec2& p : scaled.points) p = Vec2(p.x * 384.f / 512.f, p.y * 384.f / 512.f);
    scaled.width = scaled.width * 384 / 512;
    scaled.height = scaled.height * 384 / 512;
    const std::vector<unsigned char> out = drawFrame(*filter, small, 384, 384, {scaled});
    ASSERT_EQ(out.size(), small.size());
    EXPECT_FLOAT_EQ(filter->getParamAdjust()->zoomEye, 2.f);
    EXPECT_FLOAT_EQ(filter->getFileOrgans().zoomEye, 0.6f);  // the deleted file was not read again
    Warp e{small, {}};
    {
        auto* config = new VQE::vqe_filter_face_distortion_v3_st();
        config->organsFile = writeFile("organs_again.txt", kOrgans);
        const std::string organs = config->organsFile;
        FaceDistortionV3Filter again;
        again.setParam(config);
        again.loadFiles();
        again.setIntensity("DISTORTION_V3_ZOOM_EYE", 2.f);
        e = reference(small, 384, 384, {scaled}, 1, again);
        std::remove(organs.c_str());
    }
    expectMatches(out, e, small, 384, 384, 500, "dsv3_resized");
    feature.resetProtocol();
}

TEST_F(GlFaceDistortionV3Filter, ExclusionAndNoFaceGiveTheInput) {
    const std::vector<unsigned char> frame = beauty_test::demoFrame(256, 256);
    FixedFace face = astronaut();
    for (Vec2& p : face.points) p = Vec2(p.x * 0.5f, p.y * 0.5f);
    face.width /= 2;
    face.height /= 2;
    auto filter = makeFilter(256, 256);
    EXPECT_EQ(drawFrame(*filter, frame, 256, 256, {}), frame);
    EXPECT_EQ(filter->getLastFaceDraws(), 0);
    filter->setExclusive(VQE::EXCLUSIVE_ALL_PARAM, true);
    EXPECT_EQ(drawFrame(*filter, frame, 256, 256, {face}), frame);
    filter->setExclusive(VQE::EXCLUSIVE_ALL_PARAM, false);
    EXPECT_NE(drawFrame(*filter, frame, 256, 256, {face}), frame);
}

}  // namespace
