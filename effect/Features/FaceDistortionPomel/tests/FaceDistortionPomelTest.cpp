// The Pomel distortion's parser, file readers and intensity keys, without a
// GL context: which organ value each key and file position lands in, and how
// the face selector scales what the deformer receives.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "effect/Features/FaceDistortionPomel/FaceDistortionPomelFeature.h"
#include "effect/Features/FaceDistortionPomel/FaceDistortionPomelFilter.h"
#include "effect/Features/FaceDistortionPomel/parser/FaceDistortionPomelParser.h"
#include "effect/Features/FaceDistortionV3/tests/FaceParserTestSupport.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"

namespace VQE {
namespace {

const char* const kOrganKeys[] = {
    "DISTORTION_POMEL_ZOOM_EYE",        "DISTORTION_POMEL_FAR_EYE",       "DISTORTION_POMEL_ROTATE_EYE",
    "DISTORTION_POMEL_MOVE_EYE",        "DISTORTION_POMEL_ZOOM_NOSE",     "DISTORTION_POMEL_MOVE_NOSE",
    "DISTORTION_POMEL_ZOOM_MOUTH",      "DISTORTION_POMEL_MOVE_MOUTH",    "DISTORTION_POMEL_MOVE_CHIN",
    "DISTORTION_POMEL_ZOOM_FOREHEAD",   "DISTORTION_POMEL_ZOOM_FACE",     "DISTORTION_POMEL_CUT_FACE",
    "DISTORTION_POMEL_ZOOM_CHEEK_BONE", "DISTORTION_POMEL_ZOOM_JAW_BONE", "DISTORTION_POMEL_DRAG_LIPS",
    "DISTORTION_POMEL_CORNER_EYE",      "DISTORTION_POMEL_SMALL_FACE",    "DISTORTION_POMEL_LIP_ENHANCE",
    "DISTORTION_POMEL_POINTY_CHIN",     "DISTORTION_POMEL_SHRINK_CHIN",   "DISTORTION_POMEL_ROUND_EYE"};

using face_parser_test::json;

std::string writeFile(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + "dspomel_" + std::to_string(::getpid()) + "_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
    std::ofstream(path) << text;
    return path;
}

// A feature with its filter (the feature owns it).
struct Rig {
    FaceDistortionPomelFeature feature;
    FaceDistortionPomelFilter* filter = new FaceDistortionPomelFilter();
    Rig() {
        filter->setParam(new vqe_filter_face_distortion_pomel_st());
        feature.attachProtocol(filter);
    }
};

TEST(FaceDistortionPomelParser, FillsKeysAndJoinsPaths) {
    struct Case {
        const char* dir;
        const char* text;
        const char* points;
        const char* organs;
        int maxFaces;
        float initial;
        bool reuse;
    };
    const Case cases[] = {
        {"/pkg", R"({"pointsFile":"p.txt","organsFile":"o.txt","maxFaceNum":5,"intensityInitialValue":0.5,
            "rtReuseFlag":true})", "/pkg/p.txt", "/pkg/o.txt", 5, 0.5f, true},
        {"/pkg/", R"({"organsFile":"o.txt"})", "", "/pkg/o.txt", 3, 1.f, false},
        // Wrong types keep the defaults.
        {"/pkg", R"({"pointsFile":3,"maxFaceNum":"4","intensityInitialValue":"x","rtReuseFlag":1})", "", "", 3, 1.f,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FaceDistortionPomelParser parser;
        parser.setResourceDir(c.dir);
        std::unique_ptr<vqe_protocol_param_st> param(parser.createProtocol());
        auto* config = dynamic_cast<vqe_filter_face_distortion_pomel_st*>(param.get());
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(config->filterType, "FaceDistortionPomel");
        auto tree = json(c.text);
        ASSERT_TRUE(parser.parseContent(tree.get(), config));
        EXPECT_EQ(config->pointsFile, c.points);
        EXPECT_EQ(config->organsFile, c.organs);
        EXPECT_EQ(config->maxFaceNum, c.maxFaces);
        EXPECT_FLOAT_EQ(config->intensityInitialValue, c.initial);
        EXPECT_EQ(config->rtReuseFlag, c.reuse);
    }
    FaceDistortionPomelParser parser;
    face_parser_test::expectRefusesMissingInputs<vqe_filter_face_distortion_pomel_st>(parser);
}

TEST(FaceDistortionPomelFiles, OrgansFileFillsItsPositionsInOrder) {
    // farEye , zoomEye , rotateEye , moveEye zoomNose , moveNose moveMouth ,
    // zoomMouth moveChin ... shrinkChin eyeType roundEye
    const std::string full = writeFile(
        "organs.txt", "1 , 0 , 2 , 3 4 , 5 7 , 6 8 9 10 11 16 13 12 14 15 17 18 19 4 20\n");
    float values[21] = {};
    int32_t eyeType = 2;
    ASSERT_TRUE(FaceDistortionPomelFilter::readOrgansFile(full, values, eyeType));
    for (int i = 0; i < 21; ++i) EXPECT_FLOAT_EQ(values[i], static_cast<float>(i)) << i;
    EXPECT_EQ(eyeType, 4);

    // Ending after twelve values: those twelve, nothing else.
    const std::string part = writeFile("organs12.txt", "1 , 0.5 , 2 , 3 4 , 5 7 , 6 8 9 10 11");
    float some[21];
    for (float& v : some) v = -9.f;
    int32_t type = 2;
    ASSERT_TRUE(FaceDistortionPomelFilter::readOrgansFile(part, some, type));
    const int read[] = {1, 0, 2, 3, 4, 5, 7, 6, 8, 9, 10, 11};
    for (int i : read) EXPECT_NE(some[i], -9.f) << i;
    EXPECT_FLOAT_EQ(some[0], 0.5f);
    for (int i : {12, 13, 14, 15, 16, 17, 18, 19, 20}) EXPECT_FLOAT_EQ(some[i], -9.f) << i;
    EXPECT_EQ(type, 2);

    // A digit where a separator belongs stops the reading there.
    const std::string shifted = writeFile("organs_shift.txt", "1 0.5 , 2");
    float s[21] = {};
    ASSERT_TRUE(FaceDistortionPomelFilter::readOrgansFile(shifted, s, type));
    EXPECT_FLOAT_EQ(s[1], 1.f);
    EXPECT_FLOAT_EQ(s[0], 0.f);
    EXPECT_FALSE(FaceDistortionPomelFilter::readOrgansFile("/no/such/file", s, type));
    for (const std::string& p : {full, part, shifted}) std::remove(p.c_str());
}

TEST(FaceDistortionPomelFiles, PointsFileKeepsWholeRecords) {
    const std::string path = writeFile("points.txt", "3, 0.5, -0.25\n 29 ,1,2\n7, 1");
    std::vector<namespace_pomel::RepresentInfo_st> points;
    ASSERT_TRUE(FaceDistortionPomelFilter::readPointsFile(path, points));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].index, 3);
    EXPECT_FLOAT_EQ(points[0].weightAlong, 0.5f);
    EXPECT_FLOAT_EQ(points[0].weightAcross, -0.25f);
    EXPECT_EQ(points[1].index, 29);
    std::remove(path.c_str());
}

