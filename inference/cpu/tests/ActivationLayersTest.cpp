#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "inference/core/AlignedMemory.h"
#include "inference/core/ParallelFor.h"
#include "inference/core/tests/KernelForms.h"
#include "inference/cpu/FastMath.h"
#include "inference/cpu/HardActivationLayers.h"
#include "inference/cpu/ReluLayer.h"
#include "inference/testing/LayerHarness.h"

namespace brevalto {
namespace {

using fastmath::FastExp;
using fastmath::RecipEstimate;
using testing::LayerHarness;

using fastmath::AccurateSigmoid;
float TanhBlock(float x) {
    const float s = RecipEstimate(FastExp(x * -2.0f) + 1.0f);
    return (s + s) + -1.0f;
}
float TanhExact(float x) { return 2.0f / (std::exp(x * -2.0f) + 1.0f) + -1.0f; }

std::vector<float> Ramp(int n, float from, float step) {
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i) v[i] = from + step * i;
    return v;
}

TEST(ReluLayerTest, BoundedFloatInPlaceOverBlocksAndTail) {
    LayerHarness h;
    std::vector<float> x(19);
    for (int i = 0; i < 19; ++i) x[i] = (i % 3 == 0) ? -1.5f : (i % 3 == 1 ? 3.25f : 7.0f);
    Blob& in = h.AddInput("in", 1, 1, 1, 19, 0, x);
    ASSERT_EQ(h.Build("Relu r in out 6\n"), 0) << h.printed();
    EXPECT_TRUE(h.layer()->inPlace());
    EXPECT_EQ(h.layer()->LayerOutputByteNum(), 0);
    ASSERT_EQ(h.Run(), 0);
    EXPECT_EQ(h.Output()->data_, in.data_);
    const std::vector<float> y = h.Values<float>();
    for (int i = 0; i < 19; ++i) EXPECT_EQ(y[i], i % 3 == 0 ? 0.0f : (i % 3 == 1 ? 3.25f : 6.0f)) << i;
    EXPECT_TRUE(h.GuardsIntact());
}

TEST(ReluLayerTest, FixedPointIgnoresTheBoundAndVerifyReportsIt) {
    LayerHarness h;
    h.AddInput<int8_t>("in", 1, 1, 1, 20, 3, std::vector<int8_t>(20, -128));
    std::vector<int16_t> x16(20, 2000);
    h.AddInput("in16", 1, 1, 1, 20, 3, x16);
    ASSERT_EQ(h.Build("Relu r in out 6 0\n"), 0);
    h.store_->blobs_["in_output"]->data<int8_t>()[5] = 127;
    ASSERT_EQ(h.Run(), 0);
    const std::vector<int8_t> y = h.Values<int8_t>();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(y[i], i == 5 ? 127 : 0);
    EXPECT_EQ(h.Output()->fl_, 3);
    ::testing::internal::CaptureStdout();
    h.layer()->VerifyParameter();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "r parameters error in (max_ != 0 && type == 4) || max_ == 0\n");
    ASSERT_EQ(h.Build("Relu r2 in16 out16 6 0\n"), 0);
    ASSERT_EQ(h.Run(), 0);
    EXPECT_EQ(h.Values<int16_t>(), x16);
    EXPECT_TRUE(h.GuardsIntact());
}

TEST(ReluLayerTest, UsageOneInputMakesAShapeInferenceLayerWithItsOwnBlock) {
    LayerHarness h;
    h.AddInput("c", 1, 1, 1, 4, 0, std::vector<float>{-1, 2, -3, 4}, kBlobUsageShapeInfer);
    ASSERT_EQ(h.Build("Relu r c out\n"), 0);
    EXPECT_TRUE(h.layer()->ShapeInferOp());
    EXPECT_FALSE(h.layer()->inPlace());
    EXPECT_NE(h.Output()->data_, h.store_->blobs_["c_output"]->data_);
    EXPECT_EQ(h.Values<float>(), (std::vector<float>{0, 2, 0, 4}));
}

