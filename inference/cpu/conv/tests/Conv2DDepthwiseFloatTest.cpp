#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "inference/core/Net.h"
#include "inference/core/tests/KernelForms.h"
#include "inference/cpu/conv/Conv2DDepthwiseDirectFloatArm.h"
#include "inference/cpu/conv/tests/SpatialConvSupport.h"

namespace brevalto {
namespace {

using testing::Geometry;
using testing::ReferenceConvShape;
using testing::ShapeText;

DepthwiseFloatKernel KernelOf(Conv2D& s) {
    EXPECT_EQ(typeid(s), typeid(Conv2DDepthwiseDirectFloatArm));
    return static_cast<Conv2DDepthwiseDirectFloatArm&>(s).m_runtime;
}

const std::vector<Geometry>& DepthwiseGeometries() {
    static const std::vector<Geometry> g = {
        // kh kw sh sw pt pb pl pr dh dw group cin cout relu
        {3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 16, 16, 16, 1},  // 8-channel 3x3
        {3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 8, 8, 8, 0},
        {3, 3, 1, 2, 1, 1, 1, 1, 1, 1, 12, 12, 12, 2},  // 4-channel 3x3
        {3, 3, 2, 1, 1, 1, 1, 1, 1, 1, 4, 4, 4, 1},
        {3, 3, 1, 1, 1, 1, 1, 1, 2, 2, 8, 8, 8, 1},  // dilated: generic
        {3, 3, 2, 2, 1, 0, 0, 1, 1, 1, 6, 6, 6, 0},  // asymmetric pads: generic
        {3, 3, 2, 2, 0, 1, 0, 1, 1, 1, 24, 24, 24, 1},  // the usual stride-2 "same" padding
        {5, 5, 2, 2, 1, 2, 1, 2, 1, 1, 13, 13, 13, 0},
        {5, 5, 1, 1, 2, 2, 2, 2, 1, 2, 11, 11, 11, 1},
        {3, 3, 1, 3, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2},
        {2, 2, 2, 2, 0, 0, 0, 0, 1, 1, 9, 9, 9, 0},
    };
    return g;
}

class Conv2DDepthwiseFloatTest : public testing::KernelFormTest {};

TEST_P(Conv2DDepthwiseFloatTest, ShapeTableAgainstTheReferenceWithoutBias) {
    for (const ReferenceConvShape& s : testing::SpatialShapeTable(DepthwiseGeometries())) {
        SCOPED_TRACE(ShapeText(s));
        int kind = -1;
        const std::vector<float> got = testing::RunSpatial(s, 0, 1, &kind);
        EXPECT_EQ(kind, kConvDepthwise);
        testing::ExpectSpatialReference(s, 0, got);
        if (HasFailure()) return;
    }
}

TEST_P(Conv2DDepthwiseFloatTest, WithBiasAndFourThreadsEqualsOneThread) {
    for (const Geometry& k : DepthwiseGeometries()) {
        for (int h : {2, 3, 7, 8, 13}) {
            const ReferenceConvShape s{2, h, 10, k.cin, k.cout, k.kh, k.kw, k.sh, k.sw, k.pt, k.pb, k.pl, k.pr,
                                       k.dh, k.dw, k.group, k.relu};
            if (!testing::HasOutput(s)) continue;
            SCOPED_TRACE(ShapeText(s));
            const std::vector<float> one = testing::RunSpatial(s, 1, 1);
            testing::ExpectSpatialReference(s, 1, one);
            EXPECT_EQ(testing::RunSpatial(s, 1, 4), one);
        }
    }
}

// The generic kernel's forms (vector blocks, masked last block, interior
// four pixels at a time, bordered pixels tested tap by tap) against its
// plain-loop twin, bit for bit, on one thread and split over four.
TEST_P(Conv2DDepthwiseFloatTest, GenericKernelEqualsThePlainLoopsBitForBit) {
    struct Case {
        int h, w, c, kh, kw, sh, sw, pt, pl, dh, dw, relu;
    };
    const Case cases[] = {
        {16, 16, 24, 3, 3, 2, 2, 0, 0, 1, 1, 1},  // stride 2, padding after the input only
        {15, 17, 28, 3, 3, 2, 2, 1, 1, 1, 1, 0},  // odd sizes, 4 channels past the last full block
        {9, 23, 42, 5, 5, 1, 1, 2, 2, 1, 1, 1},   // 5x5, 2 channels past the block
        {12, 12, 8, 5, 5, 2, 2, 1, 2, 1, 1, 0},
        {10, 11, 3, 3, 3, 1, 1, 1, 1, 2, 2, 1},   // dilated, fewer channels than a block
        {1, 9, 16, 3, 3, 1, 1, 1, 1, 1, 1, 0},    // one input row: every pixel a border pixel
        {7, 7, 33, 7, 7, 1, 3, 3, 3, 1, 1, 0},    // window as large as the input
        {6, 20, 16, 2, 4, 3, 1, 0, 3, 1, 1, 1},
        {130, 128, 128, 3, 3, 1, 1, 1, 0, 1, 1, 1},  // enough work to be split over the threads
    };
    Net net;
    for (const Case& k : cases) {
        const int out_h = (k.h + 2 * k.pt - (k.kh - 1) * k.dh - 1) / k.sh + 1;
        const int out_w = (k.w + 2 * k.pl - (k.kw - 1) * k.dw - 1) / k.sw + 1;
        SCOPED_TRACE(::testing::Message() << k.h << "x" << k.w << "x" << k.c << " window " << k.kh << "x" << k.kw
                                          << " stride " << k.sh << "x" << k.sw << " pads " << k.pt << "," << k.pl);
        ASSERT_GT(out_h, 0);
        ASSERT_GT(out_w, 0);
        std::vector<float> in(static_cast<size_t>(k.h) * k.w * k.c), w(static_cast<size_t>(k.kh) * k.kw * k.c),
            bias(static_cast<size_t>(k.c));
        uint32_t seed = 12345;
        const auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(static_cast<int32_t>(seed >> 8) % 2001 - 1000) / 317.0f;
        };
        for (float& v : in) v = next();
        for (float& v : w) v = next();
        for (float& v : bias) v = next();
        const size_t n = static_cast<size_t>(out_h) * out_w * k.c;
        // A guard beyond the end: the masked last block must not write past it.
        std::vector<float> want(n + 8, 7.0f), got(n + 8, 7.0f), split(n + 8, 7.0f);
        forward_float_c(0, in.data(), want.data(), w.data(), bias.data(), out_h, out_w, k.h, k.w, k.c, k.pt, k.pl,
                        k.kh, k.kw, k.sh, k.sw, k.dh, k.dw, k.relu, nullptr);
        net.setThreads(1);
        forward_float(0, in.data(), got.data(), w.data(), bias.data(), out_h, out_w, k.h, k.w, k.c, k.pt, k.pl,
                      k.kh, k.kw, k.sh, k.sw, k.dh, k.dw, k.relu, &net);
        net.setThreads(4);
        forward_float(0, in.data(), split.data(), w.data(), bias.data(), out_h, out_w, k.h, k.w, k.c, k.pt, k.pl,
                      k.kh, k.kw, k.sh, k.sw, k.dh, k.dw, k.relu, &net);
        for (size_t i = 0; i < n + 8; ++i) {
            ASSERT_EQ(std::memcmp(&got[i], &want[i], sizeof(float)), 0) << "element " << i;
            ASSERT_EQ(std::memcmp(&split[i], &want[i], sizeof(float)), 0) << "element " << i << " (4 threads)";
        }
    }
}

CALV_KERNEL_FORMS(Conv2DDepthwiseFloatTest);

TEST(Conv2DDepthwiseFloatChoiceTest, KernelFromPadsChannelsStridesAndInputSize) {
    struct Case {
        const char* what;
        int h, w, c, sh, sw, pt, pb, dh;
        DepthwiseFloatKernel kernel;
    };
    const Case cases[] = {
        {"pads 1 / 0: generic", 8, 8, 32, 1, 1, 1, 0, 1, &forward_float},
        {"pads 0 / 1 at stride 2: generic", 8, 8, 32, 2, 2, 0, 1, 1, &forward_float},
        {"one row: generic", 1, 8, 32, 1, 1, 1, 1, 1, &forward_float},
        {"one column: generic", 8, 1, 32, 1, 1, 1, 1, 1, &forward_float},
        {"32 channels: 8-channel 3x3", 8, 8, 32, 1, 1, 1, 1, 1, &forward_float_neon_8x_pad_64bit},
        {"12 channels: 4-channel 3x3", 8, 8, 12, 1, 1, 1, 1, 1, &forward_float_neon_4x_pad},
        {"6 channels: generic", 8, 8, 6, 1, 1, 1, 1, 1, &forward_float},
        {"strides 1 x 2: 3x3", 8, 8, 32, 1, 2, 1, 1, 1, &forward_float_neon_8x_pad_64bit},
        {"strides 1 x 3: generic", 8, 8, 32, 1, 3, 1, 1, 1, &forward_float},
        {"dilation 2: generic", 8, 8, 32, 1, 1, 1, 1, 2, &forward_float},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const ReferenceConvShape s{1, k.h, k.w, k.c, k.c, 3, 3, k.sh, k.sw, k.pt, k.pb, 1, 1, k.dh, 1, k.c, 0};
        testing::RunSpatial(s, 1, 1, nullptr, [&](Conv2D& strategy) { EXPECT_EQ(KernelOf(strategy), k.kernel); });
    }
}

TEST(Conv2DDepthwiseFloatChoiceTest, StrideTwoInteriorRowsAndRechoiceAfterReshape) {
    // Stride 2: 8 rows give 4 output rows without a bottom border, 7 rows
    // give 4 with one; both against the reference.
    EXPECT_EQ(Depthwise3x3InteriorEnd(4, 8, 2), 4);
    EXPECT_EQ(Depthwise3x3InteriorEnd(4, 7, 2), 3);
    for (int h : {7, 8}) {
        const ReferenceConvShape s{1, h, 8, 8, 8, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 8, 1};
        testing::ExpectSpatialReference(s, 1, testing::RunSpatial(s, 1, 1));
    }

    // Loaded over 8 x 8, reshaped to one pixel: the 3x3 kernel gives way.
    const ReferenceConvShape big{1, 8, 8, 16, 16, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 16, 0};
    testing::LayerHarness h;
    testing::SpatialData d(big, 1);
    Blob& in = h.AddInput("data", 1, 8, 8, 16, 0, d.input);
    testing::ConvRun run(h);
    int consumed = 0;
    ASSERT_EQ(run.ParseConv2D(testing::Conv2DLine(big, 1)), 0);
    ASSERT_EQ(run.SetParam(d.buffer, consumed), 0);
    ASSERT_EQ(run.Reshape(), 0);
    EXPECT_EQ(KernelOf(*run.layer().runtime_), &forward_float_neon_8x_pad_64bit);
    in.SetBlobShape(1, 1, 1, 16, 4, 0, 4, kBlobUsagePlanned);
    ASSERT_EQ(run.Reshape(), 0);
    EXPECT_EQ(KernelOf(*run.layer().runtime_), &forward_float);
    ASSERT_EQ(run.Run(), 0);
    EXPECT_TRUE(run.GuardsIntact());
    ReferenceConvShape one = big;
    one.h = one.w = 1;
    std::vector<float> pixel(d.input.begin(), d.input.begin() + 16);
    std::vector<double> mag;
    const std::vector<double> ref = testing::ReferenceConv2D(one, pixel, d.weights, d.bias, &mag);
    testing::ExpectNearReference(run.Output<float>().data(), ref, mag, 9);
}

}  // namespace
}  // namespace brevalto
