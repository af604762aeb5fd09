#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/testing/InputProbe.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/face/src/ModelFactory.h"
#include "vision/modules/face/src/ModelPredictor.h"
#include "vision/modules/face/src/PredictorContainer.h"

namespace vorpa {
namespace face2 {
namespace {

using testing::ModelOf;
using testing::NetForm;
using testing::PackNets;
using testing::TestNet;
using testing::TestNetBuilder;

// Constant heads behind a global pool: the named blobs hold the given values
// whatever the crop.
TestNet Heads(NetForm form, int side, const std::vector<std::pair<std::string, std::vector<float>>>& heads) {
    TestNetBuilder b(form, side, side, 3);
    b.GlobalPool("pool", "data");
    std::vector<std::string> names;
    for (const auto& h : heads) {
        b.Constant(h.first, "pool", h.second);
        names.push_back(h.first);
    }
    return b.Build(names);
}

TestNet BaseNet(const std::vector<float>& prob, float offset = 0.0f) {
    return Heads(NetForm::kInt16, 120,
                 {{"fc_landmark_s1", std::vector<float>(212, offset)}, {"prob", prob}, {"fc_pitch", {0.25f}},
                  {"fc_yaw", {-0.5f}}});
}

std::unique_ptr<package::ModelPackage> Open(const std::string& bytes, const std::string& row) {
    auto p = std::make_unique<package::ModelPackage>(package::packageKey(row));
    EXPECT_EQ(p->InitFromBuf(bytes.data(), static_cast<int>(bytes.size())), 0);
    return p;
}

cv::Mat Crop(int side, int seed = 1) {
    cv::Mat m(side, side, CV_8UC3);
    cv::RNG(seed).fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

TEST(FaceModelFactoryTest, ConfigurationTable) {
    struct Row {
        int type;
        const char* name;
        size_t outputs;
        int bits;
    } rows[] = {{0, "base120", 4, 16},  {1, "base160", 4, 16},    {6, "iris", 1, 16},     {8, "eyecls", 1, 8},
                {9, "pout", 1, 8},      {11, "base120det", 4, 16}, {12, "base160det", 4, 16}, {13, "detect", 0, 8},
                {14, "extra", 3, 16},   {15, "partface", 4, 16},  {16, "image", 0, 16},   {17, "slowimage", 0, 16},
                {18, "fastextra", 2, 16}};
    for (const Row& r : rows) {
        const ModelConfig c = ModelFactory::GetModelConfig(r.type);
        EXPECT_EQ(c.name, r.name);
        EXPECT_EQ(c.output_names.size(), r.outputs) << r.name;
        EXPECT_EQ(c.input_bits, r.bits) << r.name;
        EXPECT_EQ(c.mean, 128);
        EXPECT_EQ(c.input_names, std::vector<std::string>{"data"});
    }
    for (int type : {2, 3, 4, 5, 7, 10, 19, -1}) {
        const ModelConfig c = ModelFactory::GetModelConfig(type);
        EXPECT_TRUE(c.name.empty() && c.output_names.empty() && c.input_bits == 0 && c.mean == 0) << type;
    }
    EXPECT_EQ(ModelFactory::GetPartConfig(4).name, "iris");
    EXPECT_EQ(ModelFactory::GetPartConfig(6).name, "extra");
    EXPECT_EQ(ModelFactory::GetPartConfig(7).name, "fastextra");
    EXPECT_TRUE(ModelFactory::GetPartConfig(0).name.empty());
    EXPECT_EQ(ModelFactory::GetActionConfig(1).name, "pout");
    EXPECT_TRUE(ModelFactory::GetActionConfig(2).name.empty());

    const auto& all = align::SkipLayers::extra_skip_layers;
    const auto& fast = align::SkipLayers::fastextra_skip_layers;
    ASSERT_EQ(all.size(), 45u);
    ASSERT_EQ(fast.size(), 17u);
    EXPECT_TRUE(std::equal(fast.begin(), fast.end(), all.begin()));
    EXPECT_EQ(all[16], "prob");
    EXPECT_EQ(all[17], "topdown0_proj_facemask.0");
    EXPECT_EQ(all[44], "prob2");
}

// The probe: after a run the input blob holds the crop minus 128.
TEST(FaceModelPredictorTest, WritesBytesMinus128InTheInputWidth) {
    const std::string bytes = PackNets({ModelOf("w16", Heads(NetForm::kInt16, 6, {{"out", {1}}})),
                                        ModelOf("w8", Heads(NetForm::kInt8, 6, {{"out", {1}}}))},
                                       "face");
    auto pkg = Open(bytes, "face");
    for (int bits : {16, 8}) {
        SCOPED_TRACE(bits);
        // "data" among the kept blobs, so the engine does not reuse its memory.
        ModelPredictor p(*pkg, bits == 16 ? "w16" : "w8", {"data"}, {"out", "data"}, bits, 0);
        ASSERT_TRUE(p.ready());
        const cv::Mat crop = Crop(6, bits);
        ASSERT_EQ(p.Predict(crop), 0);
        EXPECT_EQ(testing::CompareInputWithCrop(p.GetBrevaltoOutput("data"), crop, bits), "");
        EXPECT_NEAR(OutputValue(p.GetBrevaltoOutput("out"), 0), 1.0f, 1e-3f);
        // A crop larger than the input blob is refused before any write.
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(p.Predict(Crop(7)), -104);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(testing::CompareInputWithCrop(p.GetBrevaltoOutput("data"), crop, bits), "");
    }
}

TEST(FaceModelPredictorTest, AMissingModelNeverRuns) {
    const std::string bytes = PackNets({ModelOf("w16", Heads(NetForm::kInt16, 6, {{"out", {1}}}))}, "face");
    auto pkg = Open(bytes, "face");
    ::testing::internal::CaptureStderr();
    ModelPredictor p(*pkg, "nothere", {"data"}, {"out"}, 16, 128);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Extract model name: nothere fail."), std::string::npos) << log;
    EXPECT_FALSE(p.ready());
    EXPECT_EQ(p.Predict(Crop(6)), -105);
    EXPECT_EQ(p.SkipLayer("out"), -105);
    EXPECT_EQ(p.GetBrevaltoOutput("out").data, nullptr);

    ::testing::internal::CaptureStderr();
    ModelPredictor broken(std::string("not a network"), "w", 1, {"data"}, {"out"}, 16, 128);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("CreateNet name:"), std::string::npos);
    EXPECT_EQ(broken.Predict(Crop(6)), -105);
}

// Fixed-point heads decode as v * 2^-e: landmark offsets whatever fraction
// length the head got.
TEST(FaceModelPredictorTest, FixedPointOutputsDecodeByTheirFraction) {
    for (float v : {700.0f, 1.5f, -0.375f}) {
        const std::string bytes = PackNets({ModelOf("base120", BaseNet({0.9f, 0, 0}, v))}, "face");
        auto pkg = Open(bytes, "face");
        BasePredictor p(false, false, false, *pkg);
        ASSERT_EQ(p.Predict(Crop(120), true), 0);
        const cv::Mat l = p.GetLandmark();
        ASSERT_EQ(l.cols, 280);
        EXPECT_EQ(l.at<float>(0, 0), v) << "exactly representable";
        EXPECT_EQ(l.at<float>(1, 105), v);
        EXPECT_EQ(l.at<float>(0, 106), 0.0f);
        EXPECT_NEAR(p.GetPitch(), 0.25f, 1e-3f);
        EXPECT_NEAR(p.GetYaw(), -0.5f, 1e-3f);
    }
}

// The two ends of the fraction lengths a head gets: 0 (values too large for
// any fraction bit) and 8, in both fixed-point widths.  A value between two
// steps decodes as its rounded code times 2^-fl.
TEST(FaceModelPredictorTest, FractionLengthsZeroAndEightDecodeAsCodeTimesPowerOfTwo) {
    struct Case {
        NetForm form;
        float value;
        int fl;
    } cases[] = {{NetForm::kInt16, 1500.0f, 0}, {NetForm::kInt16, 1500.4f, 0}, {NetForm::kInt16, 5.3f, 8},
                 {NetForm::kInt16, -7.9f, 8},   {NetForm::kInt8, 100.0f, 0},    {NetForm::kInt8, -99.6f, 0},
                 {NetForm::kInt8, 0.3f, 8},     {NetForm::kInt8, -0.49f, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.form) << " bits, " << c.value);
        const float want = static_cast<float>(std::lround(std::ldexp(c.value, c.fl))) * std::ldexp(1.0f, -c.fl);
        const bool wide = c.form == NetForm::kInt16;
        // 16-bit heads through the base landmark decoder, 8-bit ones through
        // the eye-closed classifier (the networks of those input widths).
        const std::string name = wide ? "base120" : "eyecls";
        const std::string blob_name = wide ? "fc_landmark_s1" : "prob";
        const TestNet net = wide ? Heads(c.form, 120,
                                         {{"fc_landmark_s1", std::vector<float>(212, c.value)},
                                          {"prob", {0.5f, 0, 0}}, {"fc_pitch", {0}}, {"fc_yaw", {0}}})
                                 : Heads(c.form, 40, {{"prob", {c.value, c.value}}});
        auto pkg = Open(PackNets({ModelOf(name, net)}, "face"), "face");
        ModelPredictor raw(*pkg, name, {"data"}, {blob_name}, wide ? 16 : 8, 128);
        ASSERT_EQ(raw.Predict(Crop(wide ? 120 : 40)), 0);
        const brevalto::LayerOutput blob = raw.GetBrevaltoOutput(blob_name);
        ASSERT_EQ(blob.fl, c.fl);
        EXPECT_EQ(OutputValue(blob, OutputCount(blob) - 1), want);
        if (wide) {
            BasePredictor p(false, false, false, *pkg);
            ASSERT_EQ(p.Predict(Crop(120), true), 0);
            const cv::Mat l = p.GetLandmark();
            EXPECT_EQ(l.at<float>(0, 0), want);
            EXPECT_EQ(l.at<float>(1, 105), want);
        } else {
            ActionPredictor p(0, *pkg);
            ASSERT_EQ(p.Predict(Crop(40)), 0);
            EXPECT_EQ(p.GetResult(), (std::vector<float>{want, want}));
        }
    }
}

struct ContainerWith {
    explicit ContainerWith(const std::vector<float>& prob, const std::vector<float>& det = {0.90625f},
                           const std::vector<float>& eye = {0.5f, 0.5f}, const std::vector<float>& pout = {0.5f, 0}) {
        const std::string bytes =
            PackNets({ModelOf("base120", BaseNet(prob)), ModelOf("base120det", BaseNet(det)),
                      ModelOf("partface", BaseNet(det)), ModelOf("eyecls", Heads(NetForm::kInt8, 40, {{"prob", eye}})),
                      ModelOf("pout", Heads(NetForm::kInt8, 56, {{"prob", pout}}))},
                     "face");
        pkg = Open(bytes, "face");
        c.InitStage1(0x42, *pkg);
    }
    std::unique_ptr<package::ModelPackage> pkg;
    PredictorContainer c{120};
};

TEST(FacePredictorContainerTest, ScoreThresholds) {
    struct Case {
        std::vector<float> prob;
        bool pass;
        float face, occlusion;
    } cases[] = {
        {{0.3f, 0.5f, 0.15f}, true, 0.45f, 0.15f},
        {{0.3f, 0.5f, 0.05f}, false, 0, 0},
        {{0.0f, 0.0f, 0.4375f}, true, 0.4375f, 0.4375f},  // p2 alone above 0.4
    };
    for (const Case& k : cases) {
        ContainerWith w(k.prob);
        cv::Mat l;
        face::ProbOutput prob;
        float pitch = 0, yaw = 0;
        EXPECT_EQ(w.c.BasePredict(Crop(120), l, prob, pitch, yaw), k.pass) << k.prob[0] << "," << k.prob[2];
        if (k.pass) {
            EXPECT_NEAR(prob.face, k.face, 1e-3f);
            EXPECT_NEAR(prob.occlusion, k.occlusion, 1e-3f);
            EXPECT_NEAR(yaw, -0.5f, 1e-3f);
            EXPECT_EQ(l.cols, 280);
        }
    }
    // Detection at 0.9 (0.90625 is the nearest fixed-point value above):
    // passes; 0.89 does not.
    for (float det : {0.90625f, 0.89f}) {
        ContainerWith w({0.5f, 0, 0}, {det});
        cv::Mat l;
        face::ProbOutput prob;
        float pitch = 0, yaw = 0;
        EXPECT_EQ(w.c.BasePredictDet(Crop(120), l, prob, pitch, yaw), det > 0.9f) << det;
        EXPECT_EQ(prob.occlusion, 0.0f);
    }
}

TEST(FacePredictorContainerTest, EyeClosedAndPoutUseTheirOwnClass) {
    // Values near the limits that fixed point stores exactly: the eye is
    // closed below 0.2 on the second value, pout below 0.005 on the first.
    struct Case {
        std::vector<float> eye, pout;
        bool closed, pouting;
    } cases[] = {
        {{0.9f, 0.1875f}, {0.00390625f, 0.0f}, true, true},
        {{0.1f, 0.203125f}, {0.0051f, 0.0f}, false, false},
    };
    for (const Case& k : cases) {
        ContainerWith w({0.5f, 0, 0}, {0.95f}, k.eye, k.pout);
        EXPECT_EQ(w.c.EyeClosedPredict(Crop(40)), k.closed);
        EXPECT_EQ(w.c.PoutPredict(Crop(56)), k.pouting);
    }
    PredictorContainer fresh(120);
    EXPECT_FALSE(fresh.EyeClosedPredict(Crop(40)));  // stage 1 not ready
}

TEST(FacePredictorContainerTest, MissingNetworksAnswerNoFace) {
    const std::string bytes = PackNets({ModelOf("partface", BaseNet({0.95f}))}, "face");
    auto pkg = Open(bytes, "face");
    PredictorContainer c(160);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(c.InitStage1(0x2, *pkg));
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(c.Stage1Usable(0));
    cv::Mat l;
    face::ProbOutput prob;
    float pitch = 0, yaw = 0;
    EXPECT_FALSE(c.BasePredict(Crop(160), l, prob, pitch, yaw));
    EXPECT_FALSE(c.EyeClosedPredict(Crop(40)));
}

// The refinement network: mouth and teeth in the window at rows 96+ and
// columns 64+, the face mask from the origin, and the selector's choice.
struct Stage2 {
    Stage2() {
        const std::string main = PackNets({ModelOf("base120", BaseNet({0.9f, 0, 0}))}, "face");
        pkg = Open(main, "face");
        c.InitStage1(0, *pkg);
        std::vector<float> mouth(4 * 128 * 128), face(2 * 256 * 256, 0.5f);
        for (size_t i = 0; i < mouth.size(); ++i) mouth[i] = (i % 4 == 1) ? 1.0f : (i % 4 == 2) ? 0.5f : 0.25f;
        const TestNet extra = Heads(NetForm::kInt16, 256,
                                    {{"fc", std::vector<float>(480, 2.0f)}, {"prob", mouth}, {"prob2", face}});
        std::vector<float> fastMouth(4 * 96 * 96, 1.0f);
        const TestNet fast = Heads(NetForm::kInt16, 224, {{"fc", std::vector<float>(480, 3.0f)}, {"prob", fastMouth}});
        extraBytes = PackNets({ModelOf("extra", extra), ModelOf("iris", Heads(NetForm::kInt16, 48,
                                                                              {{"pred_landmark", std::vector<float>(40, 1)}}))},
                              "face_extra");
        fastBytes = PackNets({ModelOf("fastextra", fast)}, "face_extra_fast");
    }
    std::unique_ptr<package::ModelPackage> pkg;
    PredictorContainer c{120};
    std::string extraBytes, fastBytes;
};

face::MatComposeMaskOutput Masks(int n) {
    face::MatComposeMaskOutput m;
    m.mouth = cv::Mat::zeros(n, n, CV_8UC1);
    m.teeth = cv::Mat::zeros(n, n, CV_8UC1);
    m.face = cv::Mat::zeros(256, 256, CV_8UC1);
    return m;
}

TEST(FacePredictorContainerTest, MasksLandInTheirWindows) {
    Stage2 s;
    const std::string key = package::packageKey("face_extra");
    ASSERT_TRUE(s.c.InitStage2(0x100 | 0x800, key, s.extraBytes.data(), s.extraBytes.size()));
    face::MatComposeMaskOutput m = Masks(256);
    cv::Mat points;
    ASSERT_TRUE(s.c.ExtraInfoPredict(Crop(256), points, m, false, true, true));
    ASSERT_EQ(points.cols, 240);
    EXPECT_NEAR(points.at<float>(1, 239), 2.0f, 1e-3f);
    cv::Mat window = cv::Mat::zeros(256, 256, CV_8UC1);
    window(cv::Rect(64, 96, 128, 128)).setTo(1);
    EXPECT_EQ(cv::countNonZero(m.mouth != 0), 128 * 128);
    EXPECT_EQ(cv::countNonZero((m.mouth == 255) & (window == 1)), 128 * 128);
    EXPECT_EQ(cv::countNonZero((m.teeth == 127) & (window == 1)), 128 * 128);
    EXPECT_EQ(cv::countNonZero(m.face == 127), 256 * 256);
}

TEST(FacePredictorContainerTest, SelectorPicksTheVariantAndRefusesMismatches) {
    Stage2 s;
    const std::string key = package::packageKey("face_extra");
    // Fast mode with only the fast package: no stage-2 package, refused.
    ASSERT_TRUE(s.c.InitStage2Fast(package::packageKey("face_extra_fast"), s.fastBytes.data(), s.fastBytes.size()));
    face::MatComposeMaskOutput fast = Masks(224);
    cv::Mat points;
    EXPECT_FALSE(s.c.ExtraInfoPredict(Crop(224), points, fast, true, true, false));
    ASSERT_TRUE(s.c.InitStage2(0x100, key, s.extraBytes.data(), s.extraBytes.size()));
    // Fast mouth: 96 x 96 at rows 96+ and columns 64+.
    ASSERT_TRUE(s.c.ExtraInfoPredict(Crop(224), points, fast, true, true, false));
    EXPECT_EQ(cv::countNonZero(fast.mouth), 96 * 96);
    EXPECT_EQ(cv::countNonZero(fast.mouth(cv::Rect(64, 96, 96, 96))), 96 * 96);
    EXPECT_NEAR(points.at<float>(0, 0), 3.0f, 1e-3f);
    // The face mask cannot be had in fast mode.
    EXPECT_FALSE(s.c.ExtraInfoSelector(fast, true, false, true));
    // Buffers of the other mode's side are refused.
    face::MatComposeMaskOutput normal = Masks(256);
    EXPECT_FALSE(s.c.ExtraInfoSelector(normal, true, true, false));
    EXPECT_FALSE(s.c.ExtraInfoSelector(fast, false, true, false));
    // Each normal combination gets its own predictor.
    std::vector<PartPredictor*> seen;
    for (int m = 0; m < 4; ++m) {
        ASSERT_TRUE(s.c.ExtraInfoSelector(normal, false, m & 1, m & 2));
        ASSERT_NE(s.c.current(), nullptr);
        EXPECT_EQ(s.c.current()->kind(), 6);
        for (PartPredictor* p : seen) EXPECT_NE(p, s.c.current());
        seen.push_back(s.c.current());
    }
    ASSERT_TRUE(s.c.ExtraInfoSelector(normal, false, false, false));
    EXPECT_EQ(s.c.current(), seen[0]);
}

TEST(FacePredictorContainerTest, IrisAddsTheMeanIris) {
    Stage2 s;
    ASSERT_TRUE(s.c.InitStage2(0x800, package::packageKey("face_extra"), s.extraBytes.data(), s.extraBytes.size()));
    cv::Mat points;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(s.c.IrisPredict(Crop(48), points));  // no mean iris yet
    ::testing::internal::GetCapturedStderr();
    for (int i = 0; i < 40; ++i) s.c.landmarks().MeanIris.push_back(static_cast<float>(i));
    ASSERT_TRUE(s.c.IrisPredict(Crop(48), points));
    EXPECT_NEAR(points.at<float>(0, 3), 1.0f + 6, 1e-3f);
    EXPECT_NEAR(points.at<float>(1, 3), 1.0f + 7, 1e-3f);
    PredictorContainer early(120);
    EXPECT_FALSE(early.InitStage2(0x800, "k", s.extraBytes.data(), s.extraBytes.size()));
}

}  // namespace
}  // namespace face2
}  // namespace vorpa
