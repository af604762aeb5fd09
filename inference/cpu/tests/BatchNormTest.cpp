#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "inference/core/tests/WeightBytes.h"
#include "inference/cpu/BNLayer.h"
#include "inference/cpu/NormalizationLayer.h"
#include "inference/core/CpuFeatures.h"
#include "inference/testing/LayerHarness.h"

namespace brevalto {
namespace {

using testing::LayerHarness;
using testing::WeightBytes;

std::vector<float> Random(size_t n, uint32_t seed, float lo, float hi) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    std::vector<float> v(n);
    for (auto& x : v) x = d(g);
    return v;
}

std::string BnLine(int eps_exp, int affine, int relu) {
    return "BatchNormalization bn " + std::to_string(eps_exp) + " " + std::to_string(affine) + " " +
           std::to_string(relu) + " 4 0 4 0 4 0 4 0 4 0 in out\n";
}

struct BnCase {
    int n, h, w, c, affine, relu;
};

// Every channel count and shape against the double-precision formula; only
// the first C of the N * C stored values of each array take part.
TEST(BatchNormLayerTest, MatchesThePlainFormulaOverATableOfShapes) {
    for (bool portable : {true, false}) {
        ForcePortableKernels(portable);
        SCOPED_TRACE(portable ? "portable kernels" : "vector kernels");
        const BnCase cases[] = {{1, 2, 3, 8, 1, 0},  {1, 3, 1, 12, 0, 0}, {1, 1, 5, 16, 1, 1}, {1, 2, 2, 32, 0, 1},
                                {2, 2, 2, 24, 1, 0}, {1, 4, 4, 3, 0, 1},  {3, 1, 2, 48, 1, 1}};
        for (const BnCase& k : cases) {
            const int nc = k.n * k.c;
            const auto gamma = Random(nc, 1, 0.5f, 2.0f), beta = Random(nc, 2, -1, 1);
            const auto mean = Random(nc, 3, -1, 1), var = Random(nc, 4, 0.1f, 3.0f);
            WeightBytes wb;
            if (k.affine) {
                for (float v : gamma) wb.f32(v);
                for (float v : beta) wb.f32(v);
            }
            for (float v : mean) wb.f32(v);
            for (float v : var) wb.f32(v);
            const auto weights = wb.exact();
            LayerHarness h;
            const auto x = Random(static_cast<size_t>(k.n) * k.h * k.w * k.c, 5, -3, 3);
            h.AddInput("in", k.n, k.h, k.w, k.c, 0, x);
            ASSERT_EQ(h.BuildWithWeights(BnLine(-3, k.affine, k.relu), weights.get()), 0) << h.printed();
            EXPECT_EQ(h.consumed(), static_cast<int>(wb.size()));
            ASSERT_EQ(h.Run(), 0);
            const auto y = h.Values<float>();
            for (int p = 0; p < k.h * k.w; ++p) {
                for (int c = 0; c < k.c; ++c) {
                    const int i = p * k.c + c;
                    const double g = k.affine ? gamma[c] : 1.0, b = k.affine ? beta[c] : 0.0;
                    double ref = (x[i] - mean[c]) / std::sqrt(double(var[c]) + 1e-3) * g + b;
                    if (k.relu && ref < 0) ref = 0;
                    EXPECT_NEAR(y[i], ref, 1e-5 * (1 + std::fabs(ref))) << k.c << " " << i;
                }
            }
            EXPECT_TRUE(h.GuardsIntact());
        }
    }
    ForcePortableKernels(false);
}

TEST(BatchNormLayerTest, FoldsOnceAndForwardIsOneFusedMultiplyAdd) {
    WeightBytes wb;
    wb.f32(2.0f).f32(0.0f).f32(0.5f).f32(4.0f);  // mean, variance
    const auto weights = wb.exact();
    LayerHarness h;
    h.AddInput("in", 1, 1, 2, 2, 0, std::vector<float>{2.0f, -3.0f, 1.0f, 0.0f});
    ASSERT_EQ(h.BuildWithWeights("BatchNormalization bn 0 0 1 4 0 4 0 0 0 0 0 4 0 in out\n", weights.get()), 0)
        << h.printed();
    ASSERT_EQ(h.Run(), 0);
    const auto* bn = h.as<BNLayer>();
    EXPECT_EQ(bn->eps_, 1.0f);
    // scale = 1 / sqrt(1 + var), shift = -scale * mean.
    const float s0 = 1.0f / std::sqrt(1.5f);
    EXPECT_EQ(bn->gamma_blob_->data<float>()[0], s0);
    EXPECT_EQ(bn->beta_blob_->data<float>()[0], std::fma(-s0, 2.0f, 0.0f));
    const auto y = h.Values<float>();
    EXPECT_EQ(y[0], std::fma(s0, 2.0f, bn->beta_blob_->data<float>()[0]));
    EXPECT_EQ(y[1], 0.0f);  // relu
    EXPECT_FALSE(std::signbit(y[1]));
    EXPECT_EQ(y[2], 0.0f);  // (1 - 2) * s0 < 0 -> +0
    EXPECT_EQ(y[3], 0.0f);
}

TEST(BatchNormLayerTest, ReluKeepsMinusZero) {
    // scale 1, shift -0 (beta -0, mean 0): x = -0 gives fma(1, -0, -0) = -0.
    WeightBytes wb;
    wb.f32(1.0f).f32(-0.0f).f32(0.0f).f32(0.0f);
    const auto weights = wb.exact();
    LayerHarness h;
    h.AddInput("in", 1, 1, 1, 1, 0, std::vector<float>{-0.0f});
    ASSERT_EQ(h.BuildWithWeights("BatchNormalization bn -30 1 1 4 0 4 0 4 0 4 0 4 0 in out\n", weights.get()), 0);
    ASSERT_EQ(h.Run(), 0);
    const float y = h.Values<float>()[0];
    EXPECT_EQ(y, 0.0f);
    EXPECT_TRUE(std::signbit(y));
}

TEST(BatchNormLayerTest, RefusesWhatTheFloatArithmeticCannotRead) {
    WeightBytes wb;
    for (int i = 0; i < 16; ++i) wb.f32(1.0f);
    const auto weights = wb.exact();
    struct Row {
        std::string line;
        int input_type;
        int build, run;
        std::string printed;
    } rows[] = {
        {"BatchNormalization bn 0 0 0 4 0 4 0 4 0 4 0 4 0 missing out\n", 4, 3, 0,
         "bn can not find layer name = missing !!!\n"},
        {"BatchNormalization bn 0 0 0 2 0 2 0 4 0 4 0 4 0 in out\n", 4, 2, 0,
         "bn parameters error: mean, variance, gamma and beta must be float32 (type 4)\n"},
        {"BatchNormalization bn 0 1 0 4 0 4 0 1 0 1 0 4 0 in out\n", 4, 2, 0,
         "bn parameters error: mean, variance, gamma and beta must be float32 (type 4)\n"},
        {"BatchNormalization bn 0 0 0 4 0 4 0 0 0 0 0 4 0 in out\n", 1, 0, 2, ""},
        {"BatchNormalization bn 0 0 0 4 0 4 0 0 0 0 0 4 0 in out\n", 2, 0, 2, ""},
        // An int8 output would be overrun by the float results.
        {"BatchNormalization bn 0 0 0 4 0 4 0 0 0 0 0 1 0 in out\n", 4, 0, 2, ""},
    };
    for (const Row& r : rows) {
        LayerHarness h;
        if (r.input_type == 1) h.AddInput<int8_t>("in", 1, 1, 1, 2, 0, {1, 2});
        if (r.input_type == 2) h.AddInput<int16_t>("in", 1, 1, 1, 2, 0, {1, 2});
        if (r.input_type == 4) h.AddInput<float>("in", 1, 1, 1, 2, 0, {1, 2});
        ASSERT_EQ(h.BuildWithWeights(r.line, weights.get()), r.build) << r.line;
        EXPECT_EQ(h.printed(), r.printed) << r.line;
        if (r.build == 0) {
            EXPECT_EQ(h.Run(), r.run) << r.line;
            EXPECT_TRUE(h.GuardsIntact());
        }
    }
}

TEST(BatchNormLayerTest, ParameterCheckAndShortLine) {
    BNLayer bn;
    bn.ParseConfig("BatchNormalization short\n");
    EXPECT_EQ(bn.eps_, 1.0f);
    EXPECT_EQ(bn.affine_, 0);
    EXPECT_EQ(bn.top_type_, 0);
    EXPECT_TRUE(bn.bottom_blob_name_.empty());
    const struct {
        const char* line;
        const char* printed;
    } rows[] = {
        {"BatchNormalization short\n", "short parameters error in top_type_ == 4\n"},
        {"BatchNormalization b -5 1 0 4 0 4 0 4 0 2 0 4 0 i o\n", "b parameters error in gamma_type_ == beta_type_\n"},
        {"BatchNormalization b -5 1 0 4 0 2 0 4 0 4 0 4 0 i o\n", "b parameters error in mean_type_ == var_type_\n"},
        {"BatchNormalization b -5 1 0 4 0 4 0 4 0 4 0 4 0 i o\n", ""},
    };
    for (const auto& r : rows) {
        BNLayer l;
        l.ParseConfig(r.line);
        ::testing::internal::CaptureStdout();
        l.VerifyParameter();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), r.printed);
    }
}