TEST(SigmoidLayerTest, EveryElementTakesTheAccurateSigmoid) {
    for (int n : {13, 7}) {
        LayerHarness h;
        std::vector<float> x = Ramp(n, -3.0f, 0.5f);
        x[0] = 1.0f;
        x[1] = 0.0f;
        x[2] = 6.0f;
        h.AddInput("in", 1, 1, 1, n, 0, x);
        ASSERT_EQ(h.Build("Sigmoid s in out 1 5\n"), 0);
        ASSERT_EQ(h.Run(), 0);
        EXPECT_EQ(h.Output()->data_type_, 4);
        EXPECT_EQ(h.Output()->fl_, 5);
        const std::vector<float> y = h.Values<float>();
        for (int i = 0; i < n; ++i) EXPECT_EQ(y[i], AccurateSigmoid(x[i])) << n << " " << i;
        EXPECT_FLOAT_EQ(y[0], 0.7310586f);
        EXPECT_EQ(y[1], 0.5f);
        EXPECT_FLOAT_EQ(y[2], 0.99752738f);
        EXPECT_TRUE(h.GuardsIntact());
    }
}

TEST(SigmoidLayerTest, FixedPointInputIsScaledExactly) {
    LayerHarness h;
    h.AddInput<int8_t>("in", 1, 1, 1, 9, 4, std::vector<int8_t>(9, 16));
    ASSERT_EQ(h.Build("Sigmoid s in out\n"), 0);
    ASSERT_EQ(h.Run(), 0);
    const std::vector<float> y = h.Values<float>();
    for (int i = 0; i < 9; ++i) EXPECT_EQ(y[i], AccurateSigmoid(1.0f)) << i;
}

// Each piece of the block loop ends in up to eight exact values: a small
// tensor runs in one piece whatever the thread count, a large one is cut into
// the pieces its work pays for.
TEST(TanhLayerTest, BlockSplitFollowsTheThreadCut) {
    for (int n : {100, 1 << 20}) {
        for (int threads : {1, 4}) {
            LayerHarness h;
            h.net_.setThreads(threads);
            const std::vector<float> x = Ramp(n, -2.0f, 4.0f / static_cast<float>(n));
            h.AddInput("in", 1, 1, 1, n, 0, x);
            ASSERT_EQ(h.Build("Tanh t in out 4 0\n"), 0);
            ASSERT_EQ(h.Run(), 0);
            const std::vector<float> y = h.Values<float>();
            const int blocks = n & ~7;
            const int pieces = WorkPieces(&h.net_, blocks, 16.0 * blocks);
            EXPECT_EQ(pieces, n == 100 || threads == 1 ? 1 : 4);
            // Piece k ends at (k + 1) * blocks / pieces, rounded to nearest.
            std::vector<char> exact(static_cast<size_t>(n), 0);
            for (int i = blocks; i < n; ++i) exact[i] = 1;
            for (int k = 0; k < pieces; ++k) {
                const int end = static_cast<int>((int64_t{k + 1} * blocks + pieces / 2) / pieces);
                for (int i = end - 8; i < end; ++i) exact[i] = 1;
            }
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(y[i], exact[i] ? TanhExact(x[i]) : TanhBlock(x[i])) << n << " " << threads << " " << i;
            }
        }
    }
    EXPECT_EQ(TanhBlock(0.0f), 0.0f);
    EXPECT_EQ(TanhBlock(1.0f), 0.76171875f);
    EXPECT_EQ(TanhBlock(3.0f), 0.99609375f);
}

std::vector<signed char> FloatBytes(const std::vector<float>& v) {
    std::vector<signed char> b(v.size() * sizeof(float));
    std::memcpy(b.data(), v.data(), b.size());
    return b;
}

// PReLU: x where x > 0, otherwise the slope of the value's channel times x,
// on both kernel forms (vector blocks and the channel tail), threads or not.
class PReluFormsTest : public testing::KernelFormTest {};

TEST_P(PReluFormsTest, PositivesPassAndTheRestTakeTheirChannelsSlope) {
    const float inf = std::numeric_limits<float>::infinity();
    for (int c : {1, 11, 16}) {
        for (int threads : {1, 4}) {
            std::vector<float> slopes(static_cast<size_t>(c));
            for (int k = 0; k < c; ++k) slopes[k] = 0.25f * static_cast<float>(k) - 1.3f;
            slopes[0] = inf;  // positive values never meet their slope
            const int pixels = 4096;
            std::vector<float> x = Ramp(pixels * c, -40.0f, 80.0f / (pixels * c));
            x[0] = 5.0f;
            x[1 % x.size()] = -0.0f;
            LayerHarness h;
            h.net_.setThreads(threads);
            h.AddInput("in", 1, 64, 64, c, 0, x);
            ASSERT_EQ(h.Build("PReLU p in out " + std::to_string(c) + "\n", FloatBytes(slopes)), 0) << h.printed();
            EXPECT_FALSE(h.layer()->inPlace());
            ASSERT_EQ(h.Run(), 0);
            const std::vector<float> y = h.Values<float>();
            for (size_t i = 0; i < x.size(); ++i) {
                const float want = x[i] > 0.0f ? x[i] : slopes[i % c] * x[i];
                if (std::isnan(want)) ASSERT_TRUE(std::isnan(y[i])) << i;
                else ASSERT_EQ(y[i], want) << "c=" << c << " i=" << i;
            }
            EXPECT_EQ(y[0], 5.0f);
            EXPECT_TRUE(h.GuardsIntact());
        }
    }
}

