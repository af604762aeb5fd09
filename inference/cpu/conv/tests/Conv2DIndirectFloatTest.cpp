#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

#include "inference/core/tests/KernelForms.h"
#include "inference/cpu/conv/Conv2DIndirectFloat.h"
#include "inference/cpu/conv/IndirectFloatKernels.h"
#include "inference/cpu/conv/tests/SpatialConvSupport.h"

namespace brevalto {
namespace {

using testing::Geometry;
using testing::ReferenceConvShape;
using testing::ShapeText;

const std::vector<Geometry>& IndirectGeometries() {
    static const std::vector<Geometry> g = {
        // kh kw sh sw pt pb pl pr dh dw group cin cout relu
        {3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 5, 1},   // 6x8 with a block of 5
        {3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 2, 6, 4, 2},   // two groups of 2 outputs: 6x2
        {3, 3, 1, 2, 1, 0, 0, 1, 2, 2, 4, 8, 16, 0},  // asymmetric pads, dilation 2, 4x4
        {2, 3, 2, 1, 0, 1, 1, 0, 1, 2, 1, 4, 11, 1},
        {1, 1, 2, 2, 0, 0, 0, 0, 1, 1, 1, 5, 3, 0},  // 1x1 stride 2: 4x4 with a block of 3
        {5, 5, 1, 1, 2, 2, 2, 2, 1, 1, 2, 4, 18, 2},
        {3, 1, 1, 1, 2, 0, 0, 0, 2, 1, 1, 7, 9, 1},
    };
    return g;
}

class Conv2DIndirectFloatTest : public testing::KernelFormTest {};

TEST_P(Conv2DIndirectFloatTest, ShapeTableAgainstTheReferenceWithoutBias) {
    for (const ReferenceConvShape& s : testing::SpatialShapeTable(IndirectGeometries())) {
        SCOPED_TRACE(ShapeText(s));
        int kind = -1;
        const std::vector<float> got = testing::RunSpatial(s, 0, 1, &kind);
        EXPECT_EQ(kind, kConvIndirect);
        testing::ExpectSpatialReference(s, 0, got);
        if (HasFailure()) return;
    }
}

TEST_P(Conv2DIndirectFloatTest, WithBiasAndFourThreadsEqualsOneThread) {
    for (const Geometry& k : IndirectGeometries()) {
        const ReferenceConvShape s{2, 13, 10, k.cin, k.cout, k.kh, k.kw, k.sh, k.sw, k.pt, k.pb, k.pl, k.pr,
                                   k.dh, k.dw, k.group, k.relu};
        SCOPED_TRACE(ShapeText(s));
        const std::vector<float> one = testing::RunSpatial(s, 1, 1);
        testing::ExpectSpatialReference(s, 1, one);
        EXPECT_EQ(testing::RunSpatial(s, 1, 4), one);
    }
}

CALV_KERNEL_FORMS(Conv2DIndirectFloatTest);

// The micro-kernel and tile follow the output channels per group.
TEST(Conv2DIndirectFloatChoiceTest, TileFromOutputChannelsPerGroup) {
    struct Case {
        int group, cin, cout, mr, nr;
        IndirectFloatUkernel kernel;
    };
    const Case cases[] = {{1, 3, 1, 6, 2, &indirect_ukernel_6x2}, {1, 3, 2, 6, 2, &indirect_ukernel_6x2},
                          {1, 3, 3, 4, 4, &indirect_ukernel_4x4}, {1, 3, 4, 4, 4, &indirect_ukernel_4x4},
                          {1, 4, 5, 6, 8, &indirect_ukernel_6x8}, {2, 4, 4, 6, 2, &indirect_ukernel_6x2},
                          {2, 8, 16, 6, 8, &indirect_ukernel_6x8}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.group) + " groups " + std::to_string(k.cout));
        const ReferenceConvShape s{1, 4, 4, k.cin, k.cout, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, k.group, 0};
        testing::RunSpatial(s, 1, 1, nullptr, [&](Conv2D& strategy) {
            ASSERT_EQ(typeid(strategy), typeid(Conv2DIndirectFloatArm));
            auto& ind = static_cast<Conv2DIndirectFloatArm&>(strategy);
            EXPECT_EQ(ind.mr(), k.mr);
            EXPECT_EQ(ind.nr(), k.nr);
            EXPECT_EQ(ind.ukernel(), k.kernel);
        });
    }
}