TEST(BatchNormLayerTest, ShapeInferenceInputIsComputedInReshape) {
    WeightBytes wb;
    wb.f32(1.0f).f32(0.0f).f32(0.0f).f32(3.0f);  // mean 1, 0; variance 0, 3
    const auto weights = wb.exact();
    LayerHarness h;
    h.AddInput("in", 1, 1, 1, 2, 0, std::vector<float>{3.0f, 2.0f}, kBlobUsageShapeInfer);
    ASSERT_EQ(h.BuildWithWeights("BatchNormalization bn 0 0 0 4 0 4 0 4 0 4 0 4 0 in out\n", weights.get()), 0);
    EXPECT_TRUE(h.layer()->ShapeInferOp());
    EXPECT_EQ(h.Output()->usage_, kBlobUsageShapeInfer);
    EXPECT_EQ(h.Values<float>(), (std::vector<float>{2.0f, 1.0f}));
}

// L2 normalisation: the sum of squares in its lane order, one reciprocal.
double PlainSumOfSquares(const float* x, int c) {
    double s = 0;
    for (int k = 0; k < c; ++k) s += double(x[k]) * x[k];
    return s;
}

TEST(NormalizationLayerTest, MatchesThePlainFormulaAndTheLaneOrder) {
    for (int c : {1, 3, 8, 12, 16, 24, 32, 48}) {
        LayerHarness h;
        auto x = Random(static_cast<size_t>(3) * c, 7 + c, -2, 2);
        for (int k = 0; k < c; ++k) x[c + k] = 0.0f;  // the middle pixel is all zero
        h.AddInput("in", 1, 3, 1, c, 0, x);
        ASSERT_EQ(h.Build("Normalization l2 in out 4 0\n"), 0) << h.printed();
        ASSERT_EQ(h.Run(), 0);
        const auto y = h.Values<float>();
        for (int p = 0; p < 3; ++p) {
            const float* xp = x.data() + p * c;
            const float s = NormalizationSumOfSquares(xp, c);
            EXPECT_NEAR(s, PlainSumOfSquares(xp, c), 1e-5 * (1 + s));
            for (int k = 0; k < c; ++k) {
                const int i = p * c + k;
                if (p == 1) {
                    EXPECT_EQ(y[i], 0.0f) << c;
                    continue;
                }
                EXPECT_EQ(y[i], xp[k] * (1.0f / std::sqrt(s))) << c << " " << i;
                EXPECT_NEAR(y[i], xp[k] / std::sqrt(PlainSumOfSquares(xp, c)), 1e-6);
            }
        }
        EXPECT_TRUE(h.GuardsIntact());
    }
}

