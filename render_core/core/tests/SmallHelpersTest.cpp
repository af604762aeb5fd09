// ToString and MatrixPtr.
#include <gtest/gtest.h>

#include <cstdint>

#include "render_core/core/MatrixPtr.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/ToString.h"

using namespace VRC;

namespace {

TEST(ToString, GivesTheDecimalTextOfUnsigned64BitValues) {
    EXPECT_EQ(ToString(0), "0");
    EXPECT_EQ(ToString(42), "42");
    EXPECT_EQ(ToString(UINT64_MAX), "18446744073709551615");
    EXPECT_EQ(ToString(0x7ffc12345678ull), "140720613906040");
}

TEST(MatrixPtr, IsACountedBlockOfContiguousIdentityMatrices) {
    SharePtr<MatrixPtr> block(new MatrixPtr(3));
    ASSERT_EQ(block->size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ((*block)[i], Mat4::IDENTITY);
    EXPECT_EQ(&(*block)[2], block->data() + 2);
    (*block)[1] = Mat4(Vec3(1, 2, 3));
    EXPECT_EQ(block->data()[1].m[12], 1.0f);
    EXPECT_EQ(block->getRefCount(), 1);
    SharePtr<MatrixPtr> other = block;
    EXPECT_EQ(block->getRefCount(), 2);

    SharePtr<MatrixPtr> empty(new MatrixPtr(0));
    EXPECT_EQ(empty->size(), 0u);
}

}  // namespace
