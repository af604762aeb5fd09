#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "effect/Features/FaceDistortionV3/FaceDistortionV3Feature.h"
#include "effect/Features/FaceDistortionV3/FaceDistortionV3Filter.h"
#include "effect/Features/FaceDistortionV3/parser/FaceDistortionV3Parser.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "render_core/testing/LogCapture.h"

namespace VQE {
namespace {

const char* const kStandardKeys[] = {
    "DISTORTION_V3_ZOOM_EYE",      "DISTORTION_V3_FAR_EYE",      "DISTORTION_V3_ROTATE_EYE",
    "DISTORTION_V3_ZOOM_NOSE",     "DISTORTION_V3_MOVE_NOSE",    "DISTORTION_V3_ZOOM_MOUTH",
    "DISTORTION_V3_MOVE_MOUTH",    "DISTORTION_V3_MOVE_CHIN",    "DISTORTION_V3_ZOOM_FOREHEAD",
    "DISTORTION_V3_ZOOM_FACE",     "DISTORTION_V3_CUT_FACE",     "DISTORTION_V3_ZOOM_CHEEK_BONE",
    "DISTORTION_V3_ZOOM_JAW_BONE", "DISTORTION_V3_DRAG_LIPS",    "DISTORTION_V3_CORNER_EYE",
    "DISTORTION_V3_SMALL_FACE",    "DISTORTION_V3_LIP_ENHANCE",  "DISTORTION_V3_POINTY_CHIN",
    "DISTORTION_V3_FACE_SMOOTH"};

const char* const kTolvaneKeys[] = {
    "DISTORTION_V3_NEW_TOLVANE_ZOOM_EYE",        "DISTORTION_V3_NEW_TOLVANE_FAR_EYE",
    "DISTORTION_V3_NEW_TOLVANE_ROTATE_EYE",      "DISTORTION_V3_NEW_TOLVANE_MOVE_EYE",
    "DISTORTION_V3_NEW_TOLVANE_ZOOM_NOSE",       "DISTORTION_V3_NEW_TOLVANE_MOVE_NOSE",
    "DISTORTION_V3_NEW_TOLVANE_ZOOM_MOUTH",      "DISTORTION_V3_NEW_TOLVANE_MOVE_MOUTH",
    "DISTORTION_V3_NEW_TOLVANE_MOVE_CHIN",       "DISTORTION_V3_NEW_TOLVANE_ZOOM_FOREHEAD",
    "DISTORTION_V3_NEW_TOLVANE_ZOOM_FACE",       "DISTORTION_V3_NEW_TOLVANE_CUT_FACE",
    "DISTORTION_V3_NEW_TOLVANE_ZOOM_CHEEK_BONE", "DISTORTION_V3_NEW_TOLVANE_ZOOM_JAW_BONE",
    "DISTORTION_V3_NEW_TOLVANE_DRAG_LIPS",       "DISTORTION_V3_NEW_TOLVANE_CORNER_EYE",
    "DISTORTION_V3_NEW_TOLVANE_SMALL_FACE",      "DISTORTION_V3_NEW_TOLVANE_LIP_ENHANCE",
    "DISTORTION_V3_NEW_TOLVANE_POINTY_CHIN",     "DISTORTION_V3_NEW_TOLVANE_VFACE",
    "DISTORTION_V3_NEW_TOLVANE_TEMPLE",          "DISTORTION_V3_NEW_TOLVANE_JUMP_EYEBROW"};

// Files of one test, removed afterwards.
class TempFiles {
public:
    ~TempFiles() {
        for (const std::string& p : m_paths) std::remove(p.c_str());
    }
    std::string write(const std::string& name, const std::string& text) {
        // Named by process: ctest runs the tests of this file in parallel.
        const std::string path = ::testing::TempDir() + "dsv3_" + std::to_string(::getpid()) + "_" + name;
        std::ofstream(path) << text;
        m_paths.push_back(path);
        return path;
    }

private:
    std::vector<std::string> m_paths;
};

// A filter with its configuration record (which the filter owns), files read.
struct Rig {
    std::unique_ptr<FaceDistortionV3Filter> filter{new FaceDistortionV3Filter()};