CALV_KERNEL_FORMS(PReluFormsTest);

TEST(PReluLayerTest, RefusesFixedPointInputsAndSlopesThatMissTheChannels) {
    {
        LayerHarness h;
        h.AddInput<int8_t>("in", 1, 1, 2, 4, 3, std::vector<int8_t>(8, 1));
        EXPECT_NE(h.Build("PReLU p in out 4\n", FloatBytes({1, 1, 1, 1})), 0);
        EXPECT_NE(h.printed().find("a float input"), std::string::npos) << h.printed();
    }
    {
        LayerHarness h;
        h.AddInput("in", 1, 1, 2, 4, 0, std::vector<float>(8, -1.0f));
        EXPECT_NE(h.Build("PReLU p in out 3\n", FloatBytes({1, 1, 1})), 0);
    }
    {
        LayerHarness h;
        h.AddInput("in", 1, 1, 2, 4, 0, std::vector<float>(8, -1.0f));
        EXPECT_NE(h.Build("PReLU p in out 0\n"), 0);
    }
}

// Both kernel forms against the scalar reference at the counts around a block.
class ActivationFormsTest : public testing::KernelFormTest {};

TEST_P(ActivationFormsTest, VectorPathsEqualTheReference) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-9.0f, 9.0f);
    for (int n : {1, 7, 8, 9, 17, 33}) {
        std::vector<float> x(n);
        for (float& v : x) v = dist(rng);
        for (const char* word : {"Sigmoid", "Tanh", "Relu"}) {
            LayerHarness h;
            h.AddInput("in", 1, 1, 1, n, 0, x);
            ASSERT_EQ(h.Build(std::string(word) + (word[0] == 'R' ? " l in out 0 0\n" : " l in out 4 0\n")), 0);
            ASSERT_EQ(h.Run(), 0);
            const std::vector<float> y = h.Values<float>();
            for (int i = 0; i < n; ++i) {
                const bool block = i < (n & ~7) && !(word[0] == 'T' && i >= (n & ~7) - 8);
                float want = std::max(x[i], 0.0f);
                if (word[0] == 'S') want = AccurateSigmoid(x[i]);
                if (word[0] == 'T') want = block ? TanhBlock(x[i]) : TanhExact(x[i]);
                EXPECT_EQ(y[i], want) << word << " n=" << n << " i=" << i;
            }
        }
    }
}

// Plain-loop hard activation of one value (the float swish tail's
// four-at-a-time order when asked for).
float HardReference(float x, bool swish, bool four_wide) {
    const float c = 0.1666666716337204f;
    if (x <= -3.0f) return 0.0f;
    if (x >= 3.0f) return swish ? x : 1.0f;
    if (!swish) return std::fma(x, c, 0.5f);
    return four_wide ? c * (x * (x + 3.0f)) : (x * c) * (x + 3.0f);
}

template <class T>
std::vector<T> Fill(int n, std::mt19937& rng) {
    std::vector<T> v(n);
    std::uniform_int_distribution<int> d(-120, 120);
    for (T& x : v) x = static_cast<T>(d(rng));
    return v;
}

