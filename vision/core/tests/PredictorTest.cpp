#include <gtest/gtest.h>

#include <malloc.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/Predictor.h"
#include "vision/core/ValueConversions.h"
#include "vision/core/testing/TestNets.h"

namespace vorpa {
namespace {

using private_utils::predict::ModelOutput;
using private_utils::predict::Predictor;
using testing::NetForm;
using testing::Tap;
using testing::TestNet;
using testing::TestNetBuilder;

// Three channels passed through: out = in.
TestNet PassThrough(NetForm form, int h = 4, int w = 5) {
    return TestNetBuilder(form, h, w, 3).Shift("out", "data", {{0}, {1}, {2}}, 1).Build({"out"});
}

int InitWith(Predictor& p, const TestNet& net, int bit_width, int mean) {
    ::testing::internal::CaptureStdout();
    const int rc = p.Init(net.config, net.weight.data(), static_cast<int>(net.weight.size()), net.inputs, net.outputs,
                          bit_width, mean);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    if (rc != 0) ADD_FAILURE() << printed;
    return rc;
}

template <class T>
std::vector<T> Values(const ModelOutput& v) {
    const T* p = static_cast<const T*>(v.data);
    return p ? std::vector<T>(p, p + int64_t{v.batch} * v.height * v.width * v.channels) : std::vector<T>();
}

bool AllZero(const ModelOutput& v) {
    return !v.data && v.batch == 0 && v.height == 0 && v.width == 0 && v.channels == 0 && v.element_size == 0 &&
           v.fraction == 0;
}

TEST(PredictorTest, RefusesEverythingBeforeInit) {
    Predictor p;
    EXPECT_FALSE(p.ready());
    EXPECT_EQ(p.Predict(cv::Mat(4, 5, CV_8UC3, cv::Scalar::all(1))), -102);
    EXPECT_EQ(p.NetReshape(8, 8), -102);
    EXPECT_TRUE(AllZero(p.GetRawOutput("out")));
}

TEST(PredictorTest, AnOutputNameTheNetworkLacksFailsInit) {
    TestNet net = PassThrough(NetForm::kFloat);
    net.outputs = {"out", "missing"};
    Predictor p;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(p.Init(net.config, net.weight.data(), static_cast<int>(net.weight.size()), net.inputs, net.outputs, 32,
                     0),
              -105);
    ::testing::internal::GetCapturedStdout();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("missing"), std::string::npos);
    EXPECT_FALSE(p.ready());
    EXPECT_EQ(p.Predict(cv::Mat(4, 5, CV_8UC3, cv::Scalar::all(1))), -102);
}

TEST(PredictorTest, FloatInputIsMeanSubtractedAndScaledForBytes) {
    const struct {
        int value, mean;
        float want;
    } cases[] = {{128, 128, 0.0f}, {255, 0, 0.99609375f}, {0, 128, -0.5f}};
    for (const auto& c : cases) {
        Predictor p;
        ASSERT_EQ(InitWith(p, PassThrough(NetForm::kFloat), 32, c.mean), 0);
        ASSERT_EQ(p.Predict(cv::Mat(4, 5, CV_8UC3, cv::Scalar::all(c.value))), 0);
        for (const char* blob : {"data", "out"}) {
            const ModelOutput v = p.GetRawOutput(blob);
            EXPECT_EQ(v.element_size, 4);
            EXPECT_EQ(Values<float>(v), std::vector<float>(60, c.want)) << blob << " " << c.value;
        }
    }
    // A float image is taken as it is, minus the mean.
    Predictor p;
    ASSERT_EQ(InitWith(p, PassThrough(NetForm::kFloat), 32, 2), 0);
    ASSERT_EQ(p.Predict(cv::Mat(4, 5, CV_32FC3, cv::Scalar::all(2.5))), 0);
    EXPECT_EQ(Values<float>(p.GetRawOutput("out")), std::vector<float>(60, 0.5f));
}

TEST(PredictorTest, RefusesUnusableInputsWithoutWriting) {
    Predictor p;
    ASSERT_EQ(InitWith(p, PassThrough(NetForm::kFloat), 32, 0), 0);
    ASSERT_EQ(p.Predict(cv::Mat(4, 5, CV_8UC3, cv::Scalar::all(7))), 0);
    const std::vector<float> before = Values<float>(p.GetRawOutput("data"));
    cv::Mat big(4, 12, CV_8UC3, cv::Scalar::all(1));
    const struct {
        const char* what;
        cv::Mat image;
    } cases[] = {
        {"16-bit image", cv::Mat(4, 5, CV_16UC3, cv::Scalar::all(9))},
        {"larger than the blob", cv::Mat(5, 5, CV_8UC3, cv::Scalar::all(9))},
        {"not continuous", big(cv::Rect(0, 0, 5, 4))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(p.Predict(c.image), -104) << c.what;
        EXPECT_EQ(Values<float>(p.GetRawOutput("data")), before) << c.what;
    }
    Predictor twelve;
    ASSERT_EQ(InitWith(twelve, PassThrough(NetForm::kFloat), 12, 0), 0);
    for (int type : {CV_8UC3, CV_16UC3, CV_32FC3})
        EXPECT_EQ(twelve.Predict(cv::Mat(4, 5, type, cv::Scalar::all(1))), -104) << type;
}

TEST(PredictorTest, FloatPredictorOverAnInt8BlobIsRefusedAndWritesNothing) {
    Predictor p;
    ASSERT_EQ(InitWith(p, PassThrough(NetForm::kInt8), 32, 0), 0);
    // Mark the 60-byte input blob and everything the net holds after it.
    const ModelOutput in = p.GetRawOutput("data");
    ASSERT_EQ(in.element_size, 1);
    std::memset(in.data, 0x5A, 60);
    const ModelOutput out = p.GetRawOutput("out");
    std::memset(out.data, 0x3C, 60);
    EXPECT_EQ(p.Predict(cv::Mat(4, 5, CV_8UC3, cv::Scalar::all(200))), -104);
    EXPECT_EQ(Values<signed char>(p.GetRawOutput("data")), std::vector<signed char>(60, 0x5A));
    EXPECT_EQ(Values<signed char>(p.GetRawOutput("out")), std::vector<signed char>(60, 0x3C));
    // And the other way round: an 8-bit predictor over a float blob.
    Predictor q;
    ASSERT_EQ(InitWith(q, PassThrough(NetForm::kFloat), 8, 0), 0);
    EXPECT_EQ(q.Predict(cv::Mat(4, 5, CV_8UC3, cv::Scalar::all(200))), -104);
}

TEST(PredictorTest, FixedPointInputsEqualTheMeanSubtraction) {
    cv::Mat image(4, 5, CV_8UC3);
    cv::randu(image, 0, 256);
    {
        Predictor p;
        ASSERT_EQ(InitWith(p, PassThrough(NetForm::kInt8), 8, 128), 0);
        ASSERT_EQ(p.Predict(image), 0);
        std::vector<signed char> want(60);
        SubtractMean(image, want.data(), 128);
        EXPECT_EQ(Values<signed char>(p.GetRawOutput("data")), want);
        EXPECT_EQ(Values<signed char>(p.GetRawOutput("out")), want);  // passed through
    }
    {
        Predictor p;
        ASSERT_EQ(InitWith(p, PassThrough(NetForm::kInt16), 16, 128), 0);
        ASSERT_EQ(p.Predict(image), 0);
        std::vector<short> want(60);
        SubtractMean16(image, want.data(), 128);
        EXPECT_EQ(Values<short>(p.GetRawOutput("data")), want);
        EXPECT_EQ(Values<short>(p.GetRawOutput("out")), want);
    }
}

TEST(PredictorTest, ReshapeFollowsTheInputSize) {
    Predictor p;
    ASSERT_EQ(InitWith(p, PassThrough(NetForm::kFloat), 32, 0), 0);
    EXPECT_EQ(p.NetReshape(5, 4), 0);
    EXPECT_EQ(p.NetReshape(9, 7), 0);
    ASSERT_EQ(p.Predict(cv::Mat(7, 9, CV_8UC3, cv::Scalar::all(64))), 0);
    const ModelOutput v = p.GetRawOutput("out");
    EXPECT_EQ(v.height, 7);
    EXPECT_EQ(v.width, 9);
    EXPECT_EQ(v.channels, 3);
    EXPECT_EQ(Values<float>(v), std::vector<float>(7 * 9 * 3, 0.25f));
}

TEST(PredictorTest, MissingBlobGivesAnAllZeroView) {
    Predictor p;
    ASSERT_EQ(InitWith(p, PassThrough(NetForm::kFloat), 32, 0), 0);
    ::testing::internal::CaptureStdout();
    const ModelOutput v = p.GetRawOutput("nowhere");
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("can't find nowhere"), std::string::npos);
    EXPECT_TRUE(AllZero(v));
}

TEST(PredictorTest, FailedInitLeavesThePredictorNotReady) {
    Predictor p;
    const TestNet net = PassThrough(NetForm::kFloat);
    ASSERT_EQ(InitWith(p, net, 32, 0), 0);
    ASSERT_TRUE(p.ready());
    ::testing::internal::CaptureStdout();
    // Weights cut short: the bounded build refuses them.
    EXPECT_EQ(p.Init(net.config, net.weight.data(), static_cast<int>(net.weight.size()) - 1, net.inputs, net.outputs,
                     32, 0),
              -105);
    EXPECT_EQ(p.Init("not a network", net.weight.data(), static_cast<int>(net.weight.size()), net.inputs, net.outputs,
                     32, 0),
              -105);
    EXPECT_EQ(p.Init(net.config, nullptr, 0, net.inputs, net.outputs, 32, 0), -105);
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(p.ready());
    EXPECT_EQ(p.Predict(cv::Mat(4, 5, CV_8UC3, cv::Scalar::all(1))), -102);
}

TEST(PredictorTest, ReloadsReplaceTheNetworkWithoutLeaking) {
    const TestNet net = PassThrough(NetForm::kFloat, 16, 16);
    Predictor p;
    ASSERT_EQ(InitWith(p, net, 32, 0), 0);
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 100; ++i) ASSERT_EQ(InitWith(p, net, 32, 0), 0);
    const size_t after = mallinfo2().uordblks;
    // One leaked network holds its blobs (16 x 16 x 3 floats twice) and more.
    EXPECT_LT(after, before + 4096) << before << " -> " << after;
    ASSERT_EQ(p.Predict(cv::Mat(16, 16, CV_8UC3, cv::Scalar::all(128))), 0);
}

