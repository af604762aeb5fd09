#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "inference/core/tests/KernelForms.h"
#include "inference/cpu/conv/Conv2DIndirectFixed.h"
#include "inference/cpu/conv/IndirectFixedKernels.h"
#include "inference/cpu/conv/tests/FixedConvSupport.h"

namespace brevalto {
namespace {

using testing::FixedOperands;
using testing::ReferenceConvShape;
using testing::RunFixedConv;
using testing::ShapeText;

template <class T, class S>
std::string RunIndirect(const ReferenceConvShape& s, const FixedOperands& o, int threads, std::vector<int>* got,
                        std::vector<int>* want) {
    std::string name;
    const auto r = RunFixedConv<T>(s, o, 1, threads, {}, [&](Conv2D* c) {
        auto* d = dynamic_cast<S*>(c);
        ASSERT_TRUE(d);
        name = d->kernelName();
    });
    EXPECT_EQ(r.build, 0) << r.printed;
    EXPECT_EQ(r.kind, kConvIndirect);
    EXPECT_EQ(r.printed.find("NOT_IMPLEMENTED"), std::string::npos) << r.printed;
    *got = r.got;
    *want = r.want;
    return name;
}

class Conv2DIndirectFixedTest : public testing::KernelFormTest {};

TEST_P(Conv2DIndirectFixedTest, Int16LayersMatchThePlainLoop) {
    const struct {
        ReferenceConvShape s;
        const char* kernel;
    } cases[] = {
        // n h w cin cout kh kw sh sw pt pb pl pr dh dw g relu
        {{2, 7, 6, 8, 16, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, "int16_indirect_ukernel_4x8"},
        {{2, 5, 7, 5, 12, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, "int16_indirect_ukernel_4x8_remain1"},
        {{2, 6, 6, 6, 8, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 0}, "int16_indirect_ukernel_4x8_remain2"},
        {{2, 9, 8, 3, 5, 3, 3, 1, 1, 2, 2, 2, 2, 2, 2, 1, 1}, "int16_indirect_ukernel_4x8_remain3"},
        {{2, 8, 9, 4, 3, 5, 3, 2, 1, 1, 0, 0, 2, 1, 3, 1, 0}, "int16_indirect_ukernel_4x8"},
        {{2, 5, 5, 56, 9, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, "int16_indirect_ukernel_4x8"},  // 504 taps
        {{2, 1, 1, 7, 8, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, "int16_indirect_ukernel_4x8_remain3"},
        {{1, 1, 13, 4, 8, 1, 3, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0}, "int16_indirect_ukernel_4x8"},  // P 13
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(ShapeText(k.s));
        for (int range : {9, 2047}) {
            const FixedOperands o = testing::RandomFixedOperands(k.s, range, 30000, k.s.c_in * 5 + k.s.h + range);
            std::vector<int> got, want, got4, want4;
            EXPECT_EQ((RunIndirect<short, Conv2DIndirectInt16Arm>(k.s, o, 1, &got, &want)), k.kernel);
            EXPECT_EQ(got, want);
            RunIndirect<short, Conv2DIndirectInt16Arm>(k.s, o, 4, &got4, &want4);
            EXPECT_EQ(got4, got);
        }
    }
}

TEST_P(Conv2DIndirectFixedTest, Int8LayersMatchThePlainLoop) {
    const ReferenceConvShape cases[] = {
        {2, 6, 7, 24, 16, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0},
        {2, 9, 9, 24, 8, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1},
        {2, 7, 8, 40, 24, 3, 3, 1, 1, 2, 2, 2, 2, 2, 2, 1, 0},
        {2, 5, 6, 24, 8, 5, 3, 2, 1, 1, 0, 0, 2, 1, 1, 1, 1},
        {2, 1, 1, 56, 16, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0},
        {1, 1, 3, 24, 8, 1, 3, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0},  // odd pixel count with MR 2
    };
    for (const ReferenceConvShape& s : cases) {
        SCOPED_TRACE(ShapeText(s));
        for (int range : {5, 127}) {
            const FixedOperands o = testing::RandomFixedOperands(s, range, 30000, s.c_in + s.h * 7 + range);
            std::vector<int> got, want, got4, want4;
            EXPECT_EQ((RunIndirect<signed char, Conv2DIndirectInt8Arm>(s, o, 1, &got, &want)),
                      "int8_indirect_ukernel_2x8");
            EXPECT_EQ(got, want);
            RunIndirect<signed char, Conv2DIndirectInt8Arm>(s, o, 4, &got4, &want4);
            EXPECT_EQ(got4, got);
        }
    }
}

TEST_P(Conv2DIndirectFixedTest, ExtremeOperands) {
    const ReferenceConvShape s8{2, 4, 4, 24, 8, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    FixedOperands o = testing::RandomFixedOperands(s8, 1, 0, 1);
    for (int& v : o.input) v = -128;
    for (int& v : o.weights) v = -128;
    for (int& v : o.bias) v = -(24 * 9 * 16384 - 1000);
    std::vector<int> got, want;
    RunIndirect<signed char, Conv2DIndirectInt8Arm>(s8, o, 1, &got, &want);
    EXPECT_EQ(got, want);
    const ReferenceConvShape s16{2, 4, 4, 6, 8, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    FixedOperands p = testing::RandomFixedOperands(s16, 1, 0, 1);
    for (int& v : p.input) v = -2047;
    for (int& v : p.weights) v = 2047;
    RunIndirect<short, Conv2DIndirectInt16Arm>(s16, p, 1, &got, &want);
    EXPECT_EQ(got, want);
    EXPECT_EQ(got[0], -2047);
}

CALV_KERNEL_FORMS(Conv2DIndirectFixedTest);

TEST(Conv2DIndirectFixedChoiceTest, PredicatesOfBothFamilies) {
    const struct {
        ReferenceConvShape s;
        int type;
        bool indirect;
    } cases[] = {
        {{1, 5, 5, 57, 8, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, 2, false},  // 513 taps
        {{1, 5, 5, 56, 8, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, 2, true},
        {{1, 5, 5, 16, 8, 1, 1, 2, 2, 0, 0, 0, 0, 1, 1, 1, 0}, 2, false},  // 1x1
        {{1, 5, 5, 24, 16, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, 1, true},
        {{1, 5, 5, 8, 16, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, 1, false},
        {{1, 5, 5, 32, 16, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, 1, false},
        {{1, 5, 5, 24, 12, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, 1, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(ShapeText(k.s) + " type " + std::to_string(k.type));
        const FixedOperands o = testing::RandomFixedOperands(k.s, 3, 10, 2);
        const auto r = k.type == 1 ? RunFixedConv<signed char>(k.s, o, 1, 1) : RunFixedConv<short>(k.s, o, 1, 1);
        EXPECT_EQ(r.kind == kConvIndirect, k.indirect);
        ASSERT_EQ(r.build, 0) << r.printed;
        EXPECT_EQ(r.got, r.want);
    }
}

TEST(Conv2DIndirectFixedChoiceTest, GroupedLayerFailsTheBuild) {
    const ReferenceConvShape g{1, 5, 5, 8, 8, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 2, 0};
    const auto r = RunFixedConv<short>(g, testing::RandomFixedOperands(g, 3, 10, 2), 1, 1);
    EXPECT_EQ(r.kind, kConvIndirect);
    EXPECT_EQ(r.build, 2);
    EXPECT_NE(r.printed.find("c grouped fixed-point convolution (group 2)"), std::string::npos) << r.printed;
}

// The indirection buffer points into the input: a second forward over new
// values at the same address reuses it and reads the new values; the same
// values at another address, or another input size, fill it again.
template <class T, class S>
void ExpectReuseThenRefill(const ReferenceConvShape& s) {
    FixedOperands o = testing::RandomFixedOperands(s, sizeof(T) == 1 ? 100 : 2000, 20000, 3);
    testing::LayerHarness h;
    Blob& in = h.AddInput("data", s.n, s.h, s.w, s.c_in, 5, std::vector<T>(o.input.begin(), o.input.end()));
    testing::ConvRun run(h);
    std::vector<signed char> buffer;
    testing::AppendValues(buffer, std::vector<T>(o.weights.begin(), o.weights.end()));
    testing::AppendValues(buffer, o.bias);
    int consumed = 0;
    ASSERT_EQ(run.ParseConv2D(testing::FixedConv2DLine(s, sizeof(T), 1)), 0);
    ASSERT_EQ(run.SetParam(buffer, consumed), 0) << run.printed();
    ASSERT_EQ(run.Reshape(), 0);
    auto* strategy = dynamic_cast<S*>(run.layer().runtime_.get());
    ASSERT_TRUE(strategy);
    const int lo = sizeof(T) == 1 ? -128 : -2047, hi = sizeof(T) == 1 ? 127 : 2047;
    const auto want = [&] {
        return testing::ReferenceFixedConv2D(s, o.input, o.weights, o.bias, -4, s.relu, 11, lo, hi);
    };
    const auto got = [&] {
        const std::vector<T> out = run.Output<T>();
        return std::vector<int>(out.begin(), out.end());
    };
    ASSERT_EQ(run.Run(), 0);
    EXPECT_EQ(got(), want());
    EXPECT_EQ(strategy->indirectionFills(), 1);

    for (size_t i = 0; i < o.input.size(); ++i) in.data<T>()[i] = static_cast<T>(o.input[i] = -o.input[i] / 2 + 1);
    ASSERT_EQ(run.Run(), 0);
    EXPECT_EQ(strategy->indirectionFills(), 1);
    EXPECT_EQ(got(), want());

    std::vector<T> moved(o.input.size() + 64);
    std::copy(in.data<T>(), in.data<T>() + o.input.size(), moved.begin() + 32);
    void* old = in.data_;
    in.data_ = moved.data() + 32;
    ASSERT_EQ(run.Run(), 0);
    EXPECT_EQ(strategy->indirectionFills(), 2);
    EXPECT_EQ(got(), want());
    in.data_ = old;

    // A reshape to a lower input in the same memory: filled again.
    ReferenceConvShape lower = s;
    lower.h = s.h - 1;
    o.input.resize(static_cast<size_t>(lower.n) * lower.h * lower.w * lower.c_in);
    for (size_t i = 0; i < o.input.size(); ++i) in.data<T>()[i] = static_cast<T>(o.input[i]);
    in.SetBlobShape(lower.n, lower.h, lower.w, lower.c_in, sizeof(T), 5, 4, kBlobUsagePlanned);
    ASSERT_EQ(run.Reshape(), 0);
    ASSERT_EQ(run.Run(), 0);
    EXPECT_EQ(strategy->indirectionFills(), 3);
    EXPECT_EQ(got(), testing::ReferenceFixedConv2D(lower, o.input, o.weights, o.bias, -4, s.relu, 11, lo, hi));
}

TEST(Conv2DIndirectFixedBufferTest, SecondForwardReusesTheBuffer) {
    ExpectReuseThenRefill<short, Conv2DIndirectInt16Arm>({2, 6, 5, 6, 12, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0});
    ExpectReuseThenRefill<signed char, Conv2DIndirectInt8Arm>({2, 5, 7, 24, 8, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1});
}

TEST(IndirectFixedPackingTest, Int8BlocksOfSixtyFourBytes) {
    // 16 outputs, 9 taps, 8 inputs: 2 blocks x 9 taps x 64 bytes = 1152.
    std::vector<signed char> w(16 * 9 * 8), packed(1152 + 64, 99);
    for (int o = 0; o < 16; ++o)
        for (int t = 0; t < 9; ++t)
            for (int c = 0; c < 8; ++c) w[(o * 9 + t) * 8 + c] = static_cast<signed char>(o * 8 + c - t);
    int8_indirect_conv2d_pack(16, 9, 8, 8, w.data(), packed.data());
    for (int i = 1152; i < 1152 + 64; ++i) EXPECT_EQ(packed[i], 99);
    // Block 0, tap 0: outputs 0-3 x inputs 0-3, then inputs 4-7, then outputs 4-7.
    EXPECT_EQ(packed[0], 0);        // o0 c0
    EXPECT_EQ(packed[3], 3);        // o0 c3
    EXPECT_EQ(packed[4], 8);        // o1 c0
    EXPECT_EQ(packed[16], 4);       // o0 c4
    EXPECT_EQ(packed[32], 32);      // o4 c0
    EXPECT_EQ(packed[63], 63);      // o7 c7
    EXPECT_EQ(packed[64], -1);      // tap 1, o0 c0
    EXPECT_EQ(packed[9 * 64], 64);  // block 1 (o8), tap 0
}

TEST(IndirectFixedPackingTest, Int16BlocksLeaveMissingChannels) {
    std::vector<short> w(5 * 2 * 3), packed(8 * 2 * 3, 0);
    for (size_t i = 0; i < w.size(); ++i) w[i] = static_cast<short>(i + 1);
    indirect_conv2d_pack_int16(5, 2, 3, 8, w.data(), packed.data());
    // Tap 0, channel 0: outputs 0-4 then three zeros.
    EXPECT_EQ(std::vector<short>(packed.begin(), packed.begin() + 8), (std::vector<short>{1, 7, 13, 19, 25, 0, 0, 0}));
    // Tap 1, channel 2.
    EXPECT_EQ(packed[(1 * 3 + 2) * 8 + 4], 4 * 6 + 3 + 2 + 1);
}

TEST(IndirectFixedPackingTest, ThirteenPixelsInTilesOfFourRepeatTheLast) {
    std::vector<short> input(13 * 2), zero(2, 0);
    std::vector<const short*> buffer(16 * 3, nullptr);
    int16_indirection_init_conv2d(buffer.data(), input.data(), zero.data(), 1, 13, 4, 1, 13, 1, 3, 1, 1, 1, 1, 0, 1,
                                  4);
    // Tile 3 holds pixel 12 and three repeats; tap 2 of pixel 12 is outside.
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(buffer[(3 * 3 + 0) * 4 + p], input.data() + 11 * 2);
        EXPECT_EQ(buffer[(3 * 3 + 1) * 4 + p], input.data() + 12 * 2);
        EXPECT_EQ(buffer[(3 * 3 + 2) * 4 + p], zero.data());
    }
}

}  // namespace
}  // namespace brevalto
