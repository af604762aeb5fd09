#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "inference/core/CpuFeatures.h"
#include "inference/cpu/FastMath.h"
#include "inference/cpu/internal/ActivationKernels.h"

namespace brevalto {
namespace {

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

}  // namespace
}  // namespace brevalto