    explicit Rig(int reshapeType, int adjustType = 0) {
        auto* config = new vqe_filter_face_distortion_v3_st();
        config->reshapeType = reshapeType;
        config->adjustType = adjustType;
        filter->setParam(config);
        filter->loadFiles();
    }
};

// ---- keys ---------------------------------------------------------------------------

TEST(FaceDistortionV3Keys, EveryStandardKeyAddressesItsMultiplier) {
    Rig rig(0);
    for (int i = 0; i < 19; ++i) {
        SCOPED_TRACE(kStandardKeys[i]);
        EXPECT_EQ(rig.filter->setIntensity(kStandardKeys[i], 10.f + i), 0);
        EXPECT_FLOAT_EQ(rig.filter->getParamAdjust()->data()[i], 10.f + i);
        float v = -1.f;
        EXPECT_EQ(rig.filter->getIntensity(kStandardKeys[i], v), 0);
        EXPECT_FLOAT_EQ(v, 10.f + i);
    }
    // The Tolvane keys mean nothing to the standard profile.
    float v = 0.f;
    EXPECT_EQ(rig.filter->getIntensity(kTolvaneKeys[0], v), -1);
}

TEST(FaceDistortionV3Keys, EveryTolvaneKeyAddressesItsEntry) {
    Rig rig(1);
    for (int i = 0; i < 22; ++i) {
        SCOPED_TRACE(kTolvaneKeys[i]);
        EXPECT_EQ(rig.filter->setIntensity(kTolvaneKeys[i], 0.5f + i), 0);
        EXPECT_FLOAT_EQ(rig.filter->getTolvaneOrgans().data()[i], 0.5f + i);
        float v = -1.f;
        EXPECT_EQ(rig.filter->getIntensity(kTolvaneKeys[i], v), 0);
        EXPECT_FLOAT_EQ(v, 0.5f + i);
    }
    float v = 0.f;
    EXPECT_EQ(rig.filter->getIntensity(kStandardKeys[0], v), -1);
}

TEST(FaceDistortionV3Keys, AllEnableAndUnknownKeys) {
    Rig standard(0);
    standard.filter->setIntensity("DISTORTION_V3_ALL", 0.25f);
    for (int i = 0; i < 19; ++i) EXPECT_FLOAT_EQ(standard.filter->getParamAdjust()->data()[i], 0.25f);
    standard.filter->setIntensity("DISTORTION_V3_ENABLE", 0.7f);
    EXPECT_FLOAT_EQ(standard.filter->getGlobalIntensity(), 0.7f);
    EXPECT_EQ(standard.filter->setIntensity("NO_SUCH_KEY", 3.f), 0);
    float v = 42.f;
    EXPECT_EQ(standard.filter->getIntensity("NO_SUCH_KEY", v), -1);
    EXPECT_FLOAT_EQ(v, 42.f);
    for (int i = 0; i < 19; ++i) EXPECT_FLOAT_EQ(standard.filter->getParamAdjust()->data()[i], 0.25f);

    Rig tolvane(1);
    tolvane.filter->setIntensity("DISTORTION_V3_ALL", 0.4f);
    for (int i = 0; i < 22; ++i) EXPECT_FLOAT_EQ(tolvane.filter->getTolvaneOrgans().data()[i], 0.4f);
    // The global intensity belongs to the standard profile's keys only.
    tolvane.filter->setIntensity("DISTORTION_V3_ENABLE", 0.f);
    EXPECT_FLOAT_EQ(tolvane.filter->getGlobalIntensity(), 1.f);
    EXPECT_EQ(tolvane.filter->getIntensity("NO_SUCH_KEY", v), -1);
}

TEST(FaceDistortionV3Keys, OtherProfileNumbersAreTheStandardProfileEverywhere) {
    for (int type : {-1, 2, 7}) {
        SCOPED_TRACE(type);
        Rig rig(type);
        EXPECT_FALSE(rig.filter->isTolvane());
        rig.filter->setIntensity("DISTORTION_V3_ZOOM_EYE", 3.f);
        float v = 0.f;
        ASSERT_EQ(rig.filter->getIntensity("DISTORTION_V3_ZOOM_EYE", v), 0);
        EXPECT_FLOAT_EQ(v, 3.f);
        EXPECT_EQ(rig.filter->getIntensity(kTolvaneKeys[0], v), -1);
    }
}

// ---- status ---------------------------------------------------------------------

TEST(FaceDistortionV3Status, FeatureFollowsAllIsZero) {
    auto* filter = new FaceDistortionV3Filter();
    filter->setParam(new vqe_filter_face_distortion_v3_st());
    filter->loadFiles();
    FaceDistortionV3Feature feature;
    feature.attachProtocol(filter);
    EXPECT_TRUE(filter->allIsZero());
    EXPECT_EQ(feature.setIntensity("DISTORTION_V3_ZOOM_EYE", 1.f), 0);
    EXPECT_EQ(feature.getFeatureStatus() & VQE_FEATURE_STATUS_ENABLED, 0u);  // file values are all 0

    auto* tolvaneConfig = new vqe_filter_face_distortion_v3_st();
    tolvaneConfig->reshapeType = 1;
    auto* tolvane = new FaceDistortionV3Filter();
    tolvane->setParam(tolvaneConfig);
    tolvane->loadFiles();
    FaceDistortionV3Feature tolvaneFeature;
    tolvaneFeature.attachProtocol(tolvane);
    tolvaneFeature.setIntensity("DISTORTION_V3_NEW_TOLVANE_TEMPLE", -0.5f);
    EXPECT_NE(tolvaneFeature.getFeatureStatus() & VQE_FEATURE_STATUS_ENABLED, 0u);
    float v = 0.f;
    EXPECT_EQ(tolvaneFeature.getIntensity("DISTORTION_V3_NEW_TOLVANE_TEMPLE", v), 0);
    EXPECT_FLOAT_EQ(v, -0.5f);
    tolvaneFeature.setIntensity(0.f);  // "DISTORTION_V3_ALL"
    EXPECT_EQ(tolvaneFeature.getFeatureStatus() & VQE_FEATURE_STATUS_ENABLED, 0u);
    EXPECT_FLOAT_EQ(tolvaneFeature.getRememberedIntensities().at("DISTORTION_V3_ALL"), 0.f);
}

TEST(FaceDistortionV3Status, WithoutAFilterTheFeatureRefuses) {
    FaceDistortionV3Feature feature;
    float v = 0.f;
    EXPECT_EQ(feature.setIntensity("DISTORTION_V3_ZOOM_EYE", 1.f), -1);
    EXPECT_EQ(feature.getIntensity("DISTORTION_V3_ZOOM_EYE", v), -1);
    // Remembered all the same, for the filter built later.
    EXPECT_FLOAT_EQ(feature.getRememberedIntensities().at("DISTORTION_V3_ZOOM_EYE"), 1.f);
}

TEST(FaceDistortionV3Status, StandardProductReachesTheGenerator) {
    TempFiles files;
    // farEye , zoomEye , rotateEye ...: zoomEye is the second value.
    const std::string organs = files.write("organs_std.txt", "0 , 0.5 , 0 0 , 0 0 , 0 0 0 0 0 0 0 0 0 0 0 0 0 2\n");
    auto* config = new vqe_filter_face_distortion_v3_st();
    config->organsFile = organs;
    auto* filter = new FaceDistortionV3Filter();
    filter->setParam(config);
    filter->loadFiles();
    FaceDistortionV3Feature feature;
    feature.attachProtocol(filter);
    ASSERT_FLOAT_EQ(filter->getFileOrgans().zoomEye, 0.5f);
    feature.setIntensity("DISTORTION_V3_ZOOM_EYE", 2.f);
    EXPECT_NE(feature.getFeatureStatus() & VQE_FEATURE_STATUS_ENABLED, 0u);
    feature.setIntensity("DISTORTION_V3_ENABLE", 0.5f);

    const FixedFace face = FixedFaceSource::syntheticFace(720, 1280, 120.f, VRC::Vec2(360.f, 600.f));
    AIFaceInfoBase info{};
    for (int i = 0; i < 106; ++i) {
        info.points_array[i].x = face.points[static_cast<size_t>(i)].x;
        info.points_array[i].y = face.points[static_cast<size_t>(i)].y;
    }
    ASSERT_TRUE(filter->updateVertices(info, 720, 1280));
    EXPECT_FLOAT_EQ(filter->getStandardGenerator().organs().zoomEye, 1.0f * 0.5f);
    EXPECT_FLOAT_EQ(filter->getStandardGenerator().organs().farEye, 0.f);
    EXPECT_EQ(filter->getStandardGenerator().eyeType(), 2);
    // Corners of the frame follow the detection image.
    const BasicMeshVertex* v = filter->getVertices();
    EXPECT_FLOAT_EQ(v[290].x, 0.f);
    EXPECT_FLOAT_EQ(v[291].y, 1280.f);
    EXPECT_FLOAT_EQ(v[292].x, 720.f);
    EXPECT_FLOAT_EQ(v[293].u, 720.f);
    EXPECT_FLOAT_EQ(v[293].v, 1280.f);
    // An image without size is not drawn.
    EXPECT_FALSE(filter->updateVertices(info, 0, 1280));

    feature.setIntensity("DISTORTION_V3_ALL", 0.f);
    EXPECT_TRUE(filter->allIsZero());
    EXPECT_EQ(feature.getFeatureStatus() & VQE_FEATURE_STATUS_ENABLED, 0u);
    ASSERT_TRUE(filter->updateVertices(info, 720, 1280));
    for (int i = 0; i < 19; ++i) EXPECT_EQ(filter->getStandardGenerator().organs().data()[i], 0.f) << i;
}

TEST(FaceDistortionV3Status, ExclusionForwardsZeroAndRestores) {
    auto* config = new vqe_filter_face_distortion_v3_st();
    config->reshapeType = 1;
    auto* filter = new FaceDistortionV3Filter();
    filter->setParam(config);
    filter->loadFiles();
    FaceDistortionV3Feature feature;
    feature.attachProtocol(filter);
    feature.setIntensity("DISTORTION_V3_NEW_TOLVANE_ZOOM_EYE", 0.6f);
    feature.setExclusive("DISTORTION_V3_NEW_TOLVANE_ZOOM_EYE", true);
    EXPECT_FLOAT_EQ(filter->getTolvaneOrgans().zoomEye, 0.f);
    EXPECT_EQ(feature.getFeatureStatus() & VQE_FEATURE_STATUS_ENABLED, 0u);
    // While excluded a new value is remembered, not forwarded.
    feature.setIntensity("DISTORTION_V3_NEW_TOLVANE_ZOOM_EYE", 0.8f);
    EXPECT_FLOAT_EQ(filter->getTolvaneOrgans().zoomEye, 0.f);
    feature.clearExclusive();
    EXPECT_FLOAT_EQ(filter->getTolvaneOrgans().zoomEye, 0.8f);
    EXPECT_NE(feature.getFeatureStatus() & VQE_FEATURE_STATUS_ENABLED, 0u);
}

// ---- per-face records -----------------------------------------------------------

algorithm_result_face_st facesWithIds(const std::vector<int>& ids) {
    algorithm_result_face_st result;
    result.face_info.face_count = static_cast<int>(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) result.face_info.base_infos[i].id = ids[i];
    return result;
}

TEST(FaceDistortionV3PerFace, FaceIdSelectsCopiesAndIsolates) {
    Rig rig(1, 1);
    FaceDistortionV3Filter& f = *rig.filter;
    f.setIntensity("DISTORTION_V3_NEW_TOLVANE_ZOOM_EYE", 0.3f);  // no face current: shared
    f.setIntensity("DISTORTION_V3_FACE_ID", 7.9f);
    EXPECT_EQ(f.getCurrentFaceId(), 7);
    ASSERT_EQ(f.getPerFaceOrgans().count(7), 1u);
    EXPECT_FLOAT_EQ(f.getPerFaceOrgans().at(7).zoomEye, 0.3f);
    f.setIntensity("DISTORTION_V3_NEW_TOLVANE_FAR_EYE", 0.9f);
    EXPECT_FLOAT_EQ(f.getPerFaceOrgans().at(7).farEye, 0.9f);
    EXPECT_FLOAT_EQ(f.getTolvaneOrgans().farEye, 0.f);
    float v = 0.f;
    EXPECT_EQ(f.getIntensity("DISTORTION_V3_NEW_TOLVANE_FAR_EYE", v), 0);
    EXPECT_FLOAT_EQ(v, 0.9f);
    // A per-face value alone keeps the feature on.
    f.setIntensity("DISTORTION_V3_FACE_ID", -1.f);
    f.setIntensity("DISTORTION_V3_ALL", 0.f);
    EXPECT_FALSE(f.allIsZero());

    f.updateFaceList(facesWithIds({3, 7}));
    EXPECT_EQ(f.getPerFaceOrgans().count(7), 1u);
    f.updateFaceList(facesWithIds({3, 4, 5, 7}));  // face 7 is fourth, maxFaceNum is 3
    EXPECT_EQ(f.getPerFaceOrgans().count(7), 0u);
    EXPECT_TRUE(f.allIsZero());

    f.setCurrentFaceID(2);
    ASSERT_EQ(f.getPerFaceOrgans().size(), 1u);
    f.updateFaceList(facesWithIds({}));
    EXPECT_TRUE(f.getPerFaceOrgans().empty());
}

TEST(FaceDistortionV3PerFace, AFaceWithItsOwnRecordIsDrawnWithIt) {
    Rig rig(1, 1);
    FaceDistortionV3Filter& f = *rig.filter;
    f.setIntensity("DISTORTION_V3_NEW_TOLVANE_ZOOM_EYE", 0.2f);
    f.setIntensity("DISTORTION_V3_ENABLE", 0.5f);  // the standard profile's key: no effect here
    f.setIntensity("DISTORTION_V3_FACE_ID", 7.f);
    f.setIntensity("DISTORTION_V3_NEW_TOLVANE_ZOOM_EYE", 0.6f);
    f.setIntensity("DISTORTION_V3_NEW_TOLVANE_VFACE", 0.4f);
    const VQE::FixedFace synthetic = VQE::FixedFaceSource::syntheticFace(720, 1280, 200.f, VRC::Vec2(360.f, 560.f));
    AIFaceInfoBase face{};
    for (int i = 0; i < 106; ++i) {
        face.points_array[i].x = synthetic.points[static_cast<size_t>(i)].x;
        face.points_array[i].y = synthetic.points[static_cast<size_t>(i)].y;
    }
    const struct {
        int id;
        float zoomEye, vFace;
    } cases[] = {{7, 0.6f, 0.4f}, {3, 0.2f, 0.f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        face.id = c.id;
        ASSERT_TRUE(f.updateVertices(face, 720, 1280));
        EXPECT_FLOAT_EQ(f.getTolvaneGenerator().organs().zoomEye, c.zoomEye);
        EXPECT_FLOAT_EQ(f.getTolvaneGenerator().organs().vFace, c.vFace);
        // The frame corners follow the image.
        const VQE::BasicMeshVertex& last = f.getVertices()[FaceDistortionV3Filter::kTolvaneVertices - 1];
        EXPECT_FLOAT_EQ(last.x, 720.f);
        EXPECT_FLOAT_EQ(last.y, 1280.f);
    }
    EXPECT_FALSE(f.updateVertices(face, 0, 1280)) << "an image without width is not drawn";
}

TEST(FaceDistortionV3PerFace, TolvaneEyeTypeFromTheFileReachesTheGeneratorAsTwoWhenUnknown) {
    TempFiles files;
    auto* config = new vqe_filter_face_distortion_v3_st();
    config->reshapeType = 1;
    config->organsFile = files.write("eye_type.txt", "0 , 0.5 , 0 , 0 0 , 0 0 , 0 0 0 0 0 0 0 0 0 0 0 0 0 7 0 0\n");
    FaceDistortionV3Filter f;
    f.setParam(config);
    f.loadFiles();
    EXPECT_EQ(f.getTolvaneEyeType(), 7);
    AIFaceInfoBase face{};
    const VQE::FixedFace synthetic = VQE::FixedFaceSource::syntheticFace(720, 1280, 200.f, VRC::Vec2(360.f, 560.f));
    for (int i = 0; i < 106; ++i) {
        face.points_array[i].x = synthetic.points[static_cast<size_t>(i)].x;
        face.points_array[i].y = synthetic.points[static_cast<size_t>(i)].y;
    }
    ASSERT_TRUE(f.updateVertices(face, 720, 1280));
    EXPECT_EQ(f.getTolvaneGenerator().eyeType(), 2);
    EXPECT_FLOAT_EQ(f.getTolvaneGenerator().organs().zoomEye, 0.5f);
}

TEST(FaceDistortionV3PerFace, WithoutAdjustTypeTheFaceIdIsIgnored) {
    Rig rig(1, 0);
    rig.filter->setIntensity("DISTORTION_V3_FACE_ID", 7.f);
    EXPECT_EQ(rig.filter->getCurrentFaceId(), -1);
    rig.filter->setIntensity("DISTORTION_V3_NEW_TOLVANE_ZOOM_EYE", 0.3f);
    EXPECT_FLOAT_EQ(rig.filter->getTolvaneOrgans().zoomEye, 0.3f);
    EXPECT_TRUE(rig.filter->getPerFaceOrgans().empty());
}

// ---- files --------------------------------------------------------------------------

TEST(FaceDistortionV3Files, PointsFileCases) {
    TempFiles files;
    struct Case {
        const char* name;
        const char* text;
        std::vector<int> indices;
    };
    const Case cases[] = {
        {"good", "0,0.5,0.1\n 32 , -0.25 , 0.75\n105;1;2\n", {0, 32, 105}},
        {"truncated", "1,0.5,0.1\n2,0.5\n", {1}},
        {"garbage row", "1,0.5,0.1\nx,1,1\n3,1,1\n", {1}},
        {"index out of range", "4,1,1\n120,1,1\n5,1,1\n", {4}},
        {"negative index", "-1,1,1\n", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RepresentInfo> points;
        EXPECT_TRUE(FaceDistortionV3Filter::readPointsFile(files.write("points.txt", c.text), points));
        ASSERT_EQ(points.size(), c.indices.size());
        for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(points[i].index, c.indices[i]);
    }
    std::vector<RepresentInfo> points;
    ASSERT_TRUE(FaceDistortionV3Filter::readPointsFile(files.write("p.txt", "32 , -0.25 , 0.75"), points));
    EXPECT_FLOAT_EQ(points[0].weightAlong, -0.25f);
    EXPECT_FLOAT_EQ(points[0].weightAcross, 0.75f);
    EXPECT_FALSE(FaceDistortionV3Filter::readPointsFile(::testing::TempDir() + "dsv3_missing.txt", points));
    EXPECT_EQ(points.size(), 1u);
}

// A points file past the mesh's budget is refused whole: nothing of it is kept.
TEST(FaceDistortionV3Files, PointsPastTheBudgetAreRefused) {
    TempFiles files;
    std::string text;
    for (size_t i = 0; i < FaceDistortionV3Filter::kMaxControlPoints; ++i) text += "1,0.5,0.5\n";
    std::vector<RepresentInfo> points;
    ASSERT_TRUE(FaceDistortionV3Filter::readPointsFile(files.write("at_budget.txt", text), points));
    EXPECT_EQ(points.size(), FaceDistortionV3Filter::kMaxControlPoints);
    points.clear();
    calv_test::LogCapture log;
    EXPECT_FALSE(FaceDistortionV3Filter::readPointsFile(files.write("over.txt", text + "2,0.5,0.5\n"), points));
    EXPECT_TRUE(points.empty());
    EXPECT_TRUE(log.contains("more than 4096 points; refused")) << log.text();
}

TEST(FaceDistortionV3Files, StandardOrgansFileCases) {
    TempFiles files;
    // farEye c zoomEye c rotateEye zoomNose c moveNose moveMouth c zoomMouth
    // moveChin zoomForehead zoomFace cutFace smallFace zoomJawBone
    // zoomCheekBone dragLips cornerEye lipEnhance pointyChin faceSmooth eyeType
    const std::string good = "0.1,0.2,0.3 0.4,0.5 0.6,0.7 0.8 0.9 1.0 1.1 1.2 1.3 1.4 1.5 1.6 1.7 1.8 1.9 3";
    {
        Lmfiveorgan_st o;
        int32_t eye = 2;
        ASSERT_TRUE(FaceDistortionV3Filter::readStandardOrgansFile(files.write("o1.txt", good), o, eye));
        EXPECT_FLOAT_EQ(o.farEye, 0.1f);
        EXPECT_FLOAT_EQ(o.zoomEye, 0.2f);
        EXPECT_FLOAT_EQ(o.rotateEye, 0.3f);
        EXPECT_FLOAT_EQ(o.zoomNose, 0.4f);
        EXPECT_FLOAT_EQ(o.moveNose, 0.5f);
        EXPECT_FLOAT_EQ(o.moveMouth, 0.6f);
        EXPECT_FLOAT_EQ(o.zoomMouth, 0.7f);
        EXPECT_FLOAT_EQ(o.moveChin, 0.8f);
        EXPECT_FLOAT_EQ(o.zoomFace, 1.0f);
        EXPECT_FLOAT_EQ(o.cutFace, 1.1f);
        EXPECT_FLOAT_EQ(o.smallFace, 1.2f);
        EXPECT_FLOAT_EQ(o.zoomJawBone, 1.3f);
        EXPECT_FLOAT_EQ(o.zoomCheekBone, 1.4f);
        EXPECT_FLOAT_EQ(o.dragLips, 1.5f);
        EXPECT_FLOAT_EQ(o.faceSmooth, 1.9f);
        EXPECT_EQ(eye, 3);
    }
    {
        // Truncated: the values read stay, the rest keep what they had.
        Lmfiveorgan_st o;
        int32_t eye = 2;
        ASSERT_TRUE(FaceDistortionV3Filter::readStandardOrgansFile(files.write("o2.txt", "0.1,0.2,0.3 0.4"), o, eye));
        EXPECT_FLOAT_EQ(o.zoomNose, 0.4f);
        EXPECT_FLOAT_EQ(o.moveNose, 0.f);
        EXPECT_EQ(eye, 2);
    }
    {
        // A missing separator stops the reading instead of shifting values.
        Lmfiveorgan_st o;
        int32_t eye = 2;
        ASSERT_TRUE(FaceDistortionV3Filter::readStandardOrgansFile(
            files.write("o3.txt", "0.1 0.2,0.3 0.4,0.5 0.6,0.7 0.8 0.9 1.0 1.1 1.2 1.3 1.4 1.5 1.6 1.7 1.8 1.9 3"), o,
            eye));
        EXPECT_FLOAT_EQ(o.farEye, 0.1f);
        EXPECT_FLOAT_EQ(o.zoomEye, 0.f);
        EXPECT_FLOAT_EQ(o.faceSmooth, 0.f);
        EXPECT_EQ(eye, 2);
    }
    {
        Lmfiveorgan_st o;
        o.zoomEye = 0.25f;
        int32_t eye = 2;
        EXPECT_FALSE(FaceDistortionV3Filter::readStandardOrgansFile(::testing::TempDir() + "dsv3_none", o, eye));
        EXPECT_FLOAT_EQ(o.zoomEye, 0.25f);
    }
}

TEST(FaceDistortionV3Files, TolvaneOrgansFileOrder) {
    TempFiles files;
    // farEye c zoomEye c rotateEye c moveEye zoomNose c moveNose moveMouth c
    // zoomMouth moveChin zoomForehead zoomFace cutFace smallFace zoomJawBone
    // zoomCheekBone dragLips cornerEye lipEnhance pointyChin temple eyeType
    // vFace jumpEyebrow
    const std::string text = "1,2,3,4 5,6 7,8 9 10 11 12 13 14 15 16 17 18 19 20 4 21 22";
    FaceDistortionV3Filter::TolvaneOrgans o;
    int32_t eye = 2;
    ASSERT_TRUE(FaceDistortionV3Filter::readTolvaneOrgansFile(files.write("t.txt", text), o, eye));
    EXPECT_FLOAT_EQ(o.farEye, 1.f);
    EXPECT_FLOAT_EQ(o.zoomEye, 2.f);
    EXPECT_FLOAT_EQ(o.rotateEye, 3.f);
    EXPECT_FLOAT_EQ(o.moveEye, 4.f);
    EXPECT_FLOAT_EQ(o.zoomNose, 5.f);
    EXPECT_FLOAT_EQ(o.moveNose, 6.f);
    EXPECT_FLOAT_EQ(o.moveMouth, 7.f);
    EXPECT_FLOAT_EQ(o.zoomMouth, 8.f);
    EXPECT_FLOAT_EQ(o.cutFace, 12.f);
    EXPECT_FLOAT_EQ(o.smallFace, 13.f);
    EXPECT_FLOAT_EQ(o.zoomJawBone, 14.f);
    EXPECT_FLOAT_EQ(o.zoomCheekBone, 15.f);
    EXPECT_FLOAT_EQ(o.pointyChin, 19.f);
    EXPECT_FLOAT_EQ(o.temple, 20.f);
    EXPECT_EQ(eye, 4);
    EXPECT_FLOAT_EQ(o.vFace, 21.f);
    EXPECT_FLOAT_EQ(o.jumpEyebrow, 22.f);
}

TEST(FaceDistortionV3Files, LoadedOnceWithTheRecordsSettings) {
    TempFiles files;
    const std::string organs = files.write("lo.txt", "0,0.5,0 0,0 0,0 0 0 0 0 0 0 0 0 0 0 0 0 4");
    const std::string points = files.write("lp.txt", "3,0.5,0.5\n");
    auto* config = new vqe_filter_face_distortion_v3_st();
    config->organsFile = organs;
    config->pointsFile = points;
    config->maxFaceNum = 99;
    config->intensityInitialValue = 0.8f;
    FaceDistortionV3Filter filter;
    EXPECT_FALSE(filter.allIsZero());  // nothing known before the files
    filter.setParam(config);
    filter.loadFiles();
    EXPECT_EQ(filter.getMaxFaceNum(), 10);
    EXPECT_FLOAT_EQ(filter.getGlobalIntensity(), 0.8f);
    EXPECT_EQ(filter.getEyeType(), 4);
    EXPECT_EQ(filter.getControlPoints().size(), 1u);
    EXPECT_FALSE(filter.allIsZero());
    filter.loadFiles();
    EXPECT_EQ(filter.getControlPoints().size(), 1u);
    auto* negative = new vqe_filter_face_distortion_v3_st();
    negative->maxFaceNum = -3;
    FaceDistortionV3Filter other;
    other.setParam(negative);
    other.loadFiles();
    EXPECT_EQ(other.getMaxFaceNum(), 0);
}

// ---- index table ----------------------------------------------------------------

TEST(FaceDistortionV3Mesh, StandardIndexArray) {
    const std::vector<uint16_t>& idx = FaceDistortionV3Filter::standardIndices();
    ASSERT_EQ(idx.size(), 1701u);
    const std::vector<uint16_t> quad = {290, 291, 292, 293, 292, 291};
    EXPECT_EQ(std::vector<uint16_t>(idx.begin(), idx.begin() + 6), quad);
    for (size_t i = 6; i < idx.size(); ++i) ASSERT_LT(idx[i], 290) << i;
}

}  // namespace
}  // namespace VQE
