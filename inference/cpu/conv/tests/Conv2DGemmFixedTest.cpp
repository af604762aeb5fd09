#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "inference/core/tests/KernelForms.h"
#include "inference/cpu/conv/Conv2DGemmInt16Arm.h"
#include "inference/cpu/conv/Conv2DGemmInt8Arm.h"
#include "inference/cpu/conv/tests/ConvTestSupport.h"
#include "inference/testing/References.h"

namespace brevalto {
namespace {

using testing::AppendValues;
using testing::ConvRun;
using testing::FixedSum;
using testing::LayerHarness;

struct FixedCase {
    int n, h, w, cin, cout, relu, use_bias;
};

// A 1x1 fixed-point layer: input fl 5, weights fl 6, 4-byte bias stored at
// the sum's fraction length 11 (taken as it is), output fl 7.
std::string FixedLine(const FixedCase& k, int type, const std::string& name = "c") {
    const std::string t = std::to_string(type);
    return "Convolution " + name + " " + std::to_string(k.cout) + " 1 1 1 1 0 0 " + std::to_string(k.use_bias) + " " +
           std::to_string(k.relu) + " " + t + " 6 4 11 " + t + " 7 data " + name + "\n";
}

template <class T>
std::vector<int> RunFixed(const FixedCase& k, int threads, const char** kernel, std::string* printed = nullptr) {
    const int lim = sizeof(T) == 1 ? 127 : 2047;
    std::mt19937 rng(k.cin * 31 + k.cout);
    std::uniform_int_distribution<int> d(-lim, lim), b(-50000, 50000);
    std::vector<T> input(static_cast<size_t>(k.n) * k.h * k.w * k.cin), weights(static_cast<size_t>(k.cout) * k.cin);
    std::vector<int32_t> bias(k.cout);
    for (T& v : input) v = static_cast<T>(d(rng));
    for (T& v : weights) v = static_cast<T>(d(rng));
    for (int32_t& v : bias) v = b(rng);
    std::vector<signed char> buffer;
    AppendValues(buffer, weights);
    if (k.use_bias) AppendValues(buffer, bias);
    LayerHarness h;
    h.net_.setThreads(threads);
    h.AddInput("data", k.n, k.h, k.w, k.cin, 5, input);
    ConvRun run(h);
    int consumed = 0;
    EXPECT_EQ(run.Build(FixedLine(k, sizeof(T)), buffer, consumed), 0) << run.printed();
    EXPECT_EQ(consumed, static_cast<int>(buffer.size()));
    EXPECT_EQ(run.layer().runtime_type_, kConvGemm);
    if (sizeof(T) == 2) {
        auto* s = dynamic_cast<Conv2DGemmInt16Arm*>(run.layer().runtime_.get());
        EXPECT_TRUE(s);
        if (s) *kernel = s->kernelName();
    } else {
        auto* s = dynamic_cast<Conv2DGemmInt8Arm*>(run.layer().runtime_.get());
        EXPECT_TRUE(s);
        if (s) *kernel = s->kernelName();
    }
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(run.GuardsIntact());
    if (printed) *printed = run.printed();
    const std::vector<T> got = run.Output<T>();
    // The reference, computed on the same operands.
    std::vector<int> in(input.begin(), input.end()), w(weights.begin(), weights.end());
    std::vector<int> bz(k.cout, 0);
    if (k.use_bias) bz.assign(bias.begin(), bias.end());
    const FixedSum rule = sizeof(T) == 2 && k.cin > 512 ? FixedSum::kSum64 : FixedSum::kSum32;
    const std::vector<int> want =
        testing::ReferenceFixedGemm(in, w, bz, k.n * k.h * k.w, k.cin, k.cout, 7 - 6 - 5, k.relu, 11, rule,
                                    sizeof(T) == 1 ? -128 : -2047, sizeof(T) == 1 ? 127 : 2047);
    EXPECT_EQ(std::vector<int>(got.begin(), got.end()), want);
    return std::vector<int>(got.begin(), got.end());
}

class Conv2DGemmFixedTest : public testing::KernelFormTest {};

TEST_P(Conv2DGemmFixedTest, Int16LayersOverEveryImageAndThreadCount) {
    const FixedCase cases[] = {{2, 3, 5, 8, 16, 0, 1},   {2, 7, 7, 64, 32, 1, 1},  {1, 20, 20, 64, 24, 2, 1},
                               {2, 4, 4, 60, 4, 0, 0},   {1, 40, 40, 24, 3, 1, 1}, {2, 5, 3, 1024, 24, 0, 1},
                               {1, 9, 9, 600, 16, 2, 1}, {1, 3, 3, 520, 20, 0, 1}};
    for (const FixedCase& k : cases) {
        SCOPED_TRACE(std::to_string(k.cin) + " -> " + std::to_string(k.cout) + " n " + std::to_string(k.n));
        const char* one = "";
        const char* four = "";
        const auto a = RunFixed<short>(k, 1, &one);
        const auto b = RunFixed<short>(k, 4, &four);
        EXPECT_EQ(a, b);
        EXPECT_STREQ(one, Conv2DGemmInt16Arm::Choose(k.cin, k.cout).name);
    }
}

TEST_P(Conv2DGemmFixedTest, Int8LayersOverEveryImageAndThreadCount) {
    const FixedCase cases[] = {{2, 3, 5, 8, 8, 0, 1},    {2, 7, 7, 32, 24, 1, 1}, {1, 20, 20, 144, 16, 2, 1},
                               {2, 4, 4, 16, 12, 0, 0},  {1, 30, 30, 72, 4, 1, 1}, {2, 5, 3, 3, 7, 2, 1},
                               {1, 28, 28, 64, 64, 0, 1}, {2, 9, 9, 24, 16, 1, 1}};
    for (const FixedCase& k : cases) {
        SCOPED_TRACE(std::to_string(k.cin) + " -> " + std::to_string(k.cout) + " n " + std::to_string(k.n));
        const char* one = "";
        const char* four = "";
        EXPECT_EQ(RunFixed<signed char>(k, 1, &one), RunFixed<signed char>(k, 4, &four));
        EXPECT_STREQ(one, Conv2DGemmInt8Arm::Choose(k.cin, k.cout).name);
    }
}

CALV_KERNEL_FORMS(Conv2DGemmFixedTest);

TEST(Conv2DGemmFixedRefusalTest, GroupedLayersAndForeignWeightTypesFailTheBuild) {
    // A grouped 1x1 int8 layer ("Conv2D" form: group 2, 16 -> 16 channels).
    {
        LayerHarness h;
        h.AddInput("data", 1, 2, 2, 16, 0, std::vector<signed char>(64, 1));
        ConvRun run(h);
        ASSERT_EQ(run.ParseConv2D("Conv2D g 2 16 16 1 1 1 1 1 1 0 0 0 0 0 0 1 0 4 0 1 0 data g\n"), 0) << run.printed();
        std::vector<signed char> weights(16 * 8, 1);
        int consumed = -5;
        EXPECT_EQ(run.SetParam(weights, consumed), 2);
        EXPECT_EQ(consumed, -5);
        EXPECT_NE(run.printed().find("g grouped"), std::string::npos) << run.printed();
    }
    // int8 weights for an int16 layer.
    {
        LayerHarness h;
        h.AddInput("data", 1, 2, 2, 8, 0, std::vector<short>(32, 1));
        ConvRun run(h);
        ASSERT_EQ(run.Parse("Convolution m 16 1 1 1 1 0 0 0 0 1 0 4 0 2 0 data m\n"), 0) << run.printed();
        std::vector<signed char> weights(16 * 8, 1);
        int consumed = 0;
        EXPECT_EQ(run.SetParam(weights, consumed), 2);
        EXPECT_NE(run.printed().find("m fixed-point GEMM needs weights of type 2"), std::string::npos)
            << run.printed();
    }
}

TEST(Conv2DGemmFixedRefusalTest, SharedWeightsBindTheSameKernel) {
    LayerHarness h;
    std::vector<signed char> input(2 * 2 * 32);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<signed char>(i * 7 % 200 - 100);
    h.AddInput("data", 1, 2, 2, 32, 0, input);
    std::vector<signed char> weights(24 * 32);
    for (size_t i = 0; i < weights.size(); ++i) weights[i] = static_cast<signed char>(i * 13 % 255 - 127);
    std::vector<signed char> outputs[2];
    for (int i = 0; i < 2; ++i) {
        ConvRun run(h);
        int consumed = 0;
        ASSERT_EQ(run.Build("Convolution s 24 1 1 1 1 0 0 0 0 1 0 4 0 1 -4 data s\n", weights, consumed), 0)
            << run.printed();
        auto* s = dynamic_cast<Conv2DGemmInt8Arm*>(run.layer().runtime_.get());
        ASSERT_TRUE(s);
        EXPECT_STREQ(s->kernelName(), "forward_int8_n8x_k16x");
        ASSERT_EQ(run.Run(), 0);
        outputs[i] = run.Output<signed char>();
        EXPECT_EQ(run.printed().find("NOT_IMPLEMENTED"), std::string::npos);
    }
    EXPECT_EQ(outputs[0], outputs[1]);
}

// Where the vector kernels exist the int8 layer packs its weights for the
// pair product at bind and runs that; the bits are those of the kernel its
// weight layout names, which runs when the portable forms are forced.
TEST(Conv2DGemmFixedInt8Test, PairProductGivesTheChosenKernelsBits) {
    struct Case {
        int cin, cout;
    };
    for (const Case c : {Case{32, 24}, Case{24, 20}, Case{8, 8}, Case{13, 7}}) {
        LayerHarness h;
        std::vector<signed char> input(3 * 5 * c.cin);
        for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<signed char>(i * 37 % 256 - 128);
        h.AddInput("data", 1, 3, 5, c.cin, 0, input);
        std::vector<signed char> weights(static_cast<size_t>(c.cout) * c.cin);
        for (size_t i = 0; i < weights.size(); ++i) weights[i] = static_cast<signed char>(i * 13 % 256 - 128);
        std::vector<signed char> outputs[2];
        for (int forced = 0; forced < 2; ++forced) {
            ForcePortableKernels(forced == 1);
            ConvRun run(h);
            int consumed = 0;
            char line[128];
            std::snprintf(line, sizeof line, "Convolution s %d 1 1 1 1 0 0 0 0 1 0 4 0 1 -6 data s\n", c.cout);
            ASSERT_EQ(run.Build(line, weights, consumed), 0) << run.printed();
            auto* s = dynamic_cast<Conv2DGemmInt8Arm*>(run.layer().runtime_.get());
            ASSERT_TRUE(s);
            EXPECT_EQ(s->pairPacked(), forced == 0 && CpuHasAvx2Fma()) << c.cin << " to " << c.cout;
            ASSERT_EQ(run.Run(), 0);
            outputs[forced] = run.Output<signed char>();
            ForcePortableKernels(false);
        }
        EXPECT_EQ(outputs[0], outputs[1]) << c.cin << " to " << c.cout;
    }
}

}  // namespace
}  // namespace brevalto
