#include <gtest/gtest.h>

#include "render_core/core/Array.h"
#include "render_core/core/Vec3.h"

namespace {

TEST(VrcArray, GrowsToExactlyNKeepingOldElementsAndZeroingTheRest) {
    VRC::Array<VRC::Vec3> a;
    EXPECT_EQ(a.size(), 0u);
    a.resize(2);
    a[0] = VRC::Vec3(1, 2, 3);
    a[1] = VRC::Vec3(4, 5, 6);
    a.resize(5);
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a.capacity(), 5u);
    EXPECT_EQ(a[0], VRC::Vec3(1, 2, 3));
    EXPECT_EQ(a[1], VRC::Vec3(4, 5, 6));
    for (size_t i = 2; i < 5; ++i) EXPECT_EQ(a[i], VRC::Vec3(0, 0, 0));
}

TEST(VrcArray, ResizeToSameOrSmallerChangesNothing) {
    VRC::Array<int> a(4);
    a[3] = 7;
    const int* before = a.data();
    a.resize(4);
    a.resize(1);
    EXPECT_EQ(a.size(), 4u);
    EXPECT_EQ(a.data(), before);
    EXPECT_EQ(a[3], 7);
}

}  // namespace
