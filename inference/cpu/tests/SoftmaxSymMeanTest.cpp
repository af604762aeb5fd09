#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "inference/core/tests/KernelForms.h"
#include "inference/cpu/FastMath.h"
#include "inference/testing/LayerHarness.h"
#include "inference/testing/References.h"

namespace brevalto {
namespace {

using fastmath::FastExp;
using fastmath::RecipEstimate;
using fastmath::RecipRefine;
using testing::LayerHarness;

std::vector<float> RunSoftmax(LayerHarness& h, int pixels, int c, const std::vector<float>& x) {
    h.AddInput("in", 1, 1, pixels, c, 0, x);
    EXPECT_EQ(h.Build("Softmax s in out\n"), 0);
    EXPECT_EQ(h.Run(), 0);
    EXPECT_TRUE(h.GuardsIntact());
    return h.Values<float>();
}

TEST(SoftmaxLayerTest, BlockAndTailValuesOfEachPath) {
    {
        LayerHarness h;
        std::vector<float> x;
        for (int p = 0; p < 9; ++p) x.insert(x.end(), {0.0f, 1.0f});
        const std::vector<float> y = RunSoftmax(h, 9, 2, x);
        EXPECT_EQ(y[0], 0.26953125f);
        EXPECT_EQ(y[1], 0.73046875f);
        EXPECT_EQ(y[16], 0.268941432f);  // the ninth pair is past the blocks
        EXPECT_EQ(y[17], 0.731058598f);
    }
    {
        LayerHarness h;
        const std::vector<float> y = RunSoftmax(h, 1, 2, {0.0f, 1.0f});
        EXPECT_EQ(y[0], 0.268941432f);
    }
    {
        LayerHarness h;
        const std::vector<float> y = RunSoftmax(h, 5, 4, std::vector<float>(20, 0.3f));
        for (int i = 0; i < 16; ++i) EXPECT_EQ(y[i], 0.249999911f) << i;
        for (int i = 16; i < 20; ++i) EXPECT_EQ(y[i], 0.25f) << i;
    }
    {
        LayerHarness h;
        const std::vector<float> y = RunSoftmax(h, 9, 3, std::vector<float>(27, -2.0f));
        for (int i = 0; i < 24; ++i) EXPECT_EQ(y[i], 0.333333313f) << i;
        for (int i = 24; i < 27; ++i) EXPECT_EQ(y[i], 1.0f / 3.0f) << i;
    }
    {
        LayerHarness h;
        const std::vector<float> y = RunSoftmax(h, 4, 5, std::vector<float>(20, 0.0f));
        for (int i = 0; i < 15; ++i) EXPECT_EQ(y[i], 0.2f) << i;
        EXPECT_EQ(y[15], 0.199999943f);
        for (int i = 16; i < 20; ++i) EXPECT_EQ(y[i], 0.200000018f) << i;
    }
    {
        LayerHarness h;
        const std::vector<float> y = RunSoftmax(h, 3, 1, {5.0f, -7.0f, 0.0f});
        EXPECT_EQ(y, std::vector<float>(3, 1.0f));
    }
}

TEST(SoftmaxLayerTest, FixedPointPairsEqualTheirFloatValues) {
    LayerHarness h8, hf;
    std::vector<int8_t> q;
    std::vector<float> x;
    for (int p = 0; p < 32; ++p) {
        q.insert(q.end(), {16, 32});
        x.insert(x.end(), {1.0f, 2.0f});
    }
    h8.AddInput("in", 1, 1, 32, 2, 4, q);
    ASSERT_EQ(h8.Build("Softmax s in out\n"), 0);
    ASSERT_EQ(h8.Run(), 0);
    EXPECT_EQ(h8.Values<float>(), RunSoftmax(hf, 32, 2, x));
    EXPECT_TRUE(h8.GuardsIntact());
}

class SoftmaxFormsTest : public testing::KernelFormTest {};

TEST_P(SoftmaxFormsTest, EveryPathEqualsTheReferenceForEachType) {
    std::mt19937 rng(5);
    for (int c : {2, 3, 4, 5, 21}) {
        for (int pixels : {1, 7, 8, 9, 17, 33}) {
            for (int type : {4, 2, 1}) {
                const int n = pixels * c;
                std::vector<float> xf(n);
                std::vector<int16_t> x16(n);
                std::vector<int8_t> x8(n);
                LayerHarness h;
                const int fl = 4;
                for (int i = 0; i < n; ++i) {
                    x8[i] = int8_t(rng() % 200 - 100);
                    x16[i] = x8[i] * 3;
                    xf[i] = type == 4 ? float(int(rng() % 2000) - 1000) / 100.0f
                                      : float(type == 2 ? x16[i] : x8[i]) / 16.0f;
                }
                if (type == 4) h.AddInput("in", 1, 1, pixels, c, 0, xf);
                if (type == 2) h.AddInput("in", 1, 1, pixels, c, fl, x16);
                if (type == 1) h.AddInput("in", 1, 1, pixels, c, fl, x8);
                ASSERT_EQ(h.Build("Softmax s in out\n"), 0);
                ASSERT_EQ(h.Run(), 0);
                ASSERT_TRUE(h.GuardsIntact());
                const std::vector<float> want = testing::ReferenceSoftmax(xf, c, type);
                const std::vector<float> y = h.Values<float>();
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(y[i], want[i]) << "c=" << c << " pixels=" << pixels << " type=" << type << " i=" << i;
            }
        }
    }
}
CALV_KERNEL_FORMS(SoftmaxFormsTest);

TEST(SymMeanLayerTest, MinimumOfRowAndColumnMaximaMeans) {
    struct Case {
        std::vector<float> map;
        float want;
    };
    const std::vector<float> diagonal = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4};
    std::vector<float> skew = diagonal;
    skew[1] = 9;
    const Case cases[] = {
        {diagonal, 2.5f},
        {skew, 4.25f},
        {std::vector<float>(16, -1.0f), 1.17549435e-38f},
    };
    for (const Case& c : cases) {
        LayerHarness h;
        h.AddInput("in", 1, 2, 2, 4, 0, c.map);
        ASSERT_EQ(h.Build("SymMean sm in other 4 0\n"), 0) << h.printed();
        EXPECT_EQ(h.Output("other"), nullptr);
        ASSERT_EQ(h.Run(), 0);
        EXPECT_EQ(h.Values<float>(h.Output("sm")), std::vector<float>{c.want});
        EXPECT_TRUE(h.GuardsIntact());
    }
    LayerHarness h;
    std::vector<float> two = diagonal;
    two.insert(two.end(), skew.begin(), skew.end());
    h.AddInput("in", 2, 2, 2, 4, 0, two);
    ASSERT_EQ(h.Build("SymMean sm in sm 4 0\n"), 0);
    ASSERT_EQ(h.Run(), 0);
    EXPECT_EQ(h.Values<float>(h.Output("sm")), (std::vector<float>{2.5f, 4.25f}));
}

TEST(SoftmaxLayerTest, NaNPixelsAreNaNThroughoutOnEveryPath) {
    // 33 pixels reach the block kernels and the tails of every path; a NaN in
    // each channel position, in the blocks and in the tail.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int c : {2, 3, 4, 5, 7}) {
        SCOPED_TRACE(c);
        const int pixels = 33;
        std::vector<float> x(static_cast<size_t>(pixels) * c);
        for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(static_cast<int>(i % 11) - 5) * 0.5f;
        std::vector<bool> poisoned(pixels, false);
        for (int k = 0; k < c; ++k) {
            for (int p : {k, 8 + k, pixels - 1 - k}) {
                x[static_cast<size_t>(p) * c + k] = nan;
                poisoned[p] = true;
            }
        }
        LayerHarness h;
        const std::vector<float> got = RunSoftmax(h, pixels, c, x);
        ASSERT_EQ(got.size(), x.size());
        for (int p = 0; p < pixels; ++p) {
            float sum = 0.0f;
            for (int k = 0; k < c; ++k) {
                const float v = got[static_cast<size_t>(p) * c + k];
                if (poisoned[p]) {
                    EXPECT_TRUE(std::isnan(v)) << "pixel " << p << " channel " << k;
                } else {
                    sum += v;
                }
            }
            if (!poisoned[p]) {
                EXPECT_NEAR(sum, 1.0f, 2e-3f) << "pixel " << p;  // the block kernels estimate
            }
        }
    }
}

TEST(SymMeanLayerTest, EmptyInputIsRefused) {
    LayerHarness h;
    h.AddInput("in", 1, 0, 4, 0, 0, std::vector<float>{});
    EXPECT_NE(h.Build("SymMean sm in sm 4 0\n"), 0);
    EXPECT_NE(h.printed().find("input is empty"), std::string::npos) << h.printed();
}

}  // namespace
}  // namespace brevalto