// A module's path: build the nets, pack them under the module's key, take
// them out of the package and run them.
TEST(TestNetsTest, PackedNetsRunThroughAPredictor) {
    const TestNet heads = TestNetBuilder(NetForm::kFloat, 8, 8, 3)
                              .Shift("peaks", "data", {{0, 1, -2}, {1, 0, 0}}, 2)
                              .Pool("pooled", "peaks", 2)
                              .Constant("score", "pooled", {0.25f, -3.0f})
                              .Build({"peaks", "pooled", "score"});
    const std::string bytes = testing::PackNets({testing::ModelOf("det", heads)}, "hand.detect", {{"det_input_w", 8}});
    ASSERT_FALSE(bytes.empty());
    package::ModelPackage pkg(package::packageKey("hand.detect"));
    ASSERT_EQ(pkg.InitFromBuf(bytes.data(), static_cast<int>(bytes.size())), 0);
    std::map<std::string, std::string> entry;
    ASSERT_EQ(pkg.Extract("det", entry), 0);
    std::map<std::string, int> ints;
    ASSERT_EQ(pkg.Extract(ints), 0);
    EXPECT_EQ(ints["det_input_w"], 8);

    Predictor p;
    ::testing::internal::CaptureStdout();
    const int rc = p.Init(entry["config"], entry["weight"].data(), static_cast<int>(entry["weight"].size()), {"data"},
                          heads.outputs, 32, 0);
    ASSERT_EQ(rc, 0) << ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStdout();
    cv::Mat image(8, 8, CV_8UC3, cv::Scalar::all(0));
    image.at<cv::Vec3b>(5, 2) = cv::Vec3b(255, 128, 0);  // the bright dot
    ASSERT_EQ(p.Predict(image), 0);

    // Channel 0 reads (y + 1, x - 2): its peak sits at (4, 4); channel 1 at (5, 2).
    const ModelOutput peaks = p.GetRawOutput("peaks");
    ASSERT_EQ(peaks.channels, 2);
    const std::vector<float> pv = Values<float>(peaks);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(pv[(y * 8 + x) * 2 + 0], (y == 4 && x == 4) ? 255.0f / 256 : 0.0f) << y << "," << x;
            EXPECT_EQ(pv[(y * 8 + x) * 2 + 1], (y == 5 && x == 2) ? 0.5f : 0.0f) << y << "," << x;
        }
    const ModelOutput pooled = p.GetRawOutput("pooled");
    EXPECT_EQ(pooled.height, 4);
    EXPECT_EQ(pooled.width, 4);
    const std::vector<float> qv = Values<float>(pooled);
    EXPECT_EQ(qv[(2 * 4 + 2) * 2 + 0], 255.0f / 256);
    EXPECT_EQ(qv[(2 * 4 + 1) * 2 + 1], 0.5f);
    EXPECT_EQ(Values<float>(p.GetRawOutput("score")), (std::vector<float>{0.25f, -3.0f}));
}

