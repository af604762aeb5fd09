#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "inference/core/CpuFeatures.h"
#include "inference/cpu/internal/NormKernels.h"

namespace brevalto {
namespace {

std::vector<float> Values(size_t n, uint32_t seed) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<float> d(-4, 4);
    std::vector<float> v(n);
    for (auto& x : v) x = d(g);
    // Values the ReLU must pass through or clear in the scalar way.
    if (n > 5) v[1] = -0.0f, v[3] = NAN, v[5] = 0.0f;
    return v;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The vector forms against the portable ones over channel counts that reach
// the register, array and scalar-tail branches; x and y the same array too.
TEST(NormKernelsTest, VectorFormsGiveThePortableBits) {
    if (!CpuHasAvx2Fma()) GTEST_SKIP() << "no AVX2/FMA/F16C";
    for (int c : {1, 3, 8, 12, 16, 24, 32, 40, 48}) {
        const int pixels = 7;
        const auto x = Values(static_cast<size_t>(pixels) * c, c);
        const auto s = Values(c, c + 1), t = Values(c, c + 2);
        std::vector<float> a0(c, 0.5f), b0(c, 0.25f), a1 = a0, b1 = b0;
        kernels::ChannelSumsPortable(x.data(), pixels, c, a0.data(), b0.data());
        kernels::ChannelSumsAvx2(x.data(), pixels, c, a1.data(), b1.data());
        EXPECT_TRUE(SameBits(a0, a1) && SameBits(b0, b1)) << c;
        for (bool relu : {false, true}) {
            std::vector<float> p(x.size()), v(x.size()), in_place = x;
            kernels::ChannelAffinePortable(x.data(), p.data(), pixels, c, s.data(), t.data(), relu);
            kernels::ChannelAffineAvx2(x.data(), v.data(), pixels, c, s.data(), t.data(), relu);
            EXPECT_TRUE(SameBits(p, v)) << c << " affine " << relu;
            kernels::ChannelAffineAvx2(in_place.data(), in_place.data(), pixels, c, s.data(), t.data(), relu);
            EXPECT_TRUE(SameBits(p, in_place)) << c << " affine in place " << relu;
            kernels::ChannelCentrePortable(x.data(), p.data(), pixels, c, s.data(), t.data(), relu);
            kernels::ChannelCentreAvx2(x.data(), v.data(), pixels, c, s.data(), t.data(), relu);
            EXPECT_TRUE(SameBits(p, v)) << c << " centre " << relu;
        }
    }
}

TEST(NormKernelsTest, ReluClearsNegativesAndKeepsMinusZeroAndNaN) {
    for (bool portable : {true, false}) {
        if (!portable && !CpuHasAvx2Fma()) continue;
        ForcePortableKernels(portable);
        std::vector<float> x = {-2, -0.0f, NAN, 3, -1, 0, 5, -7, -0.0f};
        const std::vector<float> one(9, 1.0f), zero(9, 0.0f);
        std::vector<float> y(9);
        kernels::ChannelCentre(x.data(), y.data(), 1, 9, zero.data(), one.data(), true);
        EXPECT_EQ(y[0], 0.0f);
        EXPECT_FALSE(std::signbit(y[0]));
        EXPECT_TRUE(std::signbit(y[1]));
        EXPECT_TRUE(std::isnan(y[2]));
        EXPECT_EQ(y[3], 3.0f);
        EXPECT_TRUE(std::signbit(y[8]));
        ForcePortableKernels(false);
    }
}

}  // namespace
}  // namespace brevalto
