#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "inference/core/CpuFeatures.h"
#include "vision/modules/matting/src/MattingBlend.h"

namespace vorpa {
namespace {

struct PortableGuard {
    explicit PortableGuard(bool on) { brevalto::ForcePortableKernels(on); }
    ~PortableGuard() { brevalto::ForcePortableKernels(false); }
};

TEST(MattingBlendTest, PolyExpFollowsStdExp) {
    for (float x : {-80.0f, -20.0f, -1.0f, -0.1f, 0.0f, 0.3f, 1.0f, 5.0f, 20.0f, 80.0f}) {
        const float ref = std::exp(std::max(x, -88.3762626647949f));
        EXPECT_NEAR(kernels::PolyExp(x) / ref, 1.0f, 2e-7f) << x;
    }
    // Beyond the clamp the value stays that of the clamp.
    EXPECT_EQ(kernels::PolyExp(100.0f), kernels::PolyExp(88.3762626647949f));
    EXPECT_GT(kernels::PolyExp(100.0f), 1e38f);
}

// Both forms on lengths with and without a tail, motion from still to far
// beyond the clamp, against std::exp and a division.
TEST(MattingBlendTest, BothFormsMatchTheReference) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), motion(0.0f, 3.0f);
    for (int n : {1, 7, 8, 9, 31, 128 * 224}) {
        std::vector<float> in(n), pred(n), v(n), ref(n), out(n);
        for (int i = 0; i < n; ++i) {
            in[i] = unit(rng);
            pred[i] = unit(rng);
            v[i] = motion(rng);
        }
        if (n > 3) v[0] = 0.0f, v[1] = 18.0f, v[2] = 1e6f;
        BlendCarriedMatteReference(in.data(), pred.data(), v.data(), 0.8f, ref.data(), n);
        for (bool portable : {true, false}) {
            PortableGuard guard(portable);
            BlendCarriedMatte(in.data(), pred.data(), v.data(), 0.8f, out.data(), n);
            for (int i = 0; i < n; ++i) ASSERT_NEAR(out[i], ref[i], 1e-6f) << "n " << n << " at " << i << " portable " << portable;
        }
    }
}

TEST(MattingBlendTest, StillPixelsKeepTwentyPercentOfTheNewMatte) {
    std::vector<float> in(16, 1.0f), pred(16, 0.0f), v(16, 0.0f), out(16);
    BlendCarriedMatte(in.data(), pred.data(), v.data(), 0.8f, out.data(), 16);
    for (float o : out) EXPECT_NEAR(o, 0.2f, 1e-6f);
}

}  // namespace
}  // namespace vorpa
