#include <gtest/gtest.h>

#include <vector>

#include "inference/core/CpuFeatures.h"
#include "inference/cpu/conv/tests/SpatialConvSupport.h"

namespace brevalto {
namespace {

using testing::ReferenceConvShape;

// The portable and vector forms of the direct, depthwise and indirect
// kernels take the same operations in the same order: the same bits.
TEST(SpatialConvFormsTest, PortableAndVectorFormsGiveTheSameBits) {
    if (!CpuHasAvx2Fma()) GTEST_SKIP() << "no AVX2/FMA/F16C";
    const ReferenceConvShape shapes[] = {
        {2, 13, 10, 8, 4, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},     // direct 8 > 4
        {1, 12, 21, 1, 12, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0},    // direct 1 > 12
        {1, 9, 19, 1, 1, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2},      // direct 1 > 1
        {2, 13, 10, 24, 24, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 24, 1},  // depthwise 8 channels
        {1, 10, 13, 12, 12, 3, 3, 2, 1, 1, 1, 1, 1, 1, 1, 12, 0},  // depthwise 4 channels
        {1, 10, 13, 10, 10, 5, 3, 1, 2, 2, 2, 1, 1, 1, 2, 10, 1},  // depthwise generic
        {2, 13, 10, 6, 13, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},    // indirect 6 x 8
        {1, 13, 10, 6, 4, 3, 3, 2, 2, 1, 0, 0, 1, 2, 1, 2, 0},     // indirect 6 x 2
        {1, 13, 10, 6, 8, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2},     // indirect 4 x 4
    };
    for (const ReferenceConvShape& s : shapes) {
        SCOPED_TRACE(testing::ShapeText(s));
        ForcePortableKernels(true);
        const std::vector<float> portable = testing::RunSpatial(s, 1, 1);
        ForcePortableKernels(false);
        EXPECT_EQ(testing::RunSpatial(s, 1, 1), portable);
    }
    ForcePortableKernels(false);
}

}  // namespace
}  // namespace brevalto