TEST(NormalizationLayerTest, SumOrderIsTwoFourLaneGroupsThenTheTail) {
    // Values whose float sum depends on the order: the lane order is
    // reproduced exactly.
    std::vector<float> x(11);
    for (int k = 0; k < 11; ++k) x[k] = 1.0f + 0.1f * k * (k % 2 ? 1 : -1) * 3.3f;
    float a[4] = {}, b[4] = {};
    for (int l = 0; l < 4; ++l) {
        a[l] = std::fma(x[l], x[l], 0.0f);
        b[l] = std::fma(x[4 + l], x[4 + l], 0.0f);
    }
    float s = ((a[0] + b[0]) + (a[2] + b[2])) + ((a[1] + b[1]) + (a[3] + b[3]));
    for (int k = 8; k < 11; ++k) s = std::fma(x[k], x[k], s);
    EXPECT_EQ(NormalizationSumOfSquares(x.data(), 11), s);
}

TEST(NormalizationLayerTest, OneChannelGivesTheSignAndErrorsAreRefused) {
    LayerHarness h;
    h.AddInput("in", 1, 1, 3, 1, 0, std::vector<float>{-2.5f, 0.0f, 7.0f});
    ASSERT_EQ(h.Build("Normalization l2 in out\n"), 0);
    ASSERT_EQ(h.Run(), 0);
    EXPECT_EQ(h.Values<float>(), (std::vector<float>{-1.0f, 0.0f, 1.0f}));

    ASSERT_EQ(h.Build("Normalization l2 nothing out\n"), 3);
    EXPECT_EQ(h.printed(), "l2 bottom error name = nothing\n");

    h.AddInput<int8_t>("q", 1, 1, 1, 4, 0, {1, 2, 3, 4});
    ASSERT_EQ(h.Build("Normalization l2 q out 4 0\n"), 0);
    EXPECT_EQ(h.Run(), 2);
    EXPECT_TRUE(h.GuardsIntact());
    ::testing::internal::CaptureStdout();
    h.layer()->VerifyParameter();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "l2 parameters error in top_type_ == 4 && bottom_blob_->DataType() == 4\n");
}

}  // namespace
}  // namespace brevalto