TEST(IndirectionInitTest, LastTileRepeatsTheLastPixelAndPaddingPointsAtZero) {
    // 7 output pixels (1 x 7), 3x3 kernel, pad 1: the second tile of 6 holds
    // pixel 6 in all six places; row 0 of every window is padding.
    const int C = 2;
    std::vector<float> input(1 * 7 * C), zero(C, 0.0f);
    const size_t KS = 9, mr = 6;
    std::vector<const float*> ind(2 * mr * KS, nullptr);
    indirection_init_conv2d(ind.data(), input.data(), zero.data(), 1, 7, C * sizeof(float), 1, 7, 3, 3, 1, 1, 1, 1,
                            1, 1, mr);
    for (size_t k = 0; k < KS; ++k)
        for (size_t o = 0; o < mr; ++o) {
            const float* p = ind[mr * KS + k * mr + o];
            EXPECT_EQ(p, ind[mr * KS + k * mr]) << k << " " << o;  // pixel 6 everywhere
        }
    // Pixel 6, tap (1, 0): input column 5; tap (1, 2): column 7 is padding.
    EXPECT_EQ(ind[mr * KS + 3 * mr], input.data() + 5 * C);
    EXPECT_EQ(ind[mr * KS + 5 * mr], zero.data());
    for (size_t o = 0; o < mr; ++o)
        for (size_t kx = 0; kx < 3; ++kx) {
            EXPECT_EQ(ind[kx * mr + o], zero.data());       // kernel row 0 of the first tile
            EXPECT_EQ(ind[(6 + kx) * mr + o], zero.data());  // kernel row 2 (input row 1 of 1)
        }

    // Dilation 2, pad 1, 5 x 5 input: for output row 0, ky = 0 reads row -1
    // (padding) and ky = 1 reads input row 1.
    std::vector<float> big(5 * 5 * C);
    std::vector<const float*> dil(2 * mr * KS);
    indirection_init_conv2d(dil.data(), big.data(), zero.data(), 5, 5, C * sizeof(float), 3, 3, 3, 3, 1, 1, 2, 2, 1,
                            1, mr);
    for (size_t kx = 0; kx < 3; ++kx) EXPECT_EQ(dil[kx * mr + 1], zero.data());
    // Output pixel 1 (0, 1), tap (1, 1): input (1, 2).
    EXPECT_EQ(dil[4 * mr + 1], big.data() + (1 * 5 + 2) * C);
    EXPECT_EQ(dil[3 * mr + 1], big.data() + (1 * 5 + 0) * C);
}

TEST(IndirectUkernelTest, PartialTileWritesOnlyItsValidRowAndChannels) {
    // One tap, kc 1, 5 channels of a 6x8 block: one valid pixel.
    for (bool portable : {true, false}) {
        ForcePortableKernels(portable);
        float x = 2.0f;
        const float* ind[6] = {&x, &x, &x, &x, &x, &x};
        float packed[8] = {1, 2, 3, 4, 5, 0, 0, 0};
        float bias[5] = {1, 1, 1, 1, -20};
        std::vector<float> out(3 * 8, 99.0f);
        indirect_ukernel_6x8(1, 5, 1, 6, ind, packed, out.data(), bias, 8, 8, 1, 0);
        EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 8),
                  (std::vector<float>{3, 5, 7, 9, 0, 99, 99, 99}));
        EXPECT_TRUE(std::all_of(out.begin() + 8, out.end(), [](float v) { return v == 99.0f; }));
    }
    ForcePortableKernels(false);
}

TEST(IndirectPackTest, TwoGroupsOfThreeChannelsAndZeroPaddedBlocks) {
    // 2 groups, nc 3, ks 1, kc 3, nr 4: group g at 4 * 3 values.
    std::vector<float> w(2 * 3 * 3);
    for (size_t i = 0; i < w.size(); ++i) w[i] = static_cast<float>(i + 1);
    std::vector<float> packed(2 * 4 * 3, 0.0f);
    indirect_conv2d_pack_f32(2, 3, 1, 3, 4, w.data(), packed.data());
    // Group 1, input channel 0: outputs 3..5 -> w[9], w[12], w[15], then a zero slot.
    EXPECT_EQ(std::vector<float>(packed.begin() + 12, packed.begin() + 16), (std::vector<float>{10, 13, 16, 0}));
    EXPECT_EQ(std::vector<float>(packed.begin(), packed.begin() + 4), (std::vector<float>{1, 4, 7, 0}));
}

TEST(Conv2DIndirectFloatBufferTest, GroupOffsetsReuseAndRebuild) {
    // Two groups of 3 input channels: a six-value zero row, and the second
    // group's reads offset by 3 (a wrong offset gives wrong values).
    const ReferenceConvShape s{1, 5, 4, 6, 4, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 2, 0};
    testing::LayerHarness h;
    testing::SpatialData d(s, 1);
    Blob& in = h.AddInput("data", 1, 5, 4, 6, 0, d.input);
    testing::ConvRun run(h);
    int consumed = 0;
    ASSERT_EQ(run.ParseConv2D(testing::Conv2DLine(s, 1)), 0);
    ASSERT_EQ(run.SetParam(d.buffer, consumed), 0);
    ASSERT_EQ(run.Reshape(), 0);
    auto& strategy = dynamic_cast<Conv2DIndirectFloatArm&>(*run.layer().runtime_);
    EXPECT_EQ(strategy.zeroRow().size(), 6u);
    ASSERT_EQ(run.Run(), 0);
    testing::ExpectSpatialReference(s, 1, run.Output<float>());
    EXPECT_EQ(strategy.indirectionFills(), 1);
    ASSERT_EQ(run.Run(), 0);
    EXPECT_EQ(strategy.indirectionFills(), 1);  // same address and size: reused

    // The same values at a new address: rebuilt, same output.
    std::vector<float> moved(d.input.size() + 64);
    std::copy(d.input.begin(), d.input.end(), moved.begin() + 16);
    void* old = in.data_;
    in.data_ = moved.data() + 16;
    ASSERT_EQ(run.Run(), 0);
    EXPECT_EQ(strategy.indirectionFills(), 2);
    testing::ExpectSpatialReference(s, 1, run.Output<float>());
    in.data_ = old;
}

}  // namespace
}  // namespace brevalto
