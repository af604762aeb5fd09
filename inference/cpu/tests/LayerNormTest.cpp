#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "inference/core/tests/KernelForms.h"
#include "inference/core/tests/WeightBytes.h"
#include "inference/cpu/LayerNorm.h"
#include "inference/testing/LayerHarness.h"

namespace brevalto {
namespace {

using testing::GuardedBuffer;
using testing::LayerHarness;
using testing::WeightBytes;

std::vector<float> Random(size_t n, uint32_t seed, float lo, float hi) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    std::vector<float> v(n);
    for (auto& x : v) x = d(g);
    return v;
}

// The group of element (h, w, c) and its position in it, by axes.
void GroupOf(int axes, int H, int W, int C, int h, int w, int c, int& group, int& pos) {
    switch (axes) {
        case 1: group = h * W + w, pos = c; break;
        case 2: group = h * C + c, pos = w; break;
        case 3: group = h, pos = w * C + c; break;
        case 4: group = w * C + c, pos = h; break;
        default: group = 0, pos = (h * W + w) * C + c; break;
    }
    (void)H;
}

int ParamCount(int axes, int H, int W, int C) {
    switch (axes) {
        case 1: return C;
        case 2: return W;
        case 3: return W * C;
        case 4: return H;
        default: return H * W * C;
    }
}

// Plain normalisation of every image's groups in double.
std::vector<double> Reference(const std::vector<float>& x, int N, int H, int W, int C, int axes, double eps,
                              const std::vector<float>* gamma, const std::vector<float>* beta) {
    std::vector<double> y(x.size());
    const int image = H * W * C;
    for (int n = 0; n < N; ++n) {
        std::vector<double> s(image, 0), q(image, 0), len(image, 0);
        for (int h = 0; h < H; ++h)
            for (int w = 0; w < W; ++w)
                for (int c = 0; c < C; ++c) {
                    int g, p;
                    GroupOf(axes, H, W, C, h, w, c, g, p);
                    const double v = x[n * image + (h * W + w) * C + c];
                    s[g] += v, q[g] += v * v, len[g] += 1;
                }
        for (int h = 0; h < H; ++h)
            for (int w = 0; w < W; ++w)
                for (int c = 0; c < C; ++c) {
                    int g, p;
                    GroupOf(axes, H, W, C, h, w, c, g, p);
                    const double mean = s[g] / len[g];
                    const double inv = 1.0 / std::sqrt(q[g] / len[g] - mean * mean + eps);
                    const int i = n * image + (h * W + w) * C + c;
                    double r = (x[i] - mean) * inv;
                    if (gamma) r = r * (*gamma)[p] + (*beta)[p];
                    y[i] = r;
                }
    }
    return y;
}

std::string Line(int axes, int affine, int top_type = 4) {
    return "LayerNorm ln " + std::to_string(axes) + " 0 " + std::to_string(affine) + " 4 0 4 0 " +
           std::to_string(top_type) + " 0 in out\n";
}

WeightBytes Params(float eps, const std::vector<float>& gamma, const std::vector<float>& beta) {
    WeightBytes wb;
    wb.f32(0.0f).f32(eps);
    for (float v : gamma) wb.f32(v);
    for (float v : beta) wb.f32(v);
    return wb;
}

struct Case {
    int axes, H, W, C;
    const char* path;
};

class LayerNormTest : public testing::KernelFormTest {};

TEST_P(LayerNormTest, EveryAxesAndRoutineMatchesThePlainFormulaOnTwoImages) {
    const Case cases[] = {
        {1, 2, 3, 12, "forward_float_HWC"},  {1, 1, 1, 5, "forward_float_HWC"},
        {3, 3, 4, 3, "forward_float_HWC"},   {7, 2, 3, 5, "forward_float_HWC"},
        {2, 3, 9, 1, "forward_float_W"},     {2, 2, 5, 3, "forward_float_W"},
        {2, 2, 6, 12, "forward_float_optimize_W_n4x"}, {2, 3, 4, 32, "forward_float_optimize_W_n16x"},
        {2, 2, 3, 20, "forward_float_optimize_W_n4x"}, {4, 5, 2, 3, "forward_float_H"},
        {4, 4, 3, 1, "forward_float_H"},     {4, 7, 2, 12, "forward_float_optimize_H_n4x"},
        {4, 5, 2, 16, "forward_float_optimize_H_n16x"},
    };
    for (const Case& k : cases) {
        for (int affine : {0, 1}) {
            const int N = 2, count = N * k.H * k.W * k.C, K = affine ? ParamCount(k.axes, k.H, k.W, k.C) : 0;
            const auto x = Random(count, 3 + k.C, -4, 4);
            const auto gamma = Random(K, 5, 0.5f, 1.5f), beta = Random(K, 6, -1, 1);
            const auto wb = Params(1e-4f, gamma, beta);
            const auto weights = wb.exact();
            LayerHarness h;
            h.AddInput("in", N, k.H, k.W, k.C, 0, x);
            ASSERT_EQ(h.BuildWithWeights(Line(k.axes, affine), weights.get()), 0) << h.printed();
            EXPECT_EQ(h.consumed(), static_cast<int>(wb.size()));
            ASSERT_EQ(h.Run(), 0);
            auto* l = h.as<LayerNorm>();
            ASSERT_NE(l->last_path_, nullptr);
            EXPECT_STREQ(l->last_path_, k.path);
            const auto want = Reference(x, N, k.H, k.W, k.C, k.axes, 1e-4, affine ? &gamma : nullptr,
                                        affine ? &beta : nullptr);
            const auto y = h.Values<float>();
            for (int i = 0; i < count; ++i)
                EXPECT_NEAR(y[i], want[i], 2e-5 * (1 + std::fabs(want[i]))) << k.path << " " << k.C << " " << i;
            // The lane routines end within the last bits of the plain one.
            if (std::string(k.path).find("optimize") != std::string::npos) {
                if (k.axes == 2) l->forward_float_W(); else l->forward_float_H();
                const auto plain = h.Values<float>();
                for (int i = 0; i < count; ++i)
                    EXPECT_NEAR(y[i], plain[i], 4e-7 * (1 + std::fabs(plain[i]))) << k.path << " " << i;
            }
            EXPECT_TRUE(h.GuardsIntact());
        }
    }
}

CALV_KERNEL_FORMS(LayerNormTest);

TEST(LayerNormKernelTest, VectorLanesGiveThePortableBits) {
    if (!CpuHasAvx2Fma()) GTEST_SKIP() << "no AVX2/FMA/F16C";
    for (int lanes : {4, 8, 12, 16, 36}) {
        for (int length : {1, 2, 7, 9}) {
            const auto x = Random(static_cast<size_t>(lanes) * length, lanes + length, -5, 5);
            const auto g = Random(length, 2, 0.5f, 2), b = Random(length, 3, -1, 1);
            for (bool affine : {false, true}) {
                std::vector<float> p(x.size()), v(x.size());
                kernels::LayerNormLanesPortable(x.data(), p.data(), lanes, length, lanes, 1e-5f,
                                                affine ? g.data() : nullptr, b.data());
                kernels::LayerNormLanesAvx2(x.data(), v.data(), lanes, length, lanes, 1e-5f,
                                            affine ? g.data() : nullptr, b.data());
                EXPECT_EQ(std::memcmp(p.data(), v.data(), p.size() * sizeof(float)), 0) << lanes << " " << length;
            }
        }
    }
}

TEST(LayerNormLayerTest, GroupsOfOneGiveZeroOrBeta) {
    for (int affine : {0, 1}) {
        for (int c : {3, 4}) {  // plain and lane width routines
            const auto wb = Params(1e-5f, {2.0f}, {0.75f});
            const auto weights = wb.exact();
            LayerHarness h;
            h.AddInput("in", 1, 2, 1, c, 0, Random(2 * c, 9, -3, 3));
            ASSERT_EQ(h.BuildWithWeights(Line(2, affine), weights.get()), 0) << h.printed();
            EXPECT_EQ(h.consumed(), affine ? 16 : 8);
            ASSERT_EQ(h.Run(), 0);
            for (float v : h.Values<float>()) EXPECT_EQ(v, affine ? 0.75f : 0.0f) << c;
        }
    }
}

TEST(LayerNormLayerTest, OtherAxesComputeNothing) {
    for (int axes : {5, 6, 0}) {
        const auto weights = Params(1e-5f, {}, {}).exact();
        LayerHarness h;
        h.AddInput("in", 1, 2, 2, 2, 0, Random(8, 1, -1, 1));
        ASSERT_EQ(h.BuildWithWeights(Line(axes, 1), weights.get()), 0) << h.printed();
        EXPECT_EQ(h.consumed(), 8);
        ASSERT_EQ(h.Run(), 0);
        std::vector<unsigned char> bytes(32);
        std::memcpy(bytes.data(), h.Output()->data_, 32);
        for (unsigned char b : bytes) EXPECT_EQ(b, GuardedBuffer::kPattern) << axes;
    }
}

TEST(LayerNormLayerTest, ParametersThroughTheStoresDecoder) {
    // Encoding 1, 16-bit values at fraction length 8: epsilon 1/256, gamma
    // 2 and beta -1 for the two channels.
    WeightBytes wb;
    wb.u8(2).u8(8).u8(0).u8(0);
    for (int16_t v : {0, 1, 512, 512, -256, -256}) wb.i16(v);
    const auto weights = wb.exact();
    LayerHarness h;
    h.store_->weight_encoding_ = 1;
    h.AddInput("in", 1, 1, 1, 2, 0, std::vector<float>{1.0f, 3.0f});
    ASSERT_EQ(h.BuildWithWeights(Line(1, 1), weights.get()), 0) << h.printed();
    EXPECT_EQ(h.consumed(), static_cast<int>(wb.size()));
    EXPECT_EQ(h.as<LayerNorm>()->eps_, 1.0f / 256);
    ASSERT_EQ(h.Run(), 0);
    const auto y = h.Values<float>();
    const double inv = 1.0 / std::sqrt(1.0 + 1.0 / 256);
    EXPECT_NEAR(y[0], -2 * inv - 1, 1e-6);
    EXPECT_NEAR(y[1], 2 * inv - 1, 1e-6);
}

TEST(LayerNormLayerTest, RefusalsAndParameterCheck) {
    const auto weights = Params(1e-5f, std::vector<float>(8, 1.0f), std::vector<float>(8, 0.0f)).exact();
    const struct {
        std::string line;
        int input_type, build, run;
        std::string printed;
    } rows[] = {
        {"LayerNorm ln 2 0 1 4 0 4 0 4 0 nothing out\n", 4, 3, 0,
         "LayerNorm layer \"ln\" can not find bottom layer with name \"nothing\"\n"},
        {"LayerNorm ln 2 0 1 2 0 2 0 4 0 in out\n", 4, 2, 0, "ln parameters error: gamma and beta must be float32 (type 4)\n"},
        {Line(2, 1, 1), 4, 2, 0, "ln parameters error: the output must be float32 (type 4)\n"},
        {Line(2, 1), 1, 0, 2, ""},
    };
    for (const auto& r : rows) {
        LayerHarness h;
        if (r.input_type == 1) h.AddInput<int8_t>("in", 1, 1, 4, 2, 0, {1, 2, 3, 4, 5, 6, 7, 8});
        if (r.input_type == 4) h.AddInput<float>("in", 1, 1, 4, 2, 0, {1, 2, 3, 4, 5, 6, 7, 8});
        ASSERT_EQ(h.BuildWithWeights(r.line, weights.get()), r.build) << r.line;
        EXPECT_EQ(h.printed(), r.printed) << r.line;
        if (r.build == 0) {
            EXPECT_EQ(h.Run(), r.run) << r.line;
            EXPECT_TRUE(h.GuardsIntact());
        }
    }
    // gamma was made for a width of 4: a reshape to width 8 no longer fits.
    LayerHarness h;
    std::vector<float> x(16, 1.0f);
    Blob& in = h.AddInput("in", 1, 1, 4, 2, 0, x);
    ASSERT_EQ(h.BuildWithWeights(Line(2, 1), weights.get()), 0);
    in.SetBlobShape(1, 1, 8, 2, 4, 0, 4, kBlobUsagePlanned);
    ASSERT_EQ(h.Reshape(), 0);
    EXPECT_EQ(h.Run(), 2);
    std::vector<unsigned char> bytes(64);
    std::memcpy(bytes.data(), h.Output()->data_, 64);
    for (unsigned char b : bytes) EXPECT_EQ(b, GuardedBuffer::kPattern);

    const struct {
        const char* line;
        const char* printed;
    } checks[] = {
        {"LayerNorm ln 2 0 1 4 0 2 0 4 0 in out\n", "ln parameters error in gamma_type_ == beta_type_\n"},
        {"LayerNorm ln 2 0 1 4 0 4 0 4 0 in out\n", ""},
    };
    for (const auto& r : checks) {
        LayerNorm l;
        l.ParseConfig(r.line);
        ::testing::internal::CaptureStdout();
        l.VerifyParameter();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), r.printed);
    }
}

}  // namespace
}  // namespace brevalto