TEST_P(ActivationFormsTest, FixedPointAndHardPathsEqualTheReference) {
    std::mt19937 rng(9);
    for (int n : {1, 7, 8, 9, 17, 33}) {
        const std::vector<int8_t> q8 = Fill<int8_t>(n, rng);
        const std::vector<int16_t> q16 = Fill<int16_t>(n, rng);
        {
            LayerHarness h;
            h.AddInput("a", 1, 1, 1, n, 0, q8);
            h.AddInput("b", 1, 1, 1, n, 0, q16);
            ASSERT_EQ(h.Build("Relu r a x 0 0\n"), 0);
            ASSERT_EQ(h.Run(), 0);
            for (int i = 0; i < n; ++i) EXPECT_EQ(h.Values<int8_t>()[i], std::max<int8_t>(q8[i], 0));
            ASSERT_EQ(h.Build("Relu r b y 0 0\n"), 0);
            ASSERT_EQ(h.Run(), 0);
            for (int i = 0; i < n; ++i) EXPECT_EQ(h.Values<int16_t>()[i], std::max<int16_t>(q16[i], 0));
        }
        for (int in_type : {1, 2, 4}) {
            for (int top_type : {1, 2, 4}) {
                for (bool swish : {false, true}) {
                    LayerHarness h;
                    const int fl = 5, top_fl = 4;
                    std::vector<float> x(n);
                    for (int i = 0; i < n; ++i) x[i] = in_type == 1 ? q8[i] / 32.0f : q16[i] / 32.0f;
                    if (in_type == 1) h.AddInput("a", 1, 1, 1, n, fl, q8);
                    if (in_type == 2) h.AddInput("a", 1, 1, 1, n, fl, q16);
                    if (in_type == 4) h.AddInput("a", 1, 1, 1, n, 0, x);
                    const std::string line = std::string(swish ? "HardSwish" : "HardSigmoid") + " l a out " +
                                             std::to_string(top_type) + " " + std::to_string(top_fl) + "\n";
                    ASSERT_EQ(h.Build(line), 0);
                    ASSERT_EQ(h.Run(), 0);
                    ASSERT_TRUE(h.GuardsIntact());
                    const int blocks = n & ~7, four_end = blocks + (n - blocks) / 4 * 4;
                    for (int i = 0; i < n; ++i) {
                        const bool four = swish && in_type == 4 && top_type == 4 && i >= blocks && i < four_end;
                        const float v = HardReference(x[i], swish, four);
                        if (top_type == 4) {
                            EXPECT_EQ(h.Values<float>()[i], v) << line << i;
                        } else {
                            const int r = align_arm_round_0_5(v * 16.0f);
                            const int want = top_type == 1 ? std::clamp(r, -128, 127) : std::clamp(r, -2047, 2047);
                            const int got = top_type == 1 ? h.Values<int8_t>()[i] : h.Values<int16_t>()[i];
                            EXPECT_EQ(got, want) << line << " n=" << n << " i=" << i;
                        }
                    }
                }
            }
        }
        {
            LayerHarness h;
            std::vector<float> x(n * 3), sc(n);
            for (float& v : x) v = float(int(rng() % 200) - 100) / 8.0f;
            for (float& v : sc) v = float(int(rng() % 200) - 100) / 16.0f;
            h.AddInput("x", 1, 3, 1, n, 0, x);
            h.AddInput("s", 1, 1, 1, n, 0, sc);
            ASSERT_EQ(h.Build("SEScale se x s out 4 0 1\n"), 0);
            ASSERT_EQ(h.Run(), 0);
            for (int i = 0; i < 3 * n; ++i) EXPECT_EQ(h.Values<float>()[i], std::max(x[i] * sc[i % n], 0.0f));
        }
    }
}
TEST_P(ActivationFormsTest, FusedFloatPathsEqualTheReferenceInPlaceOrNot) {
    std::mt19937 rng(13);
    for (int n : {1, 7, 8, 9, 17, 33}) {
        std::vector<float> x(n);
        for (float& v : x) v = float(int(rng() % 240) - 120) / 10.0f;
        for (int max : {8, 0, 3}) {
            for (int in_place : {1, 0}) {
                for (bool swish : {false, true}) {
                    LayerHarness h;
                    h.AddInput("a", 1, 1, 1, n, 0, x);
                    const std::string line = std::string(swish ? "ReluHardSwish" : "ReluHardSigmoid") + " l a out 4 0 " +
                                             std::to_string(max) + " " + std::to_string(in_place) + "\n";
                    ASSERT_EQ(h.Build(line), 0);
                    ASSERT_EQ(h.Run(), 0);
                    ASSERT_TRUE(h.GuardsIntact());
                    for (int i = 0; i < n; ++i) {
                        float r = std::max(x[i] + 4.0f, 0.0f);
                        if (max != 0) r = std::min(r, float(max));
                        const float want = swish ? (x[i] * 0.125f) * r : r * 0.125f;
                        EXPECT_EQ(h.Values<float>()[i], want) << line << i;
                    }
                }
            }
        }
    }
}

