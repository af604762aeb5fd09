#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inference/core/Thrustor.h"
#include "inference/cpu/conv/tests/ConvTestSupport.h"
#include "inference/cpu/conv/tests/GemmTestSupport.h"
#include "inference/testing/References.h"

namespace brevalto {
namespace {

using testing::AppendValues;
using testing::RandomValues;

// Two float 1x1 convolutions (8 -> 16 with ReLU, 16 -> 8) built from a
// description text and a weight buffer by the run object, run through the
// choice, and reshaped to a larger input.
TEST(ConvNetTest, PointwiseConvolutionsBuildRunAndReshape) {
    const std::string text =
        "C\n"
        "1 2 1234\n"
        "DataV2 img 1 2 3 8 4 0 0\n"
        "Convolution c1 16 1 1 1 1 0 0 1 1 4 0 4 0 4 0 img c1\n"
        "Convolution c2 8 1 1 1 1 0 0 1 0 4 0 4 0 4 0 c1 out\n";
    const std::vector<float> w1 = RandomValues(16 * 8, 1), b1 = RandomValues(16, 2);
    const std::vector<float> w2 = RandomValues(8 * 16, 3), b2 = RandomValues(8, 4);
    std::vector<signed char> weights;
    AppendValues(weights, w1);
    AppendValues(weights, b1);
    AppendValues(weights, w2);
    AppendValues(weights, b2);
    AppendValues(weights, std::vector<int32_t>{1234});

    Thrustor t;
    ::testing::internal::CaptureStdout();
    const int rc = t.CreateNet(text.c_str(), weights.data(), static_cast<int64_t>(weights.size()), {"out"});
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(rc, 0) << printed;
    EXPECT_EQ(t.GetWeightLen(), static_cast<int>(weights.size()) - 4);
    t.setThreads(4);

    for (const auto& size : {std::pair<int, int>{3, 2}, std::pair<int, int>{40, 30}}) {
        const int w = size.first, h = size.second;
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        if (w != 3) {
            ASSERT_EQ(t.ReInferShape(w, h), 0);
        }
        const std::vector<float> in = RandomValues(static_cast<size_t>(h) * w * 8, 5);
        ASSERT_EQ(t.SetInput("img", in.data(), static_cast<int>(in.size() * 4)), 0);
        ASSERT_EQ(t.Inference(), 0);
        const LayerOutput out = t.Extract("out");
        ASSERT_EQ(out.height * out.width * out.channel, h * w * 8);
        const std::vector<double> mid = testing::ReferenceGemm(in, w1, b1, h * w, 8, 16, 1);
        const std::vector<double> ref = testing::ReferenceGemm(std::vector<float>(mid.begin(), mid.end()), w2, b2,
                                                               h * w, 16, 8, 0);
        const float* got = static_cast<const float*>(out.data);
        for (size_t i = 0; i < ref.size(); ++i) ASSERT_NEAR(got[i], ref[i], 1e-4) << i;
    }
}

// A 3x3 convolution (indirect), a stride-2 depthwise convolution and a
// transposed convolution built from a description text: the network plans
// the transposed layer's columns in its shared column memory, and the
// result follows the three references; the threads do not change it.
TEST(ConvNetTest, SpatialTransposedChainBuildsAndRuns) {
    const std::string text =
        "C\n"
        "1 3 1234\n"
        "DataV2 img 1 8 10 3 4 0 0\n"
        "Convolution c1 8 3 3 1 1 1 1 1 1 4 0 4 0 4 0 img c1\n"
        "DepthwiseSeparableConvolution d 8 3 3 2 2 1 1 1 0 4 0 4 0 4 0 c1 d\n"
        "ConvTranspose2d up 4 1 4 4 2 2 1 1 0 0 1 0 4 0 4 0 4 0 d out\n";
    const std::vector<float> w1 = RandomValues(8 * 9 * 3, 1), b1 = RandomValues(8, 2);
    const std::vector<float> wd = RandomValues(9 * 8, 3), bd = RandomValues(8, 4);  // [tap][channel]
    const std::vector<float> wu = RandomValues(4 * 16 * 8, 5), bu = RandomValues(4, 6);
    std::vector<signed char> weights;
    for (const auto* v : {&w1, &b1, &wd, &bd, &wu, &bu}) AppendValues(weights, *v);
    AppendValues(weights, std::vector<int32_t>{1234});

    const std::vector<float> in = RandomValues(8 * 10 * 3, 7);
    const std::vector<double> r1 = testing::ReferenceConv2D({1, 8, 10, 3, 8, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                                                            in, w1, b1);
    std::vector<float> wd_ref(wd.size());
    for (int c = 0; c < 8; ++c)
        for (int t = 0; t < 9; ++t) wd_ref[c * 9 + t] = wd[t * 8 + c];
    const std::vector<double> r2 = testing::ReferenceConv2D({1, 8, 10, 8, 8, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 8, 0},
                                                            std::vector<float>(r1.begin(), r1.end()), wd_ref, bd);
    const std::vector<double> ref = testing::ReferenceConvTranspose2D(
        {1, 4, 5, 8, 4, 1, 4, 2, 1, 8, 10, 0}, std::vector<float>(r2.begin(), r2.end()), wu, bu);

    std::vector<float> first;
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        Thrustor t;
        ::testing::internal::CaptureStdout();
        const int rc = t.CreateNet(text.c_str(), weights.data(), static_cast<int64_t>(weights.size()), {"out"});
        const std::string printed = ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(rc, 0) << printed;
        t.setThreads(threads);
        ASSERT_EQ(t.SetInput("img", in.data(), static_cast<int>(in.size() * 4)), 0);
        ASSERT_EQ(t.Inference(), 0);
        const LayerOutput out = t.Extract("out");
        ASSERT_EQ(std::vector<int>({out.height, out.width, out.channel}), std::vector<int>({8, 10, 4}));
        const float* got = static_cast<const float*>(out.data);
        for (size_t i = 0; i < ref.size(); ++i) ASSERT_NEAR(got[i], ref[i], 1e-4) << i;
        if (first.empty())
            first.assign(got, got + ref.size());
        else
            EXPECT_EQ(std::vector<float>(got, got + ref.size()), first);
    }
}

}  // namespace
}  // namespace brevalto
