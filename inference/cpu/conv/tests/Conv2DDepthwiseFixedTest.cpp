#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inference/core/tests/KernelForms.h"
#include "inference/cpu/conv/Conv2DDepthwiseDirectFixed.h"
#include "inference/cpu/conv/tests/FixedConvSupport.h"

namespace brevalto {
namespace {

using testing::FixedOperands;
using testing::ReferenceConvShape;
using testing::RunFixedConv;
using testing::ShapeText;

// n h w C kh kw sh sw pt pb pl pr dh dw relu: a depthwise shape.
ReferenceConvShape Dw(int n, int h, int w, int C, int kh, int kw, int sh, int sw, int pt, int pb, int pl, int pr,
                      int d, int relu) {
    return {n, h, w, C, C, kh, kw, sh, sw, pt, pb, pl, pr, d, d, C, relu};
}

const struct {
    ReferenceConvShape s;
    const char* kernel;
} kCases[] = {
    {Dw(2, 9, 7, 8, 3, 3, 1, 1, 1, 1, 1, 1, 1, 0), "forward_int16_neon_8x_v3"},
    {Dw(2, 6, 5, 24, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1), "forward_int16_neon_8x_v3"},
    {Dw(1, 40, 40, 32, 3, 3, 1, 1, 1, 1, 1, 1, 1, 0), "forward_int16_neon_8x_v3"},  // threaded plane
    {Dw(2, 7, 8, 12, 3, 3, 1, 1, 1, 1, 1, 1, 1, 0), "forward_int16_c4x_overflow"},
    {Dw(2, 9, 8, 32, 3, 3, 2, 2, 1, 1, 1, 1, 1, 0), "forward_int16_neon_8x_v2"},  // odd height
    {Dw(2, 7, 7, 24, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1), "forward_int16_neon_8x_v2"},
    {Dw(2, 9, 9, 48, 5, 5, 1, 1, 2, 2, 2, 2, 1, 0), "forward_int16_c4x_overflow"},
    {Dw(2, 8, 6, 12, 5, 5, 1, 1, 2, 2, 2, 2, 1, 1), "forward_int16_c4x_overflow"},
    {Dw(2, 6, 6, 16, 3, 3, 1, 1, 2, 2, 2, 2, 1, 0), "forward_int16_c4x_overflow"},
    {Dw(2, 9, 9, 8, 7, 7, 1, 1, 0, 0, 0, 0, 1, 0), "forward_int16_neon_8x_k7p0"},
    {Dw(2, 9, 9, 8, 7, 7, 1, 1, 0, 0, 0, 0, 1, 1), "forward_int16_c4x_overflow"},
    {Dw(2, 9, 8, 8, 4, 4, 2, 2, 0, 0, 0, 0, 1, 0), "forward_int16_neon_8x_k4p0"},
    {Dw(2, 7, 6, 16, 3, 3, 2, 2, 0, 0, 0, 0, 1, 0), "forward_int16_neon_8x_pad0"},
    {Dw(2, 6, 6, 8, 3, 3, 1, 1, 1, 0, 1, 1, 1, 0), "forward_int16_c"},  // pad_top 1, pad_bottom 0
    {Dw(2, 1, 1, 8, 3, 3, 1, 1, 1, 1, 1, 1, 1, 0), "forward_int16_c"},  // one pixel
    {Dw(2, 6, 7, 6, 3, 3, 1, 1, 1, 1, 1, 1, 1, 0), "forward_int16_c"},
    {Dw(2, 9, 9, 16, 3, 3, 1, 1, 2, 2, 2, 2, 2, 0), "forward_int16_c"},  // dilation 2
    {Dw(2, 8, 8, 16, 3, 3, 1, 2, 1, 1, 1, 1, 1, 0), "forward_int16_c4x_overflow"},
};

class Conv2DDepthwiseInt16Test : public testing::KernelFormTest {};

TEST_P(Conv2DDepthwiseInt16Test, LayersMatchThePlainLoop) {
    for (const auto& k : kCases) {
        SCOPED_TRACE(ShapeText(k.s));
        for (int range : {9, 2047}) {
            const FixedOperands o = testing::RandomFixedOperands(k.s, range, 40000, k.s.c_in + k.s.h * 3 + range);
            std::string name;
            const auto inspect = [&](Conv2D* c) {
                auto* d = dynamic_cast<Conv2DDepthwiseDirectInt16Arm*>(c);
                ASSERT_TRUE(d);
                name = d->kernelName();
            };
            const auto one = RunFixedConv<short>(k.s, o, 1, 1, {}, inspect);
            ASSERT_EQ(one.build, 0) << one.printed;
            EXPECT_EQ(one.kind, kConvDepthwise);
            EXPECT_EQ(name, k.kernel);
            EXPECT_EQ(one.got, one.want);
            EXPECT_EQ(RunFixedConv<short>(k.s, o, 1, 4).got, one.got);
        }
    }
}

TEST_P(Conv2DDepthwiseInt16Test, RoundingAndSaturation) {
    // One centre tap per channel, shift -4: 24 -> 2, -24 -> -1; 5000*16 -> 2047, -> -2047 or 0 with relu.
    for (int relu : {0, 1}) {
        const ReferenceConvShape s = Dw(1, 1, 4, 8, 3, 3, 1, 1, 1, 1, 1, 1, 1, relu);
        FixedOperands t{std::vector<int>(32, 0), std::vector<int>(72, 0), std::vector<int>(8, 0)};
        const int values[] = {24, -24, 5000, -5000};
        for (int x = 0; x < 4; ++x) t.input[x * 8 + (x < 2 ? 0 : 1)] = values[x];
        t.weights[4] = 1;   // channel 0
        t.weights[9 + 4] = 16;  // channel 1
        const auto r = RunFixedConv<short>(s, t, 0, 1);
        EXPECT_EQ(r.got, r.want);
        EXPECT_EQ(r.got[0], 2);
        EXPECT_EQ(r.got[8], relu ? 0 : -1);
        EXPECT_EQ(r.got[17], 2047);
        EXPECT_EQ(r.got[25], relu ? 0 : -2047);
    }
}

const struct {
    ReferenceConvShape s;
    const char* kernel;
} kInt8Cases[] = {
    {Dw(2, 8, 6, 16, 3, 3, 1, 1, 1, 1, 1, 1, 1, 0), "forward_int8_neon_16x"},
    {Dw(2, 7, 9, 32, 3, 3, 1, 1, 1, 1, 1, 1, 1, 0), "forward_int8_neon_16x"},
    {Dw(2, 7, 9, 12, 3, 3, 1, 1, 1, 1, 1, 1, 1, 0), "forward_int8_c"},
    {Dw(2, 8, 6, 32, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1), "forward_int8_neon_16x"},
    {Dw(2, 7, 6, 32, 3, 3, 2, 2, 1, 1, 1, 1, 1, 0), "forward_int8_16times"},  // odd height at stride 2
    {Dw(2, 7, 7, 24, 3, 3, 2, 2, 1, 1, 1, 1, 1, 0), "forward_int8_c"},
    {Dw(2, 5, 7, 8, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1), "forward_int8_neon_c8"},
    {Dw(2, 6, 6, 24, 3, 3, 1, 1, 1, 1, 1, 1, 1, 0), "forward_int8_neon_c8x_p1"},
    {Dw(2, 6, 8, 32, 3, 3, 1, 1, 0, 0, 0, 0, 1, 0), "forward_int8_neon_16x_no_pad"},
    {Dw(2, 6, 8, 24, 3, 3, 2, 2, 0, 0, 0, 0, 1, 0), "forward_int8_neon_c8x_p0"},
    {Dw(2, 9, 9, 48, 5, 5, 1, 1, 2, 2, 2, 2, 1, 0), "forward_int8_c4x"},
    {Dw(2, 9, 9, 12, 5, 5, 1, 1, 2, 2, 2, 2, 1, 0), "forward_int8_c"},
    {Dw(2, 6, 6, 16, 3, 3, 1, 1, 2, 2, 2, 2, 1, 1), "forward_int8_16times"},
    {Dw(1, 33, 35, 8, 5, 5, 1, 1, 1, 1, 1, 1, 1, 0), "forward_int8_c4x"},  // 31 x 33 x 8: calling thread
    {Dw(1, 34, 34, 8, 5, 5, 1, 1, 1, 1, 1, 1, 1, 0), "forward_int8_c4x"},  // 32 x 32 x 8: workers
    {Dw(2, 6, 6, 16, 3, 3, 1, 1, 1, 0, 1, 1, 1, 0), "forward_int8_c"},
    {Dw(2, 1, 1, 16, 3, 3, 1, 1, 1, 1, 1, 1, 1, 0), "forward_int8_c"},
    {Dw(2, 9, 9, 16, 3, 3, 1, 1, 2, 2, 2, 2, 2, 1), "forward_int8_c"},  // dilation 2
};

TEST_P(Conv2DDepthwiseInt16Test, Int8LayersMatchThePlainLoop) {
    for (const auto& k : kInt8Cases) {
        SCOPED_TRACE(ShapeText(k.s));
        for (int range : {6, 128}) {
            FixedOperands o = testing::RandomFixedOperands(k.s, range == 128 ? 127 : range, 4000, k.s.c_in + range);
            if (range == 128)  // every product (-128) x (-128): exact sums only
                for (size_t i = 0; i < o.input.size(); i += 2) o.input[i] = -128;
            if (range == 128)
                for (size_t i = 0; i < o.weights.size(); i += 2) o.weights[i] = -128;
            std::string name;
            const auto inspect = [&](Conv2D* c) {
                auto* d = dynamic_cast<Conv2DDepthwiseDirectInt8Arm*>(c);
                ASSERT_TRUE(d);
                name = d->kernelName();
            };
            const auto one = RunFixedConv<signed char>(k.s, o, 1, 1, {}, inspect);
            ASSERT_EQ(one.build, 0) << one.printed;
            EXPECT_EQ(one.kind, kConvDepthwise);
            EXPECT_EQ(name, k.kernel);
            EXPECT_EQ(one.got, one.want);
            EXPECT_EQ(RunFixedConv<signed char>(k.s, o, 1, 4).got, one.got);
        }
    }
}

TEST_P(Conv2DDepthwiseInt16Test, Int8RoundingAndSaturation) {
    // Centre tap, shift -4: 24 -> 2, -24 -> -1; 300 * 16 -> 127, -300 * 16 -> -128 or 0 with relu.
    for (int relu : {0, 1}) {
        const ReferenceConvShape s = Dw(1, 1, 4, 8, 3, 3, 1, 1, 1, 1, 1, 1, 1, relu);
        FixedOperands t{std::vector<int>(32, 0), std::vector<int>(72, 0), std::vector<int>(8, 0)};
        const int values[] = {24, -24, 100, -100};
        for (int x = 0; x < 4; ++x) t.input[x * 8 + (x < 2 ? 0 : 1)] = values[x];
        t.weights[4] = 1;
        t.weights[9 + 4] = 48;
        const auto r = RunFixedConv<signed char>(s, t, 0, 1);
        EXPECT_EQ(r.got, r.want);
        EXPECT_EQ(r.got[0], 2);
        EXPECT_EQ(r.got[8], relu ? 0 : -1);
        EXPECT_EQ(r.got[17], 127);
        EXPECT_EQ(r.got[25], relu ? 0 : -128);
    }
}

CALV_KERNEL_FORMS(Conv2DDepthwiseInt16Test);

TEST(Conv2DDepthwiseInt16ChoiceTest, Int8FiveByFiveThreadsFromAPlaneOf8192) {
    ConvParam c;
    c.kernel_h_ = c.kernel_w_ = 5;
    c.pad_top_ = c.pad_bottom_ = c.pad_left_ = c.pad_right_ = 1;
    c.channel_in_ = c.channel_out_ = c.group_ = 8;
    int threaded = 0;
    EXPECT_STREQ(Conv2DDepthwiseDirectInt8Arm::ChooseKernel(c, 35, 37, &threaded), "forward_int8_c4x");
    EXPECT_EQ(threaded, 8192);  // 31 x 33 x 8 = 8184 stays on the calling thread, 32 x 32 x 8 does not
    c.kernel_h_ = c.kernel_w_ = 3;
    c.stride_h_ = c.stride_w_ = 2;
    c.channel_in_ = c.channel_out_ = c.group_ = 16;
    EXPECT_STREQ(Conv2DDepthwiseDirectInt8Arm::ChooseKernel(c, 8, 8), "forward_int8_neon_16x");
    EXPECT_STREQ(Conv2DDepthwiseDirectInt8Arm::ChooseKernel(c, 7, 8), "forward_int8_16times");
}

TEST(Conv2DDepthwiseInt16ChoiceTest, KernelFollowsTheInputSize) {
    ConvParam c;
    c.kernel_h_ = c.kernel_w_ = 3;
    c.channel_in_ = c.channel_out_ = c.group_ = 16;
    EXPECT_STREQ(Conv2DDepthwiseDirectInt16Arm::ChooseKernel(c, 8, 8), "forward_int16_neon_8x_v3");
    EXPECT_STREQ(Conv2DDepthwiseDirectInt16Arm::ChooseKernel(c, 1, 8), "forward_int16_c");
    EXPECT_STREQ(Conv2DDepthwiseDirectInt16Arm::ChooseKernel(c, 8, 1), "forward_int16_c");
    int threaded = 0;
    c.stride_h_ = c.stride_w_ = 2;
    EXPECT_STREQ(Conv2DDepthwiseDirectInt16Arm::ChooseKernel(c, 8, 8, &threaded), "forward_int16_neon_8x_v2");
    EXPECT_EQ(threaded, 8192);
    c.channel_in_ = c.channel_out_ = c.group_ = 12;
    EXPECT_STREQ(Conv2DDepthwiseDirectInt16Arm::ChooseKernel(c, 8, 8, &threaded), "forward_int16_c4x_overflow");
    EXPECT_EQ(threaded, 4096);
}

// A reshape to an input below 2x2 moves the layer to the general kernel, and back.
TEST(Conv2DDepthwiseInt16ChoiceTest, ReshapeChoosesAgain) {
    testing::LayerHarness h;
    Blob& in = h.AddInput("data", 1, 8, 8, 16, 5, std::vector<short>(8 * 8 * 16, 3));
    testing::ConvRun run(h);
    const ReferenceConvShape s = Dw(1, 8, 8, 16, 3, 3, 1, 1, 1, 1, 1, 1, 1, 0);
    std::vector<signed char> buffer;
    testing::AppendValues(buffer, std::vector<short>(9 * 16, 1));
    int consumed = 0;
    ASSERT_EQ(run.ParseConv2D(testing::FixedConv2DLine(s, 2, 0)), 0);
    ASSERT_EQ(run.SetParam(buffer, consumed), 0) << run.printed();
    ASSERT_EQ(run.Reshape(), 0);
    auto* d = dynamic_cast<Conv2DDepthwiseDirectInt16Arm*>(run.layer().runtime_.get());
    ASSERT_TRUE(d);
    EXPECT_STREQ(d->kernelName(), "forward_int16_neon_8x_v3");
    in.SetBlobShape(1, 1, 8, 16, 2, 5, 4, kBlobUsagePlanned);
    ASSERT_EQ(run.Reshape(), 0);
    EXPECT_STREQ(d->kernelName(), "forward_int16_c");
    in.SetBlobShape(1, 8, 8, 16, 2, 5, 4, kBlobUsagePlanned);
    ASSERT_EQ(run.Reshape(), 0);
    EXPECT_STREQ(d->kernelName(), "forward_int16_neon_8x_v3");
}

}  // namespace
}  // namespace brevalto
