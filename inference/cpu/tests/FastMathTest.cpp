#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "inference/core/CpuFeatures.h"
#include "inference/cpu/FastMath.h"
#include "inference/cpu/internal/ActivationKernels.h"

namespace brevalto {
namespace {

using fastmath::AccurateSigmoid;
using fastmath::BitsOf;
using fastmath::FastExp;
using fastmath::FloatOf;
using fastmath::RecipEstimate;
using fastmath::RecipRefine;

TEST(FastMathTest, ExponentialHitsItsDefinedValuesAndNeverLeavesTheFiniteRange) {
    struct Case { float y; double e; };
    const Case cases[] = {
        {0.0f, 0.9999996423721313}, {1.0f, 2.71828914}, {-1.0f, 0.3678785264492035},
        {-87.33654022216797f, 1.1754992553669126e-38}, {-100.0f, 1.1754992553669126e-38},
        {-1e30f, 1.1754992553669126e-38}, {88.72283172607422f, 3.4027973020769e+38}, {100.0f, 3.4027973020769e+38},
    };
    for (const Case& c : cases) EXPECT_NEAR(FastExp(c.y), c.e, std::fabs(c.e) * 1e-7) << c.y;
    EXPECT_EQ(FastExp(0.0f), 0.9999996423721313f);
    EXPECT_EQ(FastExp(-1.0f), 0.3678785264492035f);
    EXPECT_EQ(FastExp(-100.0f), FastExp(-87.33654022216797f));
    EXPECT_TRUE(std::isfinite(FastExp(1e30f)));
}

TEST(FastMathTest, ReciprocalEstimateFollowsTheArmDefinition) {
    struct Case { float y, r; };
    const Case cases[] = {
        {1.0f, 0.998046875f}, {2.0f, 0.4990234375f}, {1.99999964f, 0.5f}, {-2.0f, -0.4990234375f},
        {0.0f, std::numeric_limits<float>::infinity()}, {-0.0f, -std::numeric_limits<float>::infinity()},
        {std::numeric_limits<float>::infinity(), 0.0f},
        // Below 2^-128 the estimate overflows; just above it the result is huge.
        {FloatOf(0x00100000u), std::numeric_limits<float>::infinity()},
    };
    for (const Case& c : cases) EXPECT_EQ(BitsOf(RecipEstimate(c.y)), BitsOf(c.r)) << c.y;
    EXPECT_EQ(RecipRefine(RecipEstimate(2.0f), 2.0f), 0.4999980926513672f);
    EXPECT_TRUE(std::isnan(RecipEstimate(std::nanf(""))));
    EXPECT_GT(RecipEstimate(FloatOf(0x7E800000u)), 0.0f);
    EXPECT_LT(RecipEstimate(FloatOf(0x7E800000u)), std::numeric_limits<float>::min());
}

// Every mantissa bucket at every exponent, both signs, and the special values.
std::vector<float> RecipInputs() {
    std::vector<float> v;
    for (uint32_t sign : {0u, 0x80000000u})
        for (uint32_t e = 0; e < 256; ++e)
            for (uint32_t m = 0; m < 256; ++m)
                for (uint32_t low : {0u, 0x5A5Au, 0x7FFFu}) v.push_back(FloatOf(sign | (e << 23) | (m << 15) | low));
    return v;
}


TEST(FastMathTest, LanesEqualTheScalarFormEverywhere) {
    if (!CpuHasAvx2Fma()) GTEST_SKIP() << "no AVX2/FMA";
    const std::vector<float> in = RecipInputs();
    std::vector<float> lanes(in.size());
    kernels::RecipBlocksAvx2(in.data(), lanes.data(), static_cast<int>(in.size()));
    for (size_t i = 0; i < in.size(); ++i) {
        const float s = RecipEstimate(in[i]);
        if (std::isnan(s)) {
            ASSERT_TRUE(std::isnan(lanes[i])) << std::hex << BitsOf(in[i]);
        } else {
            ASSERT_EQ(BitsOf(lanes[i]), BitsOf(s)) << std::hex << BitsOf(in[i]);
        }
    }
    std::vector<float> ys;
    for (float y = -120.0f; y < 120.0f; y += 0.0137f) ys.push_back(y);
    for (float y : {0.0f, -0.0f, 0.5f, -0.5f, 1e-30f, 88.7f, -87.3f}) ys.push_back(y);
    std::vector<float> e(ys.size());
    kernels::ExpBlocksAvx2(ys.data(), e.data(), static_cast<int>(ys.size()));
    for (size_t i = 0; i < ys.size(); ++i) ASSERT_EQ(BitsOf(e[i]), BitsOf(FastExp(ys[i]))) << ys[i];
}

// The accurate sigmoid against double on a dense sweep (every normal
// result within 1e-6 relative), its limits and NaN, and the kernel's forms
// (8 lanes and the scalar tail) bit for bit against the scalar definition.
TEST(FastMathTest, AccurateSigmoidIsWithinAMillionthOfDouble) {
    std::vector<float> xs;
    for (float x = -110.0f; x < 40.0f; x += 0.00173f) xs.push_back(x);
    for (uint32_t bits = 0x3F800000u; bits < 0x3F800000u + 4096; ++bits) xs.push_back(-FloatOf(bits));
    for (float x : {0.0f, -0.0f, 1e-30f, -1e-30f, 1e-7f, -1e-7f, 16.6f, 17.0f, 88.0f, 1e30f, -1e30f, -87.5f,
                    -103.0f, -104.0f, -150.0f, std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()})
        xs.push_back(x);
    double worst = 0.0;
    for (float x : xs) {
        const double want = 1.0 / (1.0 + std::exp(-static_cast<double>(x)));
        const float got = AccurateSigmoid(x);
        ASSERT_TRUE(got >= 0.0f && got <= 1.0f) << x;
        if (want < std::numeric_limits<float>::min()) {
            ASSERT_NEAR(got, want, 2e-45) << x;  // denormal results: within a unit of the smallest step
            continue;
        }
        const double rel = std::fabs(got - want) / want;
        worst = std::max(worst, rel);
        ASSERT_LE(rel, 1e-6) << "x = " << x << ": " << got << " against " << want;
    }
    EXPECT_EQ(AccurateSigmoid(0.0f), 0.5f);
    EXPECT_EQ(AccurateSigmoid(std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ(AccurateSigmoid(-std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_TRUE(std::isnan(AccurateSigmoid(std::numeric_limits<float>::quiet_NaN())));
    RecordProperty("worst_relative_error", std::to_string(worst));

    xs.push_back(std::numeric_limits<float>::quiet_NaN());
    const int n = static_cast<int>(xs.size());
    std::vector<float> portable(xs.size()), vector(xs.size());
    kernels::SigmoidFloatPortable(xs.data(), portable.data(), n);
    kernels::SigmoidFloat(xs.data(), vector.data(), n);
    for (int i = 0; i < n; ++i) {
        if (std::isnan(xs[i])) {
            EXPECT_TRUE(std::isnan(portable[i]) && std::isnan(vector[i]));
            continue;
        }
        ASSERT_EQ(BitsOf(portable[i]), BitsOf(AccurateSigmoid(xs[i]))) << xs[i];
        ASSERT_EQ(BitsOf(vector[i]), BitsOf(portable[i])) << xs[i];
    }
}

}  // namespace
}  // namespace brevalto
