// The V3 mesh filter on a real context: the photo with its face fixture and a
// synthetic frame with five faces.  The CPU reference probes every pixel in
// the face triangles of the filter's own vertices and samples the input where
// the mesh says; pixels covered only by the frame quad must be the input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <GLES3/gl3.h>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/Features/FaceDistortionV3/FaceDistortionV3Feature.h"
#include "effect/Features/FaceDistortionV3/FaceDistortionV3Filter.h"
#include "effect/Features/FaceDistortionV3/parser/FaceDistortionV3Parser.h"
#include "effect/Features/FaceDistortionV3/tests/FaceWarpTestSupport.h"
#include "effect/base/EffectABConfig.h"
#include "effect/base/EffectManager.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "render_core/core/BufferDescription.h"
#include "render_core/core/DataBuffer.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

namespace {

using VQE::FaceDistortionV3Filter;
using VQE::FixedFace;
using VQE::FixedFaceSource;
using VRC::Vec2;
using face_warp_test::astronaut;
using face_warp_test::checker;
using face_warp_test::faceInfo;
using face_warp_test::scaledFace;
using face_warp_test::Warp;

// zoomEye 0.6, farEye 0.3, zoomNose -0.4, moveMouth 0.3, zoomFace 0.5,
// smallFace 0.4, moveChin 0.3 (standard profile order of the file).
const char* const kOrgans =
    "0.3 , 0.6 , 0 -0.4 , 0 0.3 , 0 0.3 0 0.5 0 0.4 0 0 0 0 0 0 0 2\n";
// The Tolvane profile's order: farEye 0.3, zoomEye 0.6, moveEye 0.3,
// zoomNose -0.4, moveMouth 0.3, moveChin 0.3, smallFace 0.4, zoomJawBone 0.3,
// pointyChin 0.2, temple -0.5, eye type 2, vFace 0.4, jumpEyebrow 0.2.
const char* const kTolvaneOrgans =
    "0.3 , 0.6 , 0 , 0.3 -0.4 , 0 0.3 , 0 0.3 0 0 0 0.4 0.3 0 0 0 0 0.2 -0.5 2 0.4 0.2\n";

class GlFaceDistortionV3Filter : public face_warp_test::GlFaceWarpTest {
protected:
    GlFaceDistortionV3Filter() : GlFaceWarpTest("dsv3") {}
    void SetUp() override {
        GlFaceWarpTest::SetUp();
        m_config.organsFile = writeFile("organs.txt", kOrgans);
        m_config.pointsFile = writeFile("points.txt", "");
    }
    void TearDown() override {
        std::remove(m_config.organsFile.c_str());
        std::remove(m_config.pointsFile.c_str());
        GlFaceWarpTest::TearDown();
    }

    // The faces warped one after the other on the CPU; the vertices come
    // from a second filter with the same settings.
    Warp reference(const std::vector<unsigned char>& frame, int w, int h, const std::vector<FixedFace>& faces,
                   int count, FaceDistortionV3Filter& twin) {
        return face_warp_test::warpFaceAfterFace(frame, w, h, count, [&](int f, const Warp& acc) {
            EXPECT_TRUE(twin.updateVertices(faceInfo(faces[static_cast<size_t>(f)]), w, h));
            return face_warp_test::warp(acc.rgba, &acc.state, w, h, twin.getVertices(), twin.activeIndices(), 6,
                                        static_cast<size_t>(twin.activeVertexCount()));
        });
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

    // Five faces on a checker with the limit at three, in the profile set up.
    void expectFiveFacesWithMaxThreeWarpTheFirstThree(const std::string& name) {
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
        expectMatches(out, reference(frame, w, h, faces, 3, *twin), frame, w, h, 2000, name);
    }

    VQE::vqe_filter_face_distortion_v3_st m_config;
};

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
    expectFiveFacesWithMaxThreeWarpTheFirstThree("dsv3_five_faces");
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
    expectFiveFacesWithMaxThreeWarpTheFirstThree("dsv3_tolvane_five_faces");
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
    const FixedFace small = scaledFace(astronaut(), 1, 8);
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
    const FixedFace face = scaledFace(astronaut(), 1, 2);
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
    const FixedFace scaled = scaledFace(faces[0], 384, 512);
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
    const FixedFace face = scaledFace(astronaut(), 1, 2);
    auto filter = makeFilter(256, 256);
    EXPECT_EQ(drawFrame(*filter, frame, 256, 256, {}), frame);
    EXPECT_EQ(filter->getLastFaceDraws(), 0);
    filter->setExclusive(VQE::EXCLUSIVE_ALL_PARAM, true);
    EXPECT_EQ(drawFrame(*filter, frame, 256, 256, {face}), frame);
    filter->setExclusive(VQE::EXCLUSIVE_ALL_PARAM, false);
    EXPECT_NE(drawFrame(*filter, frame, 256, 256, {face}), frame);
}

}  // namespace

// The app's texture-fallback switch decides what a work texture the device
// cannot make is: null, and the frame passes unwarped; or the texture object
// without storage, which the filter then draws with as the switch asks.
TEST_F(GlFaceDistortionV3Filter, WorkTexturesAboveTheMaximumSizeFollowTheFallbackSwitch) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    const std::vector<unsigned char> frame = beauty_test::demoFrame(64, 64);
    const FixedFace small = scaledFace(astronaut(), 1, 8);
    for (const bool fallback : {false, true}) {
        SCOPED_TRACE(fallback);
        VQE::EffectABConfig::resetForTesting();
        VQE::EffectABConfig::configABValue("enable_create_texture_fail_fallback", &fallback, 0);
        VQE::EffectManager::applyProcessABSwitches();
        ASSERT_EQ(VRC::TextureManager::s_enable_create_texture_fail_fallback, fallback);
        auto filter = makeFilter(64, 64);
        // The warp's own size grows past the device's limit; the frame's
        // output stays drawable.
        filter->FaceDistortionV3Filter::setViewport(VRC::Viewport(0, 0, static_cast<unsigned>(maxSize) + 1, 64));
        filter->VQEImageProcessFilter::setViewport(VRC::Viewport(0, 0, 64, 64));
        auto input = upload(frame, 64, 64, "dsv3_fallback_input");
        filter->setInputTexture(input.get(), 0);
        VQE::FixedFaceSource source({small});
        VqeRequirement need;
        need.setAlgorithm(0);
        source.refreshAlgorithm(need);
        VRC::CBundle bundle;
        source.processWithBuffer(nullptr, 64, 64, 0, 0, bundle, 1.f, 1.f);
        filter->processNewFrame(bundle, 0);
        VRC::Texture* work = filter->getWorkTexture(0);
        if (fallback) {
            ASSERT_NE(work, nullptr) << "the uninitialised texture";
            EXPECT_EQ(work->getWidth(), static_cast<unsigned>(maxSize) + 1);
            // A target over a texture without storage is incomplete.
            while (glGetError() != GL_NO_ERROR) {
            }
        } else {
            EXPECT_EQ(work, nullptr);
            ASSERT_NE(filter->getOutputTexture(), nullptr);
            EXPECT_EQ(read(filter->getOutputTexture()), frame) << "the frame passes unwarped";
            CALV_EXPECT_NO_GL_ERROR();
        }
    }
    VRC::TextureManager::s_enable_create_texture_fail_fallback = false;
    VQE::EffectABConfig::resetForTesting();
}