TEST(FaceDistortionPomelKeys, EveryOrganKeyAddressesItsValue) {
    Rig rig;
    for (int i = 0; i < 21; ++i) {
        SCOPED_TRACE(kOrganKeys[i]);
        EXPECT_EQ(rig.feature.setIntensity(kOrganKeys[i], 0.5f + i), 0);
        EXPECT_FLOAT_EQ(rig.filter->organValues()[i], 0.5f + i);
        float v = -1.f;
        EXPECT_EQ(rig.feature.getIntensity(kOrganKeys[i], v), 0);
        EXPECT_FLOAT_EQ(v, 0.5f + i);
    }
    float v = 42.f;
    EXPECT_EQ(rig.feature.setIntensity("NO_SUCH_KEY", 3.f), 0);
    EXPECT_EQ(rig.feature.getIntensity("NO_SUCH_KEY", v), -1);
    EXPECT_EQ(rig.feature.getIntensity("DISTORTION_POMEL_ALL", v), -1);
    EXPECT_FLOAT_EQ(v, 42.f);
    rig.feature.setIntensity("DISTORTION_POMEL_FACE_ID", 7.9f);
    EXPECT_EQ(rig.feature.getIntensity("DISTORTION_POMEL_FACE_ID", v), 0);
    EXPECT_FLOAT_EQ(v, 7.f);
}

