#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "inference/core/tests/KernelForms.h"
#include "inference/cpu/conv/Conv2DIm2ColFixed.h"
#include "inference/cpu/conv/Im2ColFixed.h"
#include "inference/cpu/conv/tests/FixedConvSupport.h"

namespace brevalto {
namespace {

using testing::FixedOperands;
using testing::ReferenceConvShape;
using testing::RunFixedConv;
using testing::ShapeText;

ConvParam Param(int kh, int kw, int sh, int sw, int pt, int pb, int pl, int pr, int dh = 1, int dw = 1) {
    ConvParam p;
    p.kernel_h_ = kh;
    p.kernel_w_ = kw;
    p.stride_h_ = sh;
    p.stride_w_ = sw;
    p.pad_top_ = pt;
    p.pad_bottom_ = pb;
    p.pad_left_ = pl;
    p.pad_right_ = pr;
    p.dilation_h_ = dh;
    p.dilation_w_ = dw;
    return p;
}

int Out(int in, int pa, int pb, int k, int d, int s) { return (in + pa + pb - (k - 1) * d - 1) / s + 1; }

// ---- copiers ----------------------------------------------------------------

TEST(Im2ColCopierTest, FourByFourStrideFourColumnStartsAtInputRowFour) {
    std::vector<signed char> in(8 * 8 * 3);
    std::iota(in.begin(), in.end(), 0);
    std::vector<signed char> col(4 * 48, 99);
    ASSERT_TRUE(im2colConv_int8(in.data(), 3, 8, 8, 4, 4, 0, 0, 4, 4, 2, 2, 48, col.data()));
    // Column (1, 0): input row 4, columns 0-3 first, 48 elements in all.
    const signed char* c = col.data() + 2 * 48;
    for (int i = 0; i < 12; ++i) EXPECT_EQ(c[i], 96 + i);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(c[12 + i], static_cast<signed char>(120 + i));  // row 5
    EXPECT_EQ(c[47], static_cast<signed char>(7 * 24 + 11));
}

TEST(Im2ColCopierTest, PaddedThreeChannelColumnHasTwelveLeadingZerosAndAZeroTail) {
    std::vector<short> in(4 * 4 * 3);
    std::iota(in.begin(), in.end(), 1);
    std::vector<short> col(2 * 2 * 28, 99);
    ASSERT_TRUE(im2colConv_int16(in.data(), 3, 4, 4, 3, 3, 1, 1, 2, 2, 2, 2, 28, col.data()));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(col[i], 0) << i;
    EXPECT_EQ(col[12], 1);  // input row 0, column 0, channel 0
    for (int r = 0; r < 4; ++r) EXPECT_EQ(col[r * 28 + 27], 0) << r;
}

TEST(Im2ColCopierTest, CoveredShapesAreExactlyTheListedOnes) {
    struct Case {
        const char* what;
        bool int16;
        int c, k, s, pt, pb;
        bool covered;
    };
    const Case cases[] = {
        {"int16 C3 k4 s4", true, 3, 4, 4, 0, 0, true},    {"int16 C3 k4 s2", true, 3, 4, 2, 0, 0, true},
        {"int16 C3 k3 s2 p1", true, 3, 3, 2, 1, 1, true}, {"int16 C16 k1 s2", true, 16, 1, 2, 0, 0, true},
        {"int16 C12 k1 s2", true, 12, 1, 2, 0, 0, false}, {"int16 C16 k3 s1 p1", true, 16, 3, 1, 1, 1, false},
        {"int16 C8 k3 s1 p0", true, 8, 3, 1, 0, 0, false}, {"int16 C3 k3 s2 p1/0", true, 3, 3, 2, 1, 0, false},
        {"int8 C3 k4 s4", false, 3, 4, 4, 0, 0, true},    {"int8 C5 k4 s2", false, 5, 4, 2, 0, 0, true},
        {"int8 C3 k3 s2 p1", false, 3, 3, 2, 1, 1, true}, {"int8 C16 k3 s1 p1", false, 16, 3, 1, 1, 1, true},
        {"int8 C8 k3 s2 p1", false, 8, 3, 2, 1, 1, true}, {"int8 C8 k3 s1 p1", false, 8, 3, 1, 1, 1, true},
        {"int8 C32 k1 s2", false, 32, 1, 2, 0, 0, true},  {"int8 C8 k1 s2", false, 8, 1, 2, 0, 0, false},
        {"int8 C7 k2 s2", false, 7, 2, 2, 0, 0, true},    {"int8 C8 k3 s1 p0", false, 8, 3, 1, 0, 0, true},
        {"int8 C24 k3 s1 p1", false, 24, 3, 1, 1, 1, false}, {"int8 C3 k3 s2 p1/0", false, 3, 3, 2, 1, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const int oh = Out(9, k.pt, k.pb, k.k, 1, k.s), ow = Out(9, k.pt, k.pt, k.k, 1, k.s);
        const int K = k.k * k.k * k.c, pitch = (K + 7) / 8 * 8;
        std::vector<short> in16(9 * 9 * k.c, 3), col16(oh * ow * pitch, 55);
        std::vector<signed char> in8(9 * 9 * k.c, 3), col8(oh * ow * pitch, 55);
        const bool r = k.int16 ? im2colConv_int16(in16.data(), k.c, 9, 9, k.k, k.k, k.pt, k.pb, k.s, k.s, oh, ow,
                                                  pitch, col16.data())
                               : im2colConv_int8(in8.data(), k.c, 9, 9, k.k, k.k, k.pt, k.pb, k.s, k.s, oh, ow, pitch,
                                                 col8.data());
        EXPECT_EQ(r, k.covered);
        if (!r) {
            // Nothing written.
            EXPECT_EQ(col16, std::vector<short>(col16.size(), 55));
            EXPECT_EQ(col8, std::vector<signed char>(col8.size(), 55));
        }
    }
}

// The fast copiers and the general one write the same rows, and nothing past
// the last row.
TEST(Im2ColCopierTest, FastCopiersWriteTheGeneralRows) {
    struct Case {
        int c, k, s, p, h, w;
    };
    const Case cases[] = {{3, 4, 4, 0, 8, 8},   {3, 4, 2, 0, 9, 7},  {3, 3, 2, 1, 4, 4},  {3, 3, 2, 1, 13, 14},
                          {16, 1, 2, 0, 5, 6},  {16, 3, 1, 1, 5, 3}, {8, 3, 2, 1, 6, 5},  {8, 3, 1, 1, 1, 1},
                          {5, 2, 2, 0, 7, 6},   {8, 3, 1, 0, 4, 7},  {32, 1, 2, 0, 3, 3}, {8, 3, 1, 1, 2, 2}};
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> d(-128, 127);
    for (const Case& k : cases)
        for (int pitch_extra : {0, 5}) {
            SCOPED_TRACE("C" + std::to_string(k.c) + " k" + std::to_string(k.k) + " s" + std::to_string(k.s) + " p" +
                         std::to_string(k.p) + " " + std::to_string(k.h) + "x" + std::to_string(k.w));
            const ConvParam p = Param(k.k, k.k, k.s, k.s, k.p, k.p, k.p, k.p);
            const int oh = Out(k.h, k.p, k.p, k.k, 1, k.s), ow = Out(k.w, k.p, k.p, k.k, 1, k.s);
            const int pitch = k.k * k.k * k.c + pitch_extra;
            std::vector<signed char> in8(k.h * k.w * k.c);
            for (auto& v : in8) v = static_cast<signed char>(d(rng));
            std::vector<short> in16(in8.begin(), in8.end());
            const size_t n = static_cast<size_t>(oh) * ow * pitch;
            std::vector<signed char> fast8(n + 16, 77), gen8(n + 16, 77);
            std::vector<short> fast16(n + 16, 77), gen16(n + 16, 77);
            im2col_generic<signed char>(in8.data(), gen8.data(), k.h, k.w, oh, ow, k.c, pitch, p);
            im2col_generic<short>(in16.data(), gen16.data(), k.h, k.w, oh, ow, k.c, pitch, p);
            if (im2colConv_int8(in8.data(), k.c, k.h, k.w, k.k, k.k, k.p, k.p, k.s, k.s, oh, ow, pitch, fast8.data())) {
                EXPECT_EQ(fast8, gen8);
            }
            if (im2colConv_int16(in16.data(), k.c, k.h, k.w, k.k, k.k, k.p, k.p, k.s, k.s, oh, ow, pitch,
                                 fast16.data())) {
                EXPECT_EQ(fast16, gen16);
            }
            for (size_t i = n; i < n + 16; ++i) EXPECT_EQ(gen8[i], 77);
        }
}

TEST(Im2ColCopierTest, GeneralCopierTakesDilatedTapsAndAsymmetricPads) {
    // 5x5 input of one channel holding its index; 3x3 kernel dilation 2,
    // pads 2: output (0, 0) reads rows/columns -2, 0, 2.
    std::vector<short> in(25);
    std::iota(in.begin(), in.end(), 1);
    const ConvParam p = Param(3, 3, 1, 1, 2, 2, 2, 2, 2, 2);
    std::vector<short> col(5 * 5 * 12, 9);
    im2col_generic<short>(in.data(), col.data(), 5, 5, 5, 5, 1, 12, p);
    const std::vector<short> first(col.begin(), col.begin() + 12);
    EXPECT_EQ(first, (std::vector<short>{0, 0, 0, 0, 1, 3, 0, 11, 13, 0, 0, 0}));
    // Pads 0 left, 2 right: the first row starts at input column 0.
    const ConvParam q = Param(1, 3, 1, 1, 0, 0, 0, 2);
    std::vector<short> col2(5 * 5 * 4, 9);
    im2col_generic<short>(in.data(), col2.data(), 5, 5, 5, 5, 1, 4, q);
    EXPECT_EQ(std::vector<short>(col2.begin(), col2.begin() + 4), (std::vector<short>{1, 2, 3, 0}));
    EXPECT_EQ(std::vector<short>(col2.begin() + 16, col2.begin() + 20), (std::vector<short>{5, 0, 0, 0}));
}

const testing::StrategyMaker kMake8 = &testing::MakeStrategy<Conv2DIm2ColInt8Arm>;
const testing::StrategyMaker kMake16 = &testing::MakeStrategy<Conv2DIm2ColInt16Arm>;

// ---- strategies ---------------------------------------------------------------

class Conv2DIm2ColFixedTest : public testing::KernelFormTest {};

const ReferenceConvShape kShapes[] = {
    // n h w cin cout kh kw sh sw pt pb pl pr dh dw g relu
    {2, 8, 8, 3, 16, 4, 4, 4, 4, 0, 0, 0, 0, 1, 1, 1, 0},     // fast copier, K 48
    {2, 9, 10, 3, 8, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1},     // fast copier, K 27
    {2, 7, 6, 16, 12, 1, 1, 2, 2, 0, 0, 0, 0, 1, 1, 1, 0},    // int16 fast, int8 general
    {2, 6, 7, 8, 16, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2},     // channel tails of N
    {2, 7, 5, 5, 7, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0},      // odd channels
    {2, 9, 9, 6, 8, 3, 3, 1, 1, 2, 2, 2, 2, 2, 2, 1, 0},      // dilation 2
    {2, 10, 7, 4, 5, 5, 3, 2, 1, 1, 0, 0, 2, 1, 3, 1, 1},     // asymmetric everything
    {2, 6, 6, 3, 4, 3, 3, 2, 2, 1, 0, 1, 1, 1, 1, 1, 0},      // pad_top 1, pad_bottom 0
    {2, 1, 1, 12, 9, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0},     // one-pixel input
    {1, 32, 32, 16, 16, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0},  // K 144
    {2, 5, 5, 64, 24, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0},    // long rows
};

template <class T, class S>
void RunShapes() {
    const testing::StrategyMaker make = &testing::MakeStrategy<S>;
    const int lim = sizeof(T) == 1 ? 127 : 2047;
    for (const ReferenceConvShape& s : kShapes) {
        SCOPED_TRACE(ShapeText(s));
        // Small operands keep every kernel's sum exact; full range saturates.
        for (int range : {7, lim}) {
            const FixedOperands o = testing::RandomFixedOperands(s, range, 3000, s.c_in * 17 + s.h + range);
            const auto one = RunFixedConv<T>(s, o, 1, 1, make);
            ASSERT_EQ(one.build, 0) << one.printed;
            if (sizeof(T) == 2 && s.kernel_h * s.kernel_w * s.c_in > 512 && range == lim) continue;
            EXPECT_EQ(one.got, one.want);
            EXPECT_EQ(RunFixedConv<T>(s, o, 1, 4, make).got, one.got);
            EXPECT_EQ(one.printed.find("NOT_IMPLEMENTED"), std::string::npos) << one.printed;
        }
    }
}

TEST_P(Conv2DIm2ColFixedTest, Int16LayersMatchThePlainLoop) { RunShapes<short, Conv2DIm2ColInt16Arm>(); }
TEST_P(Conv2DIm2ColFixedTest, Int8LayersMatchThePlainLoop) { RunShapes<signed char, Conv2DIm2ColInt8Arm>(); }

TEST_P(Conv2DIm2ColFixedTest, ExtremeOperandsAndRounding) {
    // All -128 (int8) / -2047 (int16): every pair of products is +16384 / big.
    const ReferenceConvShape s{2, 5, 5, 8, 8, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    FixedOperands o = testing::RandomFixedOperands(s, 1, 0, 1);
    for (int& v : o.input) v = -128;
    for (int& v : o.weights) v = -128;
    const auto r8 = RunFixedConv<signed char>(s, o, 1, 1, kMake8);
    ASSERT_EQ(r8.build, 0) << r8.printed;
    EXPECT_EQ(r8.got, r8.want);
    EXPECT_EQ(r8.got[0], 127);
    for (int& v : o.input) v = -2047;
    for (int& v : o.weights) v = 2047;
    const auto r16 = RunFixedConv<short>(s, o, 1, 1, kMake16);
    EXPECT_EQ(r16.got, r16.want);
    EXPECT_EQ(r16.got[0], -2047);
    // Shift -4 through a one-tap layer: 24 -> 2, -24 -> -1, 8 -> 1, -8 -> 0.
    const ReferenceConvShape one{1, 1, 4, 1, 1, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    FixedOperands t{{24, -24, 8, -8}, std::vector<int>(9, 0), {0}};
    t.weights[4] = 1;
    EXPECT_EQ(RunFixedConv<signed char>(one, t, 0, 1, kMake8).got, (std::vector<int>{2, -1, 1, 0}));
    EXPECT_EQ(RunFixedConv<short>(one, t, 0, 1, kMake16).got, (std::vector<int>{2, -1, 1, 0}));
}

CALV_KERNEL_FORMS(Conv2DIm2ColFixedTest);

TEST(Conv2DIm2ColFixedShapeTest, RowsRoundedAndColumnSizeRegistered) {
    const ReferenceConvShape k144{1, 32, 32, 16, 16, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    const FixedOperands o = testing::RandomFixedOperands(k144, 3, 10, 5);
    int ka = 0;
    const auto r = RunFixedConv<signed char>(k144, o, 1, 1, kMake8, [&](Conv2D* c) {
        auto* s = dynamic_cast<Conv2DIm2ColInt8Arm*>(c);
        ASSERT_TRUE(s);
        ka = s->alignChannel();
    });
    EXPECT_EQ(ka, 144);
    EXPECT_GE(r.col_size, 147456);
    const ReferenceConvShape k27{1, 6, 6, 3, 4, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    const auto q = RunFixedConv<short>(k27, testing::RandomFixedOperands(k27, 3, 10, 6), 1, 1, kMake16, [&](Conv2D* c) {
        auto* s = dynamic_cast<Conv2DIm2ColInt16Arm*>(c);
        ASSERT_TRUE(s);
        ka = s->alignChannel();
        EXPECT_STREQ(s->layoutName(), "im2col-int16");
    });
    EXPECT_EQ(ka, 28);
    EXPECT_EQ(q.col_size, 6 * 6 * 28 * 2);
    EXPECT_EQ(q.got, q.want);
}

TEST(Conv2DIm2ColFixedShapeTest, GroupedLayersFailTheBuild) {
    const ReferenceConvShape g{1, 4, 4, 8, 8, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 2, 0};
    const FixedOperands o = testing::RandomFixedOperands(g, 3, 10, 7);
    const auto r8 = RunFixedConv<signed char>(g, o, 1, 1, kMake8);
    EXPECT_EQ(r8.build, 2);
    EXPECT_NE(r8.printed.find("c grouped fixed-point convolution (group 2)"), std::string::npos) << r8.printed;
    EXPECT_EQ(RunFixedConv<short>(g, o, 1, 1, kMake16).build, 2);
}

// The choice table falls back on the im2col strategies.
TEST(Conv2DIm2ColFixedShapeTest, ChoiceFallsBackOnIm2Col) {
    const ReferenceConvShape i16{2, 6, 5, 64, 16, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};  // 576 taps
    const auto a = RunFixedConv<short>(i16, testing::RandomFixedOperands(i16, 9, 100, 8), 1, 1);
    ASSERT_EQ(a.build, 0) << a.printed;
    EXPECT_EQ(a.kind, kConvIm2Col);
    EXPECT_EQ(a.got, a.want);
    const ReferenceConvShape i8{2, 6, 5, 8, 16, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const auto b = RunFixedConv<signed char>(i8, testing::RandomFixedOperands(i8, 127, 100, 9), 1, 1);
    ASSERT_EQ(b.build, 0) << b.printed;
    EXPECT_EQ(b.kind, kConvIm2Col);
    EXPECT_EQ(b.got, b.want);
}

}  // namespace
}  // namespace brevalto