CALV_KERNEL_FORMS(ActivationFormsTest);

TEST(HardActivationTest, ValuesAtTheBoundsAndThroughEveryConversion) {
    struct Case {
        const char* word;
        int in_type, in_fl;
        float x;  // in input units (q for fixed point)
        int top_type, top_fl;
        float want;
    };
    const Case cases[] = {
        {"HardSigmoid", 4, 0, -3.0f, 4, 0, 0.0f},   {"HardSigmoid", 4, 0, 3.0f, 4, 0, 1.0f},
        {"HardSigmoid", 4, 0, 0.0f, 4, 0, 0.5f},    {"HardSigmoid", 4, 0, 0.0f, 1, 0, 1.0f},
        {"HardSigmoid", 4, 0, 5.0f, 2, 11, 2047.0f}, {"HardSigmoid", 4, 0, -1.5f, 2, 11, 512.0f},
        {"HardSwish", 4, 0, -3.0f, 4, 0, 0.0f},     {"HardSwish", 4, 0, 3.0f, 4, 0, 3.0f},
        {"HardSwish", 4, 0, 5.5f, 4, 0, 5.5f},      {"HardSwish", 4, 0, -1.5f, 1, 2, -1.0f},
        {"HardSwish", 1, 2, -6.0f, 1, 2, -1.0f},    {"HardSwish", 1, -1, 2.0f, 4, 0, 4.0f},
        {"HardSigmoid", 2, 8, 256.0f, 4, 0, std::fma(1.0f, 0.1666666716337204f, 0.5f)},
    };
    for (const Case& c : cases) {
        for (int n : {13, 3}) {  // once inside a block, once in the tail
            LayerHarness h;
            if (c.in_type == 4) h.AddInput("in", 1, 1, 1, n, c.in_fl, std::vector<float>(n, c.x));
            if (c.in_type == 2) h.AddInput("in", 1, 1, 1, n, c.in_fl, std::vector<int16_t>(n, int16_t(c.x)));
            if (c.in_type == 1) h.AddInput("in", 1, 1, 1, n, c.in_fl, std::vector<int8_t>(n, int8_t(c.x)));
            const std::string line = std::string(c.word) + " l in out " + std::to_string(c.top_type) + " " +
                                     std::to_string(c.top_fl) + "\n";
            ASSERT_EQ(h.Build(line), 0) << line << h.printed();
            EXPECT_FALSE(h.layer()->inPlace());
            ASSERT_EQ(h.Run(), 0);
            float got = 0;
            if (c.top_type == 4) got = h.Values<float>()[0];
            if (c.top_type == 2) got = h.Values<int16_t>()[0];
            if (c.top_type == 1) got = h.Values<int8_t>()[0];
            EXPECT_EQ(got, c.want) << line << " x=" << c.x << " n=" << n;
            EXPECT_TRUE(h.GuardsIntact());
        }
    }
}

TEST(HardActivationTest, FloatSwishTailTakesFourAtATimeInItsOwnOrder) {
    LayerHarness h;
    const std::vector<float> x = Ramp(13, -2.9f, 0.37f);
    h.AddInput("in", 1, 1, 1, 13, 0, x);
    ASSERT_EQ(h.Build("HardSwish l in out 4 0\n"), 0);
    ASSERT_EQ(h.Run(), 0);
    const std::vector<float> y = h.Values<float>();
    const float c = 0.1666666716337204f;
    for (int i = 0; i < 13; ++i) {
        const float want = (i >= 8 && i < 12) ? c * (x[i] * (x[i] + 3.0f)) : (x[i] * c) * (x[i] + 3.0f);
        EXPECT_EQ(y[i], want) << i;
    }
}

