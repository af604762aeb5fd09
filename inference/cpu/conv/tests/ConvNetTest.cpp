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

}  // namespace
}  // namespace brevalto
