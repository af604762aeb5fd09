#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "inference/core/tests/WeightBytes.h"
#include "inference/cpu/InstanceNormLayer.h"
#include "inference/core/CpuFeatures.h"
#include "inference/testing/LayerHarness.h"

namespace brevalto {
namespace {

using testing::LayerHarness;
using testing::WeightBytes;

// Plain per-channel statistics in double over the P pixels of the first
// image; values already in real terms.  Returns the real results.
std::vector<double> Reference(const std::vector<double>& v, int pixels, int c, double eps, const float* gamma,
                              const float* beta, bool relu) {
    std::vector<double> y(static_cast<size_t>(pixels) * c);
    for (int k = 0; k < c; ++k) {
        double s = 0, q = 0;
        for (int p = 0; p < pixels; ++p) {
            s += v[p * c + k];
            q += v[p * c + k] * v[p * c + k];
        }
        const double mean = s / pixels;
        const double inv = 1.0 / std::sqrt(q / pixels - mean * mean + eps);
        for (int p = 0; p < pixels; ++p) {
            double r = (v[p * c + k] - mean) * inv;
            if (gamma) r = r * gamma[k] + beta[k];
            if (relu && r < 0) r = 0;
            y[p * c + k] = r;
        }
    }
    return y;
}

std::string Line(int eps_exp, int affine, int relu, int top_type, int top_fl, const char* in_place = "") {
    return "InstanceNorm in1 " + std::to_string(eps_exp) + " " + std::to_string(affine) + " " +
           std::to_string(relu) + " 4 0 4 0 " + std::to_string(top_type) + " " + std::to_string(top_fl) +
           " in out" + in_place + "\n";
}

struct PathCase {
    int type, h, w, c;
    const char* path;
};

// Every path of the table against the plain statistics, with and without
// gamma and beta and ReLU, in place and with an output of its own.
TEST(InstanceNormLayerTest, EveryPathMatchesThePlainStatistics) {
    for (bool portable : {true, false}) {
        ForcePortableKernels(portable);
        SCOPED_TRACE(portable ? "portable kernels" : "vector kernels");
        const PathCase cases[] = {
            {4, 3, 3, 8, "forward_float_optimize_n8x"},   {4, 2, 5, 12, "forward_float"},
            {4, 4, 3, 16, "forward_float_optimize_n16"},  {4, 3, 2, 24, "forward_float_optimize_n8x"},
            {4, 5, 3, 32, "forward_float_optimize_n32"},  {4, 2, 2, 48, "forward_float_optimize_n16x"},
            {4, 3, 1, 3, "forward_float"},                {1, 3, 3, 8, "forward_int8_optimize_n8"},
            {1, 2, 3, 12, "forward_int8"},                {1, 3, 3, 16, "forward_int8_optimize_n16"},
            {1, 2, 2, 24, "forward_int8_optimize_n8x"},   {1, 3, 3, 32, "forward_int8_optimize_n32"},
            {1, 2, 1, 48, "forward_int8_optimize_n16x"},  {2, 3, 3, 5, "forward_int16"},
            {2, 2, 2, 32, "forward_int16"},
        };
        std::mt19937 g(7);
        for (const PathCase& k : cases) {
            for (int affine : {0, 1}) {
                for (int threads : {1, 4}) {
                    const int pixels = k.h * k.w, count = 2 * pixels * k.c;  // two images; only the first is used
                    const int in_fl = k.type == 1 ? 4 : (k.type == 2 ? 8 : 0);
                    const int out_fl = k.type == 1 ? 5 : (k.type == 2 ? 9 : 0);
                    std::vector<double> real(count);
                    LayerHarness h;
                    h.net_.setThreads(threads);
                    if (k.type == 4) {
                        std::uniform_real_distribution<float> d(-3, 3);
                        std::vector<float> x(count);
                        for (int i = 0; i < count; ++i) real[i] = x[i] = d(g);
                        h.AddInput("in", 2, k.h, k.w, k.c, 0, x);
                    } else if (k.type == 1) {
                        std::uniform_int_distribution<int> d(-128, 127);
                        std::vector<int8_t> x(count);
                        for (int i = 0; i < count; ++i) real[i] = std::ldexp(x[i] = static_cast<int8_t>(d(g)), -in_fl);
                        h.AddInput("in", 2, k.h, k.w, k.c, in_fl, x);
                    } else {
                        std::uniform_int_distribution<int> d(-2047, 2047);
                        std::vector<int16_t> x(count);
                        for (int i = 0; i < count; ++i) real[i] = std::ldexp(x[i] = static_cast<int16_t>(d(g)), -in_fl);
                        h.AddInput("in", 2, k.h, k.w, k.c, in_fl, x);
                    }
                    std::vector<float> gamma(2 * k.c), beta(2 * k.c);
                    std::uniform_real_distribution<float> dg(0.5f, 1.5f), db(-0.5f, 0.5f);
                    for (auto& v : gamma) v = dg(g);
                    for (auto& v : beta) v = db(g);
                    WeightBytes wb;
                    if (affine) {
                        for (float v : gamma) wb.f32(v);
                        for (float v : beta) wb.f32(v);
                    }
                    const auto weights = wb.exact();
                    const bool relu = affine == 1;
                    const char* own = (k.c % 2) ? " 0" : "";  // odd channel counts get an output of their own
                    ASSERT_EQ(h.BuildWithWeights(Line(-3, affine, relu, k.type, out_fl, own), weights.get()), 0)
                        << h.printed();
                    EXPECT_EQ(h.consumed(), static_cast<int>(wb.size()));
                    ASSERT_EQ(h.Run(), 0);
                    auto* l = h.as<InstanceNormLayer>();
                    ASSERT_NE(l->last_path_, nullptr);
                    EXPECT_STREQ(l->last_path_, k.path);
                    // The int8 16-channel path adds epsilon to the variance of the
                    // stored integers.
                    const double eps = 1e-3 * (std::string(k.path) == "forward_int8_optimize_n16" ? std::ldexp(1.0, -2 * in_fl) : 1.0);
                    const auto want = Reference(real, pixels, k.c, eps, affine ? gamma.data() : nullptr,
                                                affine ? beta.data() : nullptr, relu);
                    const std::string what = std::string(k.path) + " affine " + std::to_string(affine);
                    for (int i = 0; i < pixels * k.c; ++i) {
                        if (k.type == 4) {
                            EXPECT_NEAR(h.Values<float>()[i], want[i], 2e-5 * (1 + std::fabs(want[i]))) << what << " " << i;
                        } else {
                            const double scaled = std::ldexp(want[i], out_fl);
                            const double hi = k.type == 1 ? 127 : 2047, lo = k.type == 1 ? -128 : -2047;
                            const double expect = std::fmin(hi, std::fmax(lo, std::trunc(scaled)));
                            const double got = k.type == 1 ? h.Values<int8_t>()[i] : h.Values<int16_t>()[i];
                            EXPECT_NEAR(got, expect, 1.0) << what << " " << i;
                        }
                    }
                    EXPECT_TRUE(h.GuardsIntact());
                }
            }
        }
    }
    ForcePortableKernels(false);
}

TEST(InstanceNormLayerTest, OnePixelAndConstantChannelsGiveZeroOrBeta) {
    for (int affine : {0, 1}) {
        // One pixel of 12 channels, and 4 pixels of 8 channels with channel 3 constant.
        for (int pixels : {1, 4}) {
            const int c = pixels == 1 ? 12 : 8;
            std::vector<float> x(pixels * c);
            for (int i = 0; i < pixels * c; ++i) x[i] = (i % c == 3) ? 2.5f : static_cast<float>(i % 7) - 3.0f;
            WeightBytes wb;
            for (int k = 0; k < c; ++k) wb.f32(2.0f);
            for (int k = 0; k < c; ++k) wb.f32(0.25f * k);
            const auto weights = wb.exact();
            LayerHarness h;
            h.AddInput("in", 1, pixels, 1, c, 0, x);
            ASSERT_EQ(h.BuildWithWeights(Line(-1, affine, 0, 4, 0), weights.get()), 0);
            ASSERT_EQ(h.Run(), 0);
            const auto y = h.Values<float>();
            for (int p = 0; p < pixels; ++p) {
                for (int k = 0; k < c; ++k) {
                    if (pixels > 1 && k != 3) continue;
                    // Without gamma and beta exactly 0; with them beta, up to the
                    // rounding of scale * v + (beta - scale * mean).
                    if (affine)
                        EXPECT_NEAR(y[p * c + k], 0.25f * k, 1e-5) << pixels << " " << k;
                    else
                        EXPECT_EQ(y[p * c + k], 0.0f) << pixels << " " << k;
                }
            }
        }
    }
}

TEST(InstanceNormLayerTest, FixedPointResultsSaturateOnEveryPath) {
    // gamma 200 on values of +-1 gives results of +-200: 127 and -128 for
    // int8 (the general path for 12 channels, the vector one for 24), 2047
    // and -2047 for int16 with a fraction length of 4 (+-3200).
    for (int c : {12, 24}) {
        for (int type : {1, 2}) {
            std::vector<float> gamma(c, 200.0f), beta(c, 0.0f);
            WeightBytes wb;
            for (float v : gamma) wb.f32(v);
            for (float v : beta) wb.f32(v);
            const auto weights = wb.exact();
            LayerHarness h;
            const int pixels = 4;
            if (type == 1) {
                std::vector<int8_t> x(pixels * c);
                for (int i = 0; i < pixels * c; ++i) x[i] = (i / c) % 2 ? -16 : 16;
                h.AddInput("in", 1, pixels, 1, c, 4, x);
            } else {
                std::vector<int16_t> x(pixels * c);
                for (int i = 0; i < pixels * c; ++i) x[i] = (i / c) % 2 ? -16 : 16;
                h.AddInput("in", 1, pixels, 1, c, 4, x);
            }
            ASSERT_EQ(h.BuildWithWeights(Line(-6, 1, 0, type, type == 1 ? 0 : 4), weights.get()), 0);
            ASSERT_EQ(h.Run(), 0);
            for (int i = 0; i < pixels * c; ++i) {
                const int want = (i / c) % 2 ? (type == 1 ? -128 : -2047) : (type == 1 ? 127 : 2047);
                const int got = type == 1 ? h.Values<int8_t>()[i] : h.Values<int16_t>()[i];
                ASSERT_EQ(got, want) << c << " type " << type << " " << i;
            }
        }
    }
}

TEST(InstanceNormLayerTest, InPlaceByDefaultAndOnRequestASeparateOutput) {
    const std::vector<float> x = {1, 2, 3, 4, 5, 6};
    for (const char* token : {"", " 1", " 0"}) {
        LayerHarness h;
        Blob& in = h.AddInput("in", 1, 3, 1, 2, 0, x);
        ASSERT_EQ(h.Build(Line(-5, 0, 0, 4, 0, token)), 0);
        const bool in_place = std::string(token) != " 0";
        EXPECT_EQ(h.layer()->inPlace(), in_place) << token;
        EXPECT_EQ(h.layer()->LayerOutputByteNum(), in_place ? 0 : 24) << token;
        ASSERT_EQ(h.Run(), 0);
        EXPECT_EQ(h.Output()->data_ == in.data_, in_place) << token;
        const auto y = h.Values<float>();
        EXPECT_NEAR(y[0], -1.2247, 1e-4);
        EXPECT_NEAR(y[5], 1.2247, 1e-4);
        // The input is untouched only when the output has its own memory.
        EXPECT_EQ(in.data<float>()[0] == 1.0f, !in_place) << token;
    }
}

TEST(InstanceNormLayerTest, RefusalsAndParameterCheck) {
    WeightBytes wb;
    for (int i = 0; i < 8; ++i) wb.f32(1.0f);
    const auto weights = wb.exact();
    const struct {
        std::string line;
        int input_type, build, run;
        const char* printed;
    } rows[] = {
        {"InstanceNorm in1 -5 0 0 4 0 4 0 4 0 missing out\n", 4, 3, 0, "in1 can not find layer name = missing !!!\n"},
        {"InstanceNorm in1 -5 1 0 2 0 2 0 4 0 in out\n", 4, 2, 0,
         "in1 parameters error: gamma and beta must be float32 (type 4)\n"},
        // A float output over int8 input would overrun it.
        {"InstanceNorm in1 -5 0 0 4 0 4 0 4 0 in out 0\n", 1, 0, 2, ""},
        {"InstanceNorm in1 -5 0 0 4 0 4 0 1 0 in out 0\n", 4, 0, 2, ""},
    };
    for (const auto& r : rows) {
        LayerHarness h;
        if (r.input_type == 1) h.AddInput<int8_t>("in", 1, 1, 2, 2, 0, {1, 2, 3, 4});
        if (r.input_type == 4) h.AddInput<float>("in", 1, 1, 2, 2, 0, {1, 2, 3, 4});
        ASSERT_EQ(h.BuildWithWeights(r.line, weights.get()), r.build) << r.line;
        EXPECT_EQ(h.printed(), r.printed) << r.line;
        if (r.build == 0) {
            EXPECT_EQ(h.Run(), r.run) << r.line;
            EXPECT_TRUE(h.GuardsIntact());
        }
    }
    // A channel count that grew after the buffers were made is refused.
    LayerHarness h;
    Blob& in = h.AddInput<float>("in", 1, 1, 1, 4, 0, {1, 2, 3, 4});
    ASSERT_EQ(h.Build("InstanceNorm in1 -5 0 0 4 0 4 0 4 0 in out 0\n"), 0);
    in.SetBlobShape(1, 1, 1, 2, 4, 0, 4, kBlobUsagePlanned);
    ASSERT_EQ(h.Reshape(), 0);
    EXPECT_EQ(h.Run(), 2);
    // Other element types compute nothing and report success.
    in.SetBlobShape(1, 1, 1, 4, 3, 0, 4, kBlobUsagePlanned);
    EXPECT_EQ(h.Run(), 0);
    EXPECT_EQ(h.as<InstanceNormLayer>()->last_path_, nullptr);

    const struct {
        const char* line;
        const char* printed;
    } checks[] = {
        {"InstanceNorm n -5 1 0 4 0 2 0 4 0 in out\n", "n parameters error in gamma_type_ == beta_type_\n"},
        {"InstanceNorm n -5 1 0 4 0 4 0 4 0 in out\n", ""},
    };
    for (const auto& r : checks) {
        InstanceNormLayer l;
        l.ParseConfig(r.line);
        ::testing::internal::CaptureStdout();
        l.VerifyParameter();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), r.printed);
    }
    InstanceNormLayer shortline;
    shortline.ParseConfig("InstanceNorm n\n");
    EXPECT_EQ(shortline.eps_, 1.0f);
    EXPECT_EQ(shortline.in_place_, 1);
}

}  // namespace
}  // namespace brevalto
