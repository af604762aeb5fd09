#include "effect/base/CpuImageBuffer.h"

#include <gtest/gtest.h>

#include <vector>

using LustrinEngine::SharePtr;
using VQE::CpuImageBuffer;

TEST(CpuImageBuffer, StartsEmptyWithUnitScales) {
    SharePtr<CpuImageBuffer> b(CpuImageBuffer::wrap(nullptr, 0, 0));
    ASSERT_TRUE(b);
    EXPECT_EQ(1.0f, b->scaleX);
    EXPECT_EQ(1.0f, b->scaleY);
    EXPECT_FALSE(b->ownsData);
    EXPECT_EQ(0, b->orientation);
    EXPECT_TRUE(b->name.empty());
}

TEST(CpuImageBuffer, AnOwnedBufferLivesUntilTheLastReference) {
    SharePtr<CpuImageBuffer> a = CpuImageBuffer::createOwned(4, 2, 4);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->ownsData);
    EXPECT_EQ(1, a->getRefCount());
    for (int i = 0; i < 4 * 2 * 4; ++i) EXPECT_EQ(0, a->data[i]);
    {
        SharePtr<CpuImageBuffer> b = a;
        EXPECT_EQ(2, a->getRefCount());
        b->data[31] = 7;  // the whole block is writable
    }
    EXPECT_EQ(1, a->getRefCount());
    EXPECT_EQ(7, a->data[31]);
    // The address sanitizer run checks that the block is freed exactly once.
}

TEST(CpuImageBuffer, AWrappedBufferLeavesTheCallersPixels) {
    std::vector<uint8_t> pixels(16, 9);
    {
        SharePtr<CpuImageBuffer> b = CpuImageBuffer::wrap(pixels.data(), 2, 2, 1);
        EXPECT_EQ(pixels.data(), b->data);
        EXPECT_EQ(1, b->pixelFormat);
    }
    EXPECT_EQ(9, pixels[0]);
}

TEST(CpuImageBuffer, BadSizesMakeNothing) {
    EXPECT_FALSE(CpuImageBuffer::createOwned(0, 4, 4));
    EXPECT_FALSE(CpuImageBuffer::createOwned(4, -1, 4));
    EXPECT_FALSE(CpuImageBuffer::createOwned(4, 4, 0));
}
