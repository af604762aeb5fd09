#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inference/core/Thrustor.h"
#include "inference/core/tests/WeightBytes.h"
#include "inference/cpu/tests/RecurrentTestSupport.h"

namespace brevalto {
namespace {

using testing::WeightBytes;

std::vector<float> Floats(const LayerOutput& v) {
    const float* p = static_cast<const float*>(v.data);
    return p ? std::vector<float>(p, p + v.num * v.height * v.width * v.channel) : std::vector<float>();
}

// A network of an input, an LSTM and a layer normalisation of its states,
// built from its description text and weights: the LSTM state carries from
// one inference to the next until the network is reset.
TEST(RecurrentNetTest, DescriptionLinesBuildAndTheNetworkResetClearsTheState) {
    const int I = 2, H = 4;
    WeightBytes wb;
    testing::PutFloats(wb, testing::RandomValues(4 * H * I, 1));
    testing::PutFloats(wb, testing::RandomValues(4 * H * H, 2));
    testing::PutFloats(wb, testing::RandomValues(4 * H, 3));
    wb.f32(0.0f).f32(1e-5f);  // layer normalisation: epsilon, no gamma and beta
    wb.i32(1234);
    const auto weights = wb.exact();
    const std::string text =
        "C\n1 2 1234\n"
        "DataV2 seq 1 1 1 2 4 0 0\n"
        "LSTM lstm 4 1 tanh sigmoid 0 0 0 4 0 0 0 0 0 seq state\n"
        "LayerNorm ln 1 0 0 4 0 4 0 4 0 state out\n";
    Thrustor t;
    ::testing::internal::CaptureStdout();
    const int rc = t.CreateNet(text.c_str(), weights.get(), static_cast<int64_t>(wb.size()), {"out", "state"});
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(rc, 0) << printed;
    const std::vector<float> x = {0.5f, -1.0f};
    auto run = [&] {
        EXPECT_EQ(t.SetInput("seq", x.data(), 8), 0);
        EXPECT_EQ(t.Inference(), 0);
        return Floats(t.Extract("state"));
    };
    const auto first = run();
    ASSERT_EQ(first.size(), static_cast<size_t>(H));
    const auto normalised = Floats(t.Extract("out"));
    double mean = 0;
    for (float v : normalised) mean += v;
    EXPECT_NEAR(mean, 0.0, 1e-5);
    const auto second = run();
    EXPECT_NE(second, first);  // the same input from the carried state
    ThrustorReset(&t);
    EXPECT_EQ(run(), first);
}

}  // namespace
}  // namespace brevalto
