#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "inference/core/tests/KernelForms.h"
#include "inference/cpu/EltwiseLayers.h"
#include "inference/testing/LayerHarness.h"
#include "inference/testing/References.h"

namespace brevalto {
namespace {

using testing::LayerHarness;

TEST(EltwiseLayerTest, FixedPointSumsAlignRoundAndSaturate) {
    struct Case {
        int type, fa, fb, fo, relu;
        int a, b, want;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 0, 100, 100, 127},   {1, 0, 0, 0, 0, -100, -100, -128}, {1, 0, 0, 0, 1, -100, -100, 0},
        {1, 3, 5, 4, 0, 1, 1, 3},         {1, 3, 5, 4, 0, -1, -1, -2},
        {2, 4, 4, 4, 0, 2000, 2000, 2047}, {2, 4, 4, 4, 0, -3000, 0, -2047}, {2, 4, 4, 4, 1, -3000, 0, 0},
        {1, 0, 0, 9, 0, 100, 0, 127},     // shifted past 16 bits: saturates, never wraps
    };
    for (const Case& c : cases) {
        for (int n : {16, 12}) {  // the integer kernel, and the 12-element route through the scaled one
            LayerHarness h;
            const std::string line = "Eltwise e a b out " + std::to_string(c.type) + " " + std::to_string(c.fo) + " " +
                                     std::to_string(c.relu) + "\n";
            if (c.type == 1) {
                h.AddInput("a", 1, 1, 1, n, c.fa, std::vector<int8_t>(n, int8_t(c.a)));
                h.AddInput("b", 1, 1, 1, n, c.fb, std::vector<int8_t>(n, int8_t(c.b)));
            } else {
                h.AddInput("a", 1, 1, 1, n, c.fa, std::vector<int16_t>(n, int16_t(c.a)));
                h.AddInput("b", 1, 1, 1, n, c.fb, std::vector<int16_t>(n, int16_t(c.b)));
            }
            ASSERT_EQ(h.Build(line), 0) << line << h.printed();
            ASSERT_EQ(h.Run(), 0);
            const int got = c.type == 1 ? h.Values<int8_t>()[n - 1] : h.Values<int16_t>()[n - 1];
            EXPECT_EQ(got, c.want) << line << " a=" << c.a << " b=" << c.b << " n=" << n;
            EXPECT_TRUE(h.GuardsIntact());
        }
    }
}

TEST(EltwiseLayerTest, FloatSumsProductsAndFixedPointIntoFloat) {
    LayerHarness h;
    h.AddInput("a", 1, 1, 1, 9, 0, std::vector<float>(9, -1.5f));
    h.AddInput("b", 1, 1, 1, 9, 0, std::vector<float>(9, 1.0f));
    h.AddInput("p", 1, 1, 1, 3, 0, std::vector<float>{2, 2, 2});
    h.AddInput("q", 1, 1, 1, 3, 0, std::vector<float>{-3, -3, 3});
    h.AddInput<int8_t>("i", 1, 1, 1, 8, 3, std::vector<int8_t>(8, 5));
    h.AddInput<int8_t>("j", 1, 1, 1, 8, 1, std::vector<int8_t>(8, -7));
    ASSERT_EQ(h.Build("Eltwise e a b out 4 0 1\n"), 0);
    ASSERT_EQ(h.Run(), 0);
    EXPECT_EQ(h.Values<float>(), std::vector<float>(9, 0.0f));
    ASSERT_EQ(h.Build("Eltwise e a b out 4 0 0\n"), 0);
    ASSERT_EQ(h.Run(), 0);
    EXPECT_EQ(h.Values<float>(), std::vector<float>(9, -0.5f));
    ASSERT_EQ(h.Build("EltwiseProd e p q out\n"), 0);
    ASSERT_EQ(h.Run(), 0);
    EXPECT_EQ(h.Values<float>(), (std::vector<float>{0, 0, 6}));
    ASSERT_EQ(h.Build("EltwiseProd e p q out 4 0 0\n"), 0);
    ASSERT_EQ(h.Run(), 0);
    EXPECT_EQ(h.Values<float>(), (std::vector<float>{-6, -6, 6}));
    ASSERT_EQ(h.Build("Eltwise e i j out 4 0 0\n"), 0);
    ASSERT_EQ(h.Run(), 0);
    EXPECT_EQ(h.Values<float>(), std::vector<float>(8, 5.0f / 8 - 7.0f / 2));
    EXPECT_TRUE(h.GuardsIntact());
}

TEST(EltwiseLayerTest, ConstantInputsAreSummedOnceWhenShaped) {
    LayerHarness h;
    h.AddInput("a", 1, 1, 1, 4, 0, std::vector<float>{1, 2, 3, 4}, kBlobUsageShapeInfer);
    h.AddInput("b", 1, 1, 1, 4, 0, std::vector<float>{1, 1, 1, 1}, kBlobUsageShapeInfer);
    ASSERT_EQ(h.Build("Eltwise e a b out 4 0 0\n"), 0);
    EXPECT_TRUE(h.layer()->ShapeInferOp());
    EXPECT_EQ(h.Values<float>(), (std::vector<float>{2, 3, 4, 5}));
}

// The integer kernel (both forms) against the scaled-float kernel and the
// exact reference, on random data whose sums fit 24 bits.
class EltwiseFormsTest : public testing::KernelFormTest {};

TEST_P(EltwiseFormsTest, IntegerAndScaledKernelsAgree) {
    std::mt19937 rng(11);
    for (int type : {1, 2}) {
        for (int fa = 0; fa <= 8; ++fa) {
            for (int fb = 0; fb <= 8; fb += 2) {
                // Equal fractions throughout take the plain saturating sum.
                const int fo = fa == fb ? fa : static_cast<int>(rng() % 9);
                for (int n : {1, 7, 8, 9, 17, 33, 40}) {
                LayerHarness h;
                std::vector<int8_t> a8(n), b8(n);
                std::vector<int16_t> a16(n), b16(n);
                for (int i = 0; i < n; ++i) {
                    a8[i] = int8_t(rng() % 256 - 128);
                    b8[i] = int8_t(rng() % 256 - 128);
                    a16[i] = int16_t(rng() % 8192 - 4096);
                    b16[i] = int16_t(rng() % 8192 - 4096);
                }
                if (type == 1) {
                    h.AddInput("a", 1, 1, 1, n, fa, a8);
                    h.AddInput("b", 1, 1, 1, n, fb, b8);
                } else {
                    h.AddInput("a", 1, 1, 1, n, fa, a16);
                    h.AddInput("b", 1, 1, 1, n, fb, b16);
                }
                const bool relu = (fa + fb) % 3 == 0;
                ASSERT_EQ(h.Build("Eltwise e a b out " + std::to_string(type) + " " + std::to_string(fo) + " " +
                                  std::to_string(relu) + "\n"), 0);
                ASSERT_EQ(h.Run(), 0);
                auto* layer = h.as<EltwiseLayer>();
                for (int i = 0; i < n; ++i) {
                    const int64_t want = type == 1 ? testing::ReferenceFixedSum(a8[i], b8[i], fa, fb, fo, relu, 1)
                                                   : testing::ReferenceFixedSum(a16[i], b16[i], fa, fb, fo, relu, 2);
                    const int got = type == 1 ? h.Values<int8_t>()[i] : h.Values<int16_t>()[i];
                    ASSERT_EQ(got, want) << type << " " << fa << " " << fb << " " << fo << " i=" << i;
                }
                ASSERT_EQ(layer->forward_eltwise_add_x86(), 0);
                for (int i = 0; i < n; ++i) {
                    const int64_t want = type == 1 ? testing::ReferenceFixedSum(a8[i], b8[i], fa, fb, fo, relu, 1)
                                                   : testing::ReferenceFixedSum(a16[i], b16[i], fa, fb, fo, relu, 2);
                    const int got = type == 1 ? h.Values<int8_t>()[i] : h.Values<int16_t>()[i];
                    ASSERT_EQ(got, want) << "scaled " << type << " " << fa << " " << fb << " " << fo;
                }
                }
            }
        }
    }
}
TEST_P(EltwiseFormsTest, FloatSumsAtEveryCount) {
    for (int n : {1, 7, 8, 9, 17, 33}) {
        for (int relu : {0, 1}) {
            LayerHarness h;
            std::vector<float> a(n), b(n);
            for (int i = 0; i < n; ++i) {
                a[i] = float(i % 5) - 2.5f;
                b[i] = float(i % 3) * 0.75f - 1.0f;
            }
            h.AddInput("a", 1, 1, 1, n, 0, a);
            h.AddInput("b", 1, 1, 1, n, 0, b);
            ASSERT_EQ(h.Build("Eltwise e a b out 4 0 " + std::to_string(relu) + "\n"), 0);
            ASSERT_EQ(h.Run(), 0);
            for (int i = 0; i < n; ++i) EXPECT_EQ(h.Values<float>()[i], relu ? std::max(a[i] + b[i], 0.0f) : a[i] + b[i]);
            EXPECT_TRUE(h.GuardsIntact());
        }
    }
}
CALV_KERNEL_FORMS(EltwiseFormsTest);

TEST(FusionLayerTest, PerChannelSumsAndTheOutputNamedByTheLayer) {
    struct Case {
        int type, fx, fy, fo, top, relu;
        float x, y, want;
    };
    const Case cases[] = {
        {4, 0, 0, 0, 4, 0, -1.0f, 0.5f, -0.5f}, {4, 0, 0, 0, 4, 1, -1.0f, 0.5f, 0.0f},
        {1, 0, 0, 0, 1, 0, 100, 100, 127},       {1, 0, 0, 0, 1, 0, -100, -100, -128},
        {2, 1, 1, 0, 2, 0, 3, 0, 2},             {2, 1, 1, 0, 2, 0, -3, 0, -1},
        {1, 2, 1, 0, 4, 0, 5, -3, 1.25f - 1.5f},
    };
    for (const Case& c : cases) {
        LayerHarness h;
        const int n = 2, hw = 3, ch = 5;
        auto add = [&](const char* name, int hh, int fl, float v) {
            const int count = n * hh * ch;
            if (c.type == 4) h.AddInput(name, n, hh, 1, ch, fl, std::vector<float>(count, v));
            if (c.type == 2) h.AddInput(name, n, hh, 1, ch, fl, std::vector<int16_t>(count, int16_t(v)));
            if (c.type == 1) h.AddInput(name, n, hh, 1, ch, fl, std::vector<int8_t>(count, int8_t(v)));
        };
        add("x", hw, c.fx, c.x);
        add("y", 1, c.fy, c.y);
        const std::string line = "Fusion fu x y other " + std::to_string(c.top) + " " + std::to_string(c.fo) + " " +
                                 std::to_string(c.relu) + "\n";
        ASSERT_EQ(h.Build(line), 0) << line << h.printed();
        EXPECT_EQ(h.Output("other"), nullptr);
        ASSERT_NE(h.Output("fu"), nullptr);
        ASSERT_EQ(h.Run(), 0);
        const Blob* out = h.Output("fu");
        float got = 0;
        if (c.top == 4) got = h.Values<float>(out).back();
        if (c.top == 2) got = h.Values<int16_t>(out).back();
        if (c.top == 1) got = h.Values<int8_t>(out).back();
        EXPECT_EQ(got, c.want) << line;
        EXPECT_TRUE(h.GuardsIntact());
    }
}

TEST(SEScaleLayerTest, EveryImageTakesItsOwnVectorWhateverTheChannelCount) {
    for (int ch : {20, 24, 4, 36, 7}) {
        LayerHarness h;
        std::vector<float> x(2 * 3 * ch), s(2 * ch);
        for (size_t i = 0; i < x.size(); ++i) x[i] = float(int(i % 7) - 3) * 0.5f;
        for (size_t i = 0; i < s.size(); ++i) s[i] = float(i) * 0.25f - 1.0f;
        h.AddInput("x", 2, 3, 1, ch, 0, x);
        h.AddInput("s", 2, 1, 1, ch, 0, s);
        ASSERT_EQ(h.Build("SEScale se x s out 4 0 1\n"), 0);
        ASSERT_EQ(h.Run(), 0);
        const std::vector<float> y = h.Values<float>();
        for (int n = 0; n < 2; ++n)
            for (int p = 0; p < 3; ++p)
                for (int c = 0; c < ch; ++c) {
                    const size_t i = (n * 3 + p) * ch + c;
                    EXPECT_EQ(y[i], std::max(x[i] * s[n * ch + c], 0.0f)) << ch << " " << i;
                }
        EXPECT_TRUE(h.GuardsIntact());
    }
}

}  // namespace
}  // namespace brevalto
