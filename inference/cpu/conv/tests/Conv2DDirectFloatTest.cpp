#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "inference/core/tests/KernelForms.h"
#include "inference/cpu/conv/Conv2DDirectFloatArm.h"
#include "inference/cpu/conv/tests/SpatialConvSupport.h"

namespace brevalto {
namespace {

using testing::Geometry;
using testing::ReferenceConvShape;
using testing::ShapeText;

const std::vector<Geometry>& DirectGeometries() {
    static const std::vector<Geometry> g = {
        // kh kw sh sw pt pb pl pr dh dw group cin cout relu
        {3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
        {3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 12, 2},
        {3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4, 4, 0},
        {3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 8, 4, 1},
    };
    return g;
}

class Conv2DDirectFloatTest : public testing::KernelFormTest {};

TEST_P(Conv2DDirectFloatTest, ShapeTableAgainstTheReferenceWithoutBias) {
    for (const ReferenceConvShape& s : testing::SpatialShapeTable(DirectGeometries())) {
        SCOPED_TRACE(ShapeText(s));
        int kind = -1;
        const std::vector<float> got = testing::RunSpatial(s, 0, 1, &kind, [](Conv2D& strategy) {
            EXPECT_EQ(typeid(strategy), typeid(Conv2DDirectFloatArm));
        });
        EXPECT_EQ(kind, kConvDirect);
        testing::ExpectSpatialReference(s, 0, got);
        if (HasFailure()) return;
    }
}

// Widths around each kernel's vector blocks and the smallest heights, with
// bias, at one and four threads.
TEST_P(Conv2DDirectFloatTest, BlockEdgesAndThreadCounts) {
    struct Case {
        int cin, cout, h, w;
    };
    const Case cases[] = {{1, 1, 5, 9},  {1, 1, 5, 10}, {1, 1, 6, 17}, {4, 4, 5, 7},  {4, 4, 5, 8},
                          {8, 4, 5, 5},  {8, 4, 5, 6},  {1, 12, 5, 2}, {1, 12, 5, 5}, {1, 12, 2, 6},
                          {4, 4, 2, 9},  {8, 4, 3, 3},  {1, 1, 3, 3},  {1, 12, 3, 3}, {4, 4, 3, 3},
                          {1, 1, 40, 33}, {8, 4, 1, 6}, {1, 12, 6, 1}, {8, 4, 4, 18}, {4, 4, 3, 11}};
    for (const Case& k : cases) {
        const ReferenceConvShape s{2, k.h, k.w, k.cin, k.cout, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        SCOPED_TRACE(ShapeText(s));
        const std::vector<float> one = testing::RunSpatial(s, 1, 1);
        testing::ExpectSpatialReference(s, 1, one);
        EXPECT_EQ(testing::RunSpatial(s, 1, 4), one);
    }
}

CALV_KERNEL_FORMS(Conv2DDirectFloatTest);

TEST(Conv2DDirectFloatWeightsTest, PackedTapMajorAndSharedWeightsBindTheKernel) {
    const ReferenceConvShape s{1, 4, 4, 8, 4, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    testing::LayerHarness h;
    testing::SpatialData d(s, 1);
    h.AddInput("data", 1, 4, 4, 8, 0, d.input);
    testing::ConvRun first(h);
    int consumed = 0;
    ASSERT_EQ(first.ParseConv2D(testing::Conv2DLine(s, 1)), 0);
    ASSERT_EQ(first.SetParam(d.buffer, consumed), 0);
    ASSERT_EQ(first.Reshape(), 0);
    const Blob* w = first.layer().runtime_->m_weight;
    EXPECT_EQ((std::vector<int>{w->Num(), w->Height(), w->Width(), w->Channel()}), (std::vector<int>{4, 1, 1, 72}));
    // Output channel o, tap t, input channel c at (t * 8 + c) * 4 + o.
    for (int o = 0; o < 4; ++o)
        for (int k = 0; k < 72; ++k) ASSERT_EQ(w->data<float>()[k * 4 + o], d.weights[o * 72 + k]);
    ASSERT_EQ(first.Run(), 0);

    testing::ConvRun second(h);
    const std::vector<signed char> garbage(d.buffer.size(), 0x33);
    ASSERT_EQ(second.ParseConv2D(testing::Conv2DLine(s, 1)), 0);
    ASSERT_EQ(second.SetParam(garbage, consumed), 0);
    ASSERT_EQ(second.Reshape(), 0);
    ASSERT_EQ(second.Run(), 0);
    EXPECT_EQ(second.printed().find("NOT_IMPLEMENTED"), std::string::npos);
    EXPECT_EQ(second.Output<float>(), first.Output<float>());
}

}  // namespace
}  // namespace brevalto