TEST(TestNetsTest, FixedPointHeadsKeepTheirPlaces) {
    for (NetForm form : {NetForm::kInt8, NetForm::kInt16}) {
        SCOPED_TRACE(static_cast<int>(form));
        const TestNet net = TestNetBuilder(form, 6, 6, 1)
                                .Shift("peak", "data", {{0, -1, 1}}, 1)
                                .Pool("pooled", "peak", 3)
                                .Constant("score", "pooled", {0.75f, -0.5f})
                                .Build({"peak", "pooled", "score"});
        Predictor p;
        ASSERT_EQ(InitWith(p, net, static_cast<int>(form), 0), 0);
        cv::Mat image(6, 6, CV_8UC1, cv::Scalar::all(0));
        image.at<unsigned char>(2, 3) = 100;
        ASSERT_EQ(p.Predict(image), 0);
        const ModelOutput peak = p.GetRawOutput("peak");
        ASSERT_EQ(peak.element_size, form == NetForm::kInt8 ? 1 : 2);
        std::vector<int> got;
        if (form == NetForm::kInt8)
            for (signed char v : Values<signed char>(peak)) got.push_back(v);
        else
            for (short v : Values<short>(peak)) got.push_back(v);
        std::vector<int> want(36, 0);
        want[3 * 6 + 2] = 100;  // reads (y - 1, x + 1)
        EXPECT_EQ(got, want);
        const ModelOutput score = p.GetRawOutput("score");
        ASSERT_EQ(score.channels, 2);
        std::vector<float> values;
        for (int i = 0; i < 2; ++i) {
            const int raw = form == NetForm::kInt8 ? static_cast<const signed char*>(score.data)[i]
                                                   : static_cast<const short*>(score.data)[i];
            values.push_back(std::ldexp(static_cast<float>(raw), -score.fraction));
        }
        EXPECT_EQ(values, (std::vector<float>{0.75f, -0.5f}));
    }
}

}  // namespace
}  // namespace vorpa
