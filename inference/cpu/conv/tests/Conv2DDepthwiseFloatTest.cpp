#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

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
        {3, 3, 2, 2, 1, 0, 0, 1, 1, 1, 6, 6, 6, 0},  // asymmetric pads: plain loops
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

CALV_KERNEL_FORMS(Conv2DDepthwiseFloatTest);

TEST(Conv2DDepthwiseFloatChoiceTest, KernelFromPadsChannelsStridesAndInputSize) {
    struct Case {
        const char* what;
        int h, w, c, sh, sw, pt, pb, dh;
        DepthwiseFloatKernel kernel;
    };
    const Case cases[] = {
        {"pads 1 / 0: plain loops", 8, 8, 32, 1, 1, 1, 0, 1, &forward_float_c},
        {"one row: plain loops", 1, 8, 32, 1, 1, 1, 1, 1, &forward_float_c},
        {"one column: plain loops", 8, 1, 32, 1, 1, 1, 1, 1, &forward_float_c},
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
    EXPECT_EQ(KernelOf(*run.layer().runtime_), &forward_float_c);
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