TEST(FusedActivationTest, ValuesOfBlocksAndTails) {
    struct Case {
        const char* word;
        int in_type, in_fl;
        float x;
        int top_type, top_fl, max;
        float block, tail;
    };
    const Case cases[] = {
        {"ReluHardSigmoid", 4, 0, -5.0f, 4, 0, 8, 0.0f, 0.0f},
        {"ReluHardSigmoid", 4, 0, 0.0f, 4, 0, 8, 0.5f, 0.5f},
        {"ReluHardSigmoid", 4, 0, 10.0f, 4, 0, 8, 1.0f, 1.0f},
        {"ReluHardSigmoid", 4, 0, 12.0f, 4, 0, 0, 2.0f, 2.0f},
        {"ReluHardSwish", 4, 0, -2.0f, 4, 0, 8, -0.5f, -0.5f},
        {"ReluHardSwish", 4, 0, 6.0f, 4, 0, 8, 6.0f, 6.0f},
        {"ReluHardSwish", 4, 0, 2.0f, 4, 0, 3, 0.75f, 0.75f},
        {"ReluHardSigmoid", 1, 4, -56.0f, 1, 3, 8, 1.0f, 1.0f},
        {"ReluHardSigmoid", 1, 4, 64.0f, 1, 7, 8, 127.0f, 127.0f},
        {"ReluHardSigmoid", 4, 0, 0.6f, 1, 3, 8, 4.0f, 5.0f},
        {"ReluHardSigmoid", 2, 4, 40.0f, 2, 6, 0, 52.0f, 52.0f},
        {"ReluHardSwish", 2, 4, -40.0f, 2, 6, 8, -30.0f, -30.0f},
    };
    for (const Case& c : cases) {
        for (int n : {8, 3}) {
            LayerHarness h;
            if (c.in_type == 4) h.AddInput("in", 1, 1, 1, n, c.in_fl, std::vector<float>(n, c.x));
            if (c.in_type == 2) h.AddInput("in", 1, 1, 1, n, c.in_fl, std::vector<int16_t>(n, int16_t(c.x)));
            if (c.in_type == 1) h.AddInput("in", 1, 1, 1, n, c.in_fl, std::vector<int8_t>(n, int8_t(c.x)));
            const std::string line = std::string(c.word) + " l in out " + std::to_string(c.top_type) + " " +
                                     std::to_string(c.top_fl) + " " + std::to_string(c.max) + " 0\n";
            ASSERT_EQ(h.Build(line), 0) << line << h.printed();
            ASSERT_EQ(h.Run(), 0);
            float got = 0;
            if (c.top_type == 4) got = h.Values<float>()[0];
            if (c.top_type == 2) got = h.Values<int16_t>()[0];
            if (c.top_type == 1) got = h.Values<int8_t>()[0];
            EXPECT_EQ(got, n == 8 ? c.block : c.tail) << line << " x=" << c.x << " n=" << n;
            EXPECT_TRUE(h.GuardsIntact());
        }
    }
}

TEST(FusedActivationTest, InPlaceOnlyWhenTheOutputFitsTheInput) {
    struct Case { int in_type; const char* line; bool in_place; };
    const Case cases[] = {
        {4, "ReluHardSigmoid l in out\n", true},
        {1, "ReluHardSigmoid l in out\n", false},  // float over int8 would overrun fourfold
        {1, "ReluHardSwish l in out 1 3\n", true},
        {2, "ReluHardSwish l in out 1 3\n", true},
        {4, "ReluHardSwish l in out 4 0 8 0\n", false},
    };
    for (const Case& c : cases) {
        LayerHarness h;
        if (c.in_type == 4) h.AddInput("in", 1, 1, 1, 11, 0, Ramp(11, -5, 1));
        if (c.in_type == 2) h.AddInput("in", 1, 1, 1, 11, 3, std::vector<int16_t>(11, 12));
        if (c.in_type == 1) h.AddInput("in", 1, 1, 1, 11, 3, std::vector<int8_t>(11, 12));
        ASSERT_EQ(h.Build(c.line), 0) << c.line;
        EXPECT_EQ(h.layer()->inPlace(), c.in_place) << c.line;
        EXPECT_EQ(h.layer()->LayerOutputByteNum() == 0, c.in_place) << c.line;
        ASSERT_EQ(h.Run(), 0);
        EXPECT_EQ(h.Output()->data_ == h.store_->blobs_["in_output"]->data_, c.in_place) << c.line;
        EXPECT_TRUE(h.GuardsIntact()) << c.line;
    }
    LayerHarness h;
    h.AddInput("in", 1, 1, 1, 11, 0, Ramp(11, -5, 1));
    ASSERT_EQ(h.Build("ReluHardSigmoid l in out\n"), 0);
    ASSERT_EQ(h.Run(), 0);
    EXPECT_EQ(h.Values<float>()[0], 0.0f);    // -5
    EXPECT_EQ(h.Values<float>()[9], 1.0f);    // 4
}

}  // namespace
}  // namespace brevalto
