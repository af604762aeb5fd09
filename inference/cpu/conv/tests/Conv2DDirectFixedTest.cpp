#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inference/core/tests/KernelForms.h"
#include "inference/cpu/conv/Conv2DDirectFixed.h"
#include "inference/cpu/conv/tests/FixedConvSupport.h"

namespace brevalto {
namespace {

using testing::FixedOperands;
using testing::ReferenceConvShape;
using testing::RunFixedConv;
using testing::ShapeText;

class Conv2DDirectInt8Test : public testing::KernelFormTest {};

std::string KernelOf(const ReferenceConvShape& s, const FixedOperands& o, int use_bias, std::vector<int>* got,
                     std::vector<int>* want, int threads = 1) {
    std::string name;
    const auto r = RunFixedConv<signed char>(s, o, use_bias, threads, {}, [&](Conv2D* c) {
        auto* d = dynamic_cast<Conv2DDirectInt8Arm*>(c);
        ASSERT_TRUE(d);
        name = d->kernelName();
    });
    EXPECT_EQ(r.build, 0) << r.printed;
    EXPECT_EQ(r.kind, kConvDirect);
    EXPECT_EQ(r.printed.find("NOT_IMPLEMENTED"), std::string::npos) << r.printed;
    *got = r.got;
    *want = r.want;
    return name;
}

TEST_P(Conv2DDirectInt8Test, LayersMatchThePlainLoop) {
    const struct {
        ReferenceConvShape s;
        const char* kernel;
    } cases[] = {
        // n h w cin cout kh kw sh sw pt pb pl pr dh dw g relu
        {{1, 224, 224, 3, 32, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 0}, "direct_int8_c3_s2"},
        {{2, 14, 14, 3, 16, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1}, "direct_int8_c3_s2"},
        {{2, 13, 13, 3, 24, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 0}, "direct_int8_c3_s2"},
        {{2, 9, 13, 3, 8, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 0}, "direct_int8_c3_s2_n8"},
        {{2, 1, 1, 3, 8, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1}, "direct_int8_c3_s2_n8"},
        // Two output pixels a step: even output widths, odd ones with a last column alone.
        {{2, 6, 16, 3, 8, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 0}, "direct_int8_c3_s2_n8"},
        {{2, 5, 14, 3, 8, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1}, "direct_int8_c3_s2_n8"},
        {{1, 4, 3, 3, 8, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 0}, "direct_int8_c3_s2_n8"},
        {{2, 2, 2, 8, 8, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, "direct_int8_c8_n8_s1"},
        {{2, 1, 1, 8, 8, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, "direct_int8_c8_n8_s1"},
        {{2, 7, 5, 8, 8, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, "direct_int8_c8_n8_s1"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(ShapeText(k.s));
        for (int range : {5, 127}) {
            const FixedOperands o = testing::RandomFixedOperands(k.s, range, 4000, k.s.h * 3 + k.s.c_out + range);
            for (int use_bias : {0, 1}) {
                std::vector<int> got, want, got4, want4;
                EXPECT_EQ(KernelOf(k.s, o, use_bias, &got, &want), k.kernel);
                EXPECT_EQ(got, want);
                KernelOf(k.s, o, use_bias, &got4, &want4, 4);
                EXPECT_EQ(got4, got);
            }
        }
    }
}

TEST_P(Conv2DDirectInt8Test, ExtremesAndRounding) {
    // Every product (-128) x (-128): pairs of them must not wrap.
    for (const ReferenceConvShape& s : {ReferenceConvShape{2, 4, 4, 3, 8, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 0},
                                        ReferenceConvShape{1, 3, 3, 8, 8, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}}) {
        SCOPED_TRACE(ShapeText(s));
        FixedOperands o = testing::RandomFixedOperands(s, 1, 0, 1);
        for (int& v : o.input) v = -128;
        for (int& v : o.weights) v = -128;
        for (int& v : o.bias) v = -(1 << 20);  // centre the sums near zero
        std::vector<int> got, want;
        KernelOf(s, o, 1, &got, &want);
        EXPECT_EQ(got, want);
    }
    // Shift -4 on one tap: 24 -> 2, -24 -> -1; saturation 300*16 -> 127, -> -128.
    const ReferenceConvShape one{1, 1, 5, 8, 8, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    FixedOperands t{std::vector<int>(40, 0), std::vector<int>(8 * 72, 0), std::vector<int>(8, 0)};
    const int in_values[] = {24, -24, 100, -100, 1};
    for (int x = 0; x < 5; ++x) t.input[x * 8] = in_values[x];
    for (int o = 0; o < 8; ++o) t.weights[o * 72 + 4 * 8] = o == 0 ? 1 : 48;  // centre tap, channel 0
    std::vector<int> got, want;
    KernelOf(one, t, 0, &got, &want);
    EXPECT_EQ(got, want);
    EXPECT_EQ(got[0 * 8], 2);
    EXPECT_EQ(got[1 * 8], -1);
    EXPECT_EQ(got[2 * 8 + 1], 127);
    EXPECT_EQ(got[3 * 8 + 1], -128);
}

CALV_KERNEL_FORMS(Conv2DDirectInt8Test);

TEST(Conv2DDirectInt8ChoiceTest, OnlyTheCoveredShapesAreDirect) {
    const struct {
        ReferenceConvShape s;
        int type;
        bool direct;
    } cases[] = {
        {{1, 8, 8, 3, 12, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 0}, 1, false},  // 12 outputs
        {{1, 8, 8, 3, 16, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 0}, 1, true},
        {{1, 8, 8, 3, 16, 3, 3, 2, 2, 1, 1, 1, 1, 2, 2, 1, 0}, 1, false},  // dilation 2
        {{1, 8, 8, 8, 8, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, 1, true},
        {{1, 8, 8, 8, 8, 3, 3, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0}, 1, false},  // pad_bottom 0
        {{1, 8, 8, 8, 8, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, 2, false},  // int16 never
        {{1, 8, 8, 3, 16, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 0}, 2, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(ShapeText(k.s) + " type " + std::to_string(k.type));
        const FixedOperands o = testing::RandomFixedOperands(k.s, 3, 10, 2);
        const auto r = k.type == 1 ? RunFixedConv<signed char>(k.s, o, 1, 1) : RunFixedConv<short>(k.s, o, 1, 1);
        EXPECT_EQ(r.kind == kConvDirect, k.direct);
        if (r.build == 0) {
            EXPECT_EQ(r.got, r.want);
        }
    }
}

TEST(Conv2DDirectInt8ChoiceTest, ChunkLayoutOfTheEightToEightKernel) {
    std::vector<signed char> rows(8 * 72), chunks(8 * 72);
    for (int o = 0; o < 8; ++o)
        for (int t = 0; t < 9; ++t)
            for (int c = 0; c < 8; ++c) rows[o * 72 + t * 8 + c] = static_cast<signed char>(o * 10 + t);
    direct_int8_chunk_layout(rows.data(), chunks.data());
    // Chunk order: (0,0) (1,0) (2,0) (3,0) (0,1) .. (3,1) (4,0) .. (7,0) (4,1) .. (7,1), then pairs 2-3, 4-5, 6-7, tap 8.
    const int expect[] = {0, 10, 20, 30, 1, 11, 21, 31, 40, 50, 60, 70, 41, 51, 61, 71, 2, 12};
    for (int i = 0; i < 18; ++i) EXPECT_EQ(chunks[i * 8], expect[i]) << i;
    for (int o = 0; o < 8; ++o) EXPECT_EQ(chunks[(64 + o) * 8 + 7], o * 10 + 8);
}

TEST(Conv2DDirectInt8ChoiceTest, GroupedLayerFailsTheBuild) {
    const ReferenceConvShape g{1, 8, 8, 3, 24, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 3, 0};
    const auto r = RunFixedConv<signed char>(g, testing::RandomFixedOperands(g, 3, 10, 2), 1, 1);
    EXPECT_EQ(r.kind, kConvDirect);
    EXPECT_EQ(r.build, 2);
    EXPECT_NE(r.printed.find("c grouped fixed-point convolution (group 3)"), std::string::npos) << r.printed;
}

}  // namespace
}  // namespace brevalto
