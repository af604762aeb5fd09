#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/VisionCommon.h"
#include "vision/core/testing/PackageFixtures.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/foot/src/FootDetector.h"
#include "vision/modules/foot/src/FootGlobalResMgr.h"
#include "vision/modules/foot/src/FootLRClassifier.h"
#include "vision/modules/foot/src/KeypointDetector.h"

namespace vorpa {
namespace {

using module::foot::FOOT_MODEL_DETECTOR;
using module::foot::FOOT_MODEL_KPS2D;
using module::foot::FOOT_MODEL_LR;
using module::foot::FootDetector;
using module::foot::FootGlobalResMgr;
using module::foot::FootLRClassifier;
using module::foot::Joint2d;
using module::foot::Joint3d;
using module::foot::KeypointDetector;
using testing::ModelOf;
using testing::NetForm;
using testing::PackNets;
using testing::TestNet;
using testing::TestNetBuilder;

TestNet ConstantNet(NetForm form, int side, const std::string& output, const std::vector<float>& values) {
    return TestNetBuilder(form, side, side, 3).GlobalPool("g", "data").Constant(output, "g", values).Build({output});
}

// 66 points spread over the crop as fractions, then the scores' raw values.
std::vector<float> KeypointValues(const std::vector<float>& tail) {
    std::vector<float> v;
    for (int i = 0; i < 66; ++i) {
        v.push_back(0.25f + 0.5f * float(i % 11) / 10.0f);
        v.push_back(0.2f + 0.6f * float(i / 11) / 5.0f);
    }
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
}

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

KeypointDetector MakeKeypoints() { return KeypointDetector(FootGlobalResMgr::GetInstance()->params[0]); }

TEST(FootGlobalResMgrTest, SlotsAndTemplateSurviveARelease) {
    FootGlobalResMgr* res = FootGlobalResMgr::GetInstance();
    ASSERT_NE(res, nullptr);
    const struct {
        const char* name;
        int w, h, bits;
        const char* output;
    } slots[] = {{"kps2d", 128, 128, 16, "fc"},
                 {"detector", 256, 256, 16, "regression_headers.0.3"},
                 {"lr", 112, 112, 16, "output"},
                 {"legseg", 160, 160, 8, "prob"}};
    for (int i = 0; i < 4; ++i) {
        const auto& p = res->params[size_t(i)];
        EXPECT_EQ(p.model_name, slots[i].name);
        EXPECT_EQ(p.input_width, slots[i].w);
        EXPECT_EQ(p.input_height, slots[i].h);
        EXPECT_EQ(p.bits, slots[i].bits);
        EXPECT_EQ(p.mean, 128);
        EXPECT_EQ(p.output_names.front(), slots[i].output);
        EXPECT_EQ(p.config_key, "config");
        EXPECT_EQ(p.weight_key, "weight");
    }
    EXPECT_EQ(res->params[1].output_names.size(), 6u);
    EXPECT_FLOAT_EQ(res->footTemplate[0], -0.402888f);
    EXPECT_FLOAT_EQ(res->footTemplate[65 * 3 + 2], 5.908801f);
    const auto before = res->footTemplate;
    FootGlobalResMgr::releaseSelf();
    FootGlobalResMgr* again = FootGlobalResMgr::GetInstance();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->footTemplate, before);
    EXPECT_EQ(again->params[3].input_width, 160);
}

TEST(FootKeypointTest, PresenceAndSecondScoreFollowTheirValues) {
    const struct {
        float v132, v133;
        float presence, second;
        float tolerance;
    } cases[] = {
        {0.0f, 0.0f, 0.5f, 0.5f, 1e-3f},
        {4.0f, -4.0f, 0.0f, 1.0f, 1e-3f},
        {-4.0f, 4.0f, 1.0f, 0.0f, 1e-3f},
    };
    for (const auto& c : cases) {
        const std::string pack = PackNets(
            {ModelOf("kps2d", ConstantNet(NetForm::kInt16, 128, "fc", KeypointValues({c.v132, c.v133})))}, "foot");
        KeypointDetector kp = MakeKeypoints();
        ASSERT_EQ(kp.LoadModelFromBuff(FOOT_MODEL_KPS2D, Bytes(pack), int(pack.size())), 0);
        std::vector<Joint2d> points;
        float presence = -1.0f, second = -1.0f;
        Joint3d shank{7.0f, 8.0f, 9.0f};
        ASSERT_EQ(kp.detectKeypoint(cv::Mat(128, 128, CV_8UC3, cv::Scalar::all(90)), points, presence, second,
                                    false, shank),
                  0);
        EXPECT_NEAR(presence, c.presence, c.tolerance) << c.v132;
        EXPECT_NEAR(second, c.second, c.tolerance) << c.v133;
        EXPECT_FLOAT_EQ(shank.x, 7.0f);  // untouched without the shank
        ASSERT_EQ(points.size(), 66u);
        // Point 0 at fractions (0.25, 0.2) of a 128 x 128 crop (within the
        // fixed-point step of the constant head).
        EXPECT_NEAR(points[0].x, 32.0f, 0.2f);
        EXPECT_NEAR(points[0].y, 25.6f, 0.2f);
        EXPECT_EQ(points[0].score, 1.0f);
    }
}

TEST(FootKeypointTest, ShankGivesUnitVectorAndSecondOne) {
    const std::string pack = PackNets(
        {ModelOf("kps2d", ConstantNet(NetForm::kInt16, 128, "fc", KeypointValues({0.0f, 1.0f, 2.0f, 2.0f})))},
        "foot");
    KeypointDetector kp = MakeKeypoints();
    ASSERT_EQ(kp.LoadModelFromBuff(FOOT_MODEL_KPS2D, Bytes(pack), int(pack.size())), 0);
    std::vector<Joint2d> points;
    float presence = 0, second = 0;
    Joint3d shank;
    ASSERT_EQ(kp.detectKeypoint(cv::Mat(128, 128, CV_8UC3, cv::Scalar::all(90)), points, presence, second, true,
                                shank),
              0);
    EXPECT_EQ(second, 1.0f);
    EXPECT_NEAR(shank.x, 1.0f / 3.0f, 1e-3f);
    EXPECT_NEAR(shank.y, 2.0f / 3.0f, 1e-3f);
    EXPECT_NEAR(std::sqrt(shank.x * shank.x + shank.y * shank.y + shank.z * shank.z), 1.0f, 1e-5f);
}

TEST(FootKeypointTest, ShortOutputsAreRefusedAndLeaveTheResults) {
    const struct {
        int tail;
        bool shank;
    } cases[] = {{1, false}, {2, true}, {3, true}};
    for (const auto& c : cases) {
        const std::string pack = PackNets(
            {ModelOf("kps2d", ConstantNet(NetForm::kInt16, 128, "fc", KeypointValues(std::vector<float>(size_t(c.tail), 0.1f))))},
            "foot");
        KeypointDetector kp = MakeKeypoints();
        ASSERT_EQ(kp.LoadModelFromBuff(FOOT_MODEL_KPS2D, Bytes(pack), int(pack.size())), 0);
        std::vector<Joint2d> points(3);
        float presence = 0.25f, second = 0.75f;
        Joint3d shank;
        EXPECT_EQ(kp.detectKeypoint(cv::Mat(64, 64, CV_8UC3), points, presence, second, c.shank, shank),
                  VORPA_ERR_NET)
            << c.tail;
        EXPECT_EQ(points.size(), 3u);
        EXPECT_EQ(presence, 0.25f);
        EXPECT_EQ(second, 0.75f);
    }
}

TEST(FootKeypointTest, MapsFractionsToTheCropSize) {
    KeypointDetector kp = MakeKeypoints();
    std::vector<Joint2d> out;
    ASSERT_EQ(kp.mapLocaltoOrigin({{64.0f, 64.0f, 0.5f}}, out, 256, 64), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(out[0].x, 128.0f);
    EXPECT_FLOAT_EQ(out[0].y, 32.0f);
    EXPECT_FLOAT_EQ(out[0].score, 0.5f);
}

TEST(FootKeypointTest, NotLoadedGivesMinus102) {
    KeypointDetector kp = MakeKeypoints();
    std::vector<Joint2d> points;
    float p = 0, s = 0;
    Joint3d shank;
    EXPECT_EQ(kp.detectKeypoint(cv::Mat(128, 128, CV_8UC3), points, p, s, false, shank), VORPA_ERR_NOT_INITED);
}

TEST(FootBaseModelTest, PackageSettingsOverrideSizeAndBits) {
    // A float network is only readable when "kps2d_bits" says so.
    const TestNet net = ConstantNet(NetForm::kFloat, 96, "fc", KeypointValues({0.0f, 0.0f}));
    const std::string pack =
        PackNets({ModelOf("kps2d", net)}, "foot", {{"kps2d_bits", 32}, {"kps2d_input_w", 96}, {"kps2d_input_h", 80}});
    KeypointDetector kp = MakeKeypoints();
    ASSERT_EQ(kp.LoadModelFromBuff(FOOT_MODEL_KPS2D, Bytes(pack), int(pack.size())), 0);
    EXPECT_EQ(kp.bits(), 32);
    EXPECT_EQ(kp.inputWidth(), 96);
    EXPECT_EQ(kp.inputHeight(), 80);
    std::vector<Joint2d> points;
    float p = 0, s = 0;
    Joint3d shank;
    ASSERT_EQ(kp.detectKeypoint(cv::Mat(128, 128, CV_8UC3, cv::Scalar::all(50)), points, p, s, false, shank), 0);
    EXPECT_NEAR(points[0].x, 32.0f, 1e-3f);

    KeypointDetector plain = MakeKeypoints();
    const std::string without = PackNets({ModelOf("kps2d", ConstantNet(NetForm::kInt16, 128, "fc", KeypointValues({0, 0})))}, "foot");
    ASSERT_EQ(plain.LoadModelFromBuff(FOOT_MODEL_KPS2D, Bytes(without), int(without.size())), 0);
    EXPECT_EQ(plain.bits(), 16);
    EXPECT_EQ(plain.inputWidth(), 128);
}

TEST(FootBaseModelTest, LoadFailures) {
    KeypointDetector kp = MakeKeypoints();
    EXPECT_EQ(kp.LoadModelFromBuff(FOOT_MODEL_KPS2D, nullptr, 10), VORPA_ERR_NULL_BUFFER);
    const std::string garbage(64, 'x');
    EXPECT_EQ(kp.LoadModelFromBuff(FOOT_MODEL_KPS2D, Bytes(garbage), int(garbage.size())), VORPA_ERR_MODEL_LOAD);
    const std::string other = PackNets({ModelOf("lr", ConstantNet(NetForm::kInt16, 112, "output", {0, 0}))}, "foot");
    EXPECT_EQ(kp.LoadModelFromBuff(FOOT_MODEL_KPS2D, Bytes(other), int(other.size())), VORPA_ERR_MODEL_LOAD);
    EXPECT_FALSE(kp.loaded());
    EXPECT_EQ(kp.LoadModel(FOOT_MODEL_KPS2D, "/nonexistent/foot.model"), VORPA_ERR_MODEL_LOAD);
}

TEST(FootLRClassifierTest, SoftmaxOfTheSecondClass) {
    const struct {
        float a, b, probability;
    } cases[] = {{0.0f, 0.0f, 0.5f}, {0.0f, 2.0f, 1.0f / (1.0f + std::exp(-2.0f))}, {3.0f, -3.0f, 1.0f / (1.0f + std::exp(6.0f))}};
    for (const auto& c : cases) {
        const std::string pack =
            PackNets({ModelOf("lr", ConstantNet(NetForm::kInt16, 112, "output", {c.a, c.b}))}, "foot");
        FootLRClassifier lr(FootGlobalResMgr::GetInstance()->params[2]);
        ASSERT_EQ(lr.LoadModelFromBuff(FOOT_MODEL_LR, Bytes(pack), int(pack.size())), 0);
        float probability = -1.0f;
        ASSERT_EQ(lr.pred(cv::Mat(112, 112, CV_8UC3, cv::Scalar::all(10)), probability), 0);
        EXPECT_NEAR(probability, c.probability, 1e-3f);
    }
}

TEST(FootLRClassifierTest, NotLoadedAndShortOutputLeaveTheProbability) {
    FootLRClassifier lr(FootGlobalResMgr::GetInstance()->params[2]);
    float probability = 0.3f;
    EXPECT_EQ(lr.pred(cv::Mat(112, 112, CV_8UC3), probability), VORPA_ERR_NOT_INITED);
    const std::string pack = PackNets({ModelOf("lr", ConstantNet(NetForm::kInt16, 112, "output", {1.0f}))}, "foot");
    ASSERT_EQ(lr.LoadModelFromBuff(FOOT_MODEL_LR, Bytes(pack), int(pack.size())), 0);
    EXPECT_EQ(lr.pred(cv::Mat(112, 112, CV_8UC3, cv::Scalar::all(10)), probability), VORPA_ERR_NET);
    EXPECT_EQ(probability, 0.3f);
}

TestNet DetectorNet() {
    TestNetBuilder b(NetForm::kInt16, 64, 64, 3);
    b.GlobalPool("g", "data");
    std::vector<std::string> outs;
    for (int i = 0; i < 3; ++i) {
        outs.push_back("regression_headers." + std::to_string(i) + ".3");
        b.Constant(outs.back(), "g", {0, 0, 0, 0});
    }
    for (int i = 0; i < 3; ++i) {
        outs.push_back("classification_headers." + std::to_string(i) + ".3");
        b.Constant(outs.back(), "g", {1, -1});
    }
    return b.Build(outs);
}

TEST(FootBoxDetectorTest, LoadsTheDetectorEntryWithTheLongerSideOf256) {
    const std::string pack = PackNets({ModelOf("detector", DetectorNet())}, "foot");
    FootDetector det;
    ASSERT_EQ(det.LoadModelFromBuff(FOOT_MODEL_KPS2D, Bytes(pack), int(pack.size())), 0);
    EXPECT_EQ(det.maxSideLen(), 256);
    const std::string path = testing::writeTestFile("foot_detector.model", pack);
    FootDetector fromFile;
    EXPECT_EQ(fromFile.LoadModel(FOOT_MODEL_DETECTOR, path.c_str()), 0);
}

TEST(FootBoxDetectorTest, MissingEntryOrWeightGivesMinus5) {
    // The package reader always gives an entry both keys, so the nearest
    // fault is an entry whose network cannot be built.
    vpack::ModelSpec broken = ModelOf("detector", DetectorNet());
    broken.config = "not a network";
    const std::string cases[] = {
        PackNets({ModelOf("kps2d", DetectorNet())}, "foot"),
        PackNets({broken}, "foot"),
        std::string(100, 'z'),
    };
    for (const auto& pack : cases) {
        FootDetector det;
        EXPECT_EQ(det.LoadModelFromBuff(FOOT_MODEL_DETECTOR, Bytes(pack), int(pack.size())), VORPA_ERR_MODEL_LOAD);
    }
    FootDetector det;
    EXPECT_EQ(det.LoadModelFromBuff(FOOT_MODEL_DETECTOR, nullptr, 0), VORPA_ERR_MODEL_LOAD);
    EXPECT_EQ(det.LoadModel(FOOT_MODEL_DETECTOR, "/nonexistent/foot.model"), VORPA_ERR_MODEL_LOAD);
}

}  // namespace
}  // namespace vorpa
