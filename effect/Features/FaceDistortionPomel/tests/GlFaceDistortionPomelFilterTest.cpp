// The Pomel mesh filter on a real context: the photo with its face fixture
// and a synthetic frame with three faces.  The CPU reference probes every
// pixel in the face triangles of the filter's own vertices and samples the
// input where the mesh says; pixels covered only by the frame quad must be
// the input.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/Features/FaceDistortionPomel/FaceDistortionPomelFeature.h"
#include "effect/Features/FaceDistortionPomel/FaceDistortionPomelFilter.h"
#include "effect/Features/FaceDistortionPomel/parser/FaceDistortionPomelParser.h"
#include "effect/Features/FaceDistortionV3/tests/FaceWarpTestSupport.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"

namespace {

using VQE::FaceDistortionPomelFilter;
using VQE::FixedFace;
using VQE::FixedFaceSource;
using VRC::Vec2;
using face_warp_test::astronaut;
using face_warp_test::checker;
using face_warp_test::faceInfo;
using face_warp_test::scaledFace;
using face_warp_test::Warp;

// One face's warp through the filter's face triangles (after the frame quad).
Warp warp(const std::vector<unsigned char>& image, const std::vector<char>* uncertain, int w, int h,
          const VQE::BasicMeshVertex* v) {
    return face_warp_test::warp(image, uncertain, w, h, v, FaceDistortionPomelFilter::indices(), 6);
}

// farEye 0.3, zoomEye 0.6, moveEye 0.2, zoomNose 0.4, moveMouth 0.3,
// moveChin 0.3, zoomFace 0.5, smallFace 0.3, shrinkChin 0.4, roundEye 0.5.
const char* const kOrgans = "0.3 , 0.6 , 0 , 0.2 0.4 , 0 0.3 , 0 0.3 0 0.5 0 0.3 0 0 0 0 0 0 0 0.4 2 0.5\n";

class GlFaceDistortionPomelFilter : public face_warp_test::GlFaceWarpTest {
protected:
    GlFaceDistortionPomelFilter() : GlFaceWarpTest("dspomel") {}
    void SetUp() override {
        GlFaceWarpTest::SetUp();
        m_organs = writeFile("organs.txt", kOrgans);
        m_points = writeFile("points.txt", "3, -0.2, 0.1\n29, 0.2, 0.1\n");
    }
    void TearDown() override {
        std::remove(m_organs.c_str());
        std::remove(m_points.c_str());
        GlFaceWarpTest::TearDown();
    }

    Warp reference(const std::vector<unsigned char>& frame, int w, int h, const std::vector<FixedFace>& faces,
                   int count, FaceDistortionPomelFilter& twin) {
        return face_warp_test::warpFaceAfterFace(frame, w, h, count, [&](int f, const Warp& acc) {
            twin.updateVertex(faceInfo(faces[static_cast<size_t>(f)]), w, h);
            return warp(acc.rgba, &acc.state, w, h, twin.getVertices());
        });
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
    const FixedFace scaled = scaledFace(faces[0], 384, 512);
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