TEST(FaceDistortionPomelKeys, WithoutAFilterTheFeatureRefuses) {
    FaceDistortionPomelFeature feature;
    float v = 0.f;
    EXPECT_EQ(feature.setIntensity("DISTORTION_POMEL_ZOOM_EYE", 1.f), -1);
    EXPECT_EQ(feature.getIntensity("DISTORTION_POMEL_ZOOM_EYE", v), -1);
    EXPECT_FLOAT_EQ(feature.getStoredParameters().at("DISTORTION_POMEL_ZOOM_EYE"), 1.f);
}

TEST(FaceDistortionPomelKeys, TheFaceSelectorScalesOnlyItsFace) {
    Rig rig;
    rig.feature.setIntensity("DISTORTION_POMEL_ZOOM_EYE", 0.8f);
    rig.feature.setIntensity("DISTORTION_POMEL_FACE_ID", 5.f);
    rig.feature.setIntensity("DISTORTION_POMEL_ALL", 0.5f);
    EXPECT_FLOAT_EQ(rig.filter->getGlobalIntensity(), 1.f);
    rig.filter->updateFacePointByFaceID(5);
    EXPECT_FLOAT_EQ(rig.filter->getDeformer().organs().zoomEye, 0.4f);
    // A face without a node is drawn undeformed while a face is selected.
    rig.filter->updateFacePointByFaceID(7);
    EXPECT_FLOAT_EQ(rig.filter->getDeformer().organs().zoomEye, 0.f);
    // Back to all faces: the global intensity again, the node stays.
    rig.feature.setIntensity("DISTORTION_POMEL_FACE_ID", -1.f);
    rig.feature.setIntensity("DISTORTION_POMEL_ALL", 0.25f);
    EXPECT_FLOAT_EQ(rig.filter->getGlobalIntensity(), 0.25f);
    ASSERT_EQ(rig.filter->getFaceIntensities().size(), 1u);
    EXPECT_FLOAT_EQ(rig.filter->getFaceIntensities().front().intensity, 0.5f);
    rig.filter->updateFacePointByFaceID(7);
    EXPECT_FLOAT_EQ(rig.filter->getDeformer().organs().zoomEye, 0.2f);
    // Selecting a face again makes no second node.
    rig.feature.setIntensity("DISTORTION_POMEL_FACE_ID", 5.f);
    EXPECT_EQ(rig.filter->getFaceIntensities().size(), 1u);
}

TEST(FaceDistortionPomelKeys, NodesOfFacesThatLeftAreDropped) {
    Rig rig;
    rig.filter->setCurrentFaceID(5);
    rig.filter->setCurrentFaceID(6);
    rig.filter->setCurrentFaceID(8);
    algorithm_result_face_st faces;
    faces.face_info.face_count = 4;
    const int ids[] = {8, 1, 2, 5};
    for (int i = 0; i < 4; ++i) faces.face_info.base_infos[i].id = ids[i];
    // maxFaceNum 3: face 5 is the fourth and does not count.
    rig.filter->updateFaceList(faces);
    ASSERT_EQ(rig.filter->getFaceIntensities().size(), 1u);
    EXPECT_EQ(rig.filter->getFaceIntensities().front().faceId, 8);
}

}  // namespace
}  // namespace VQE
