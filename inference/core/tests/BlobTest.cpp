#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "inference/core/AlignedMemory.h"
#include "inference/core/Blob.h"

namespace brevalto {
namespace {

TEST(AlignRound, HalvesGoUpNaNIsZeroAndLargeValuesSaturate) {
    struct Case { float x; int32_t want; };
    const Case cases[] = {
        {2.5f, 3}, {-2.5f, -2}, {3.5f, 4}, {-3.5f, -3}, {0.49999997f, 0}, {-0.5f, 0}, {0.5f, 1},
        {-2.6f, -3}, {1e-30f, 0}, {std::nanf(""), 0}, {3e9f, INT32_MAX}, {-3e9f, INT32_MIN},
        {std::numeric_limits<float>::infinity(), INT32_MAX}, {-std::numeric_limits<float>::infinity(), INT32_MIN},
        {2147483520.0f, 2147483520}, {-2147483648.0f, INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(align_arm_round_0_5(c.x), c.want) << c.x;
}

TEST(AlignedMemory, BlocksAreAlignedAndGuarded) {
    for (uint64_t n : {0u, 1u, 31u, 32u, 33u, 1000u, 4096u}) {
        void* p = alignMalloc(n);
        ASSERT_NE(p, nullptr);
        const uintptr_t a = reinterpret_cast<uintptr_t>(p);
        EXPECT_EQ(a % 32, 0u) << n;
        uint64_t guard, base;
        std::memcpy(&guard, reinterpret_cast<void*>(a - 16), 8);
        std::memcpy(&base, reinterpret_cast<void*>(a - 8), 8);
        EXPECT_EQ(guard, 0x00000000CCCCCCCCull);
        // The system block starts at most 47 bytes before the address and
        // holds n bytes after it.
        EXPECT_GE(a - base, 16u);
        EXPECT_LE(a - base, 47u);
        std::memset(p, 0xAB, n);
        alignFree(p);
    }
}

TEST(AlignedMemory, SizesBeyondTheAddressSpaceFail) {
    EXPECT_EQ(alignMalloc(UINT64_MAX), nullptr);
    EXPECT_EQ(alignMalloc(UINT64_MAX - 40), nullptr);
}

TEST(AlignedMemory, DamagedGuardIsReportedAndTheBlockStillFreed) {
    void* p = alignMalloc(64);
    ASSERT_NE(p, nullptr);
    static_cast<unsigned char*>(p)[-16] ^= 0xFF;
    ::testing::internal::CaptureStdout();
    alignFree(p);  // the leak checker of a sanitizer build shows it was freed
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "MEMORY CORRUPT!\n");

    ::testing::internal::CaptureStdout();
    alignFree(nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

bool AllZero(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

TEST(Blob, NewBlobIsAnEmptyFloatBlob) {
    Blob b;
    EXPECT_EQ(b.DataType(), 4);
    EXPECT_EQ(b.fl_, 0);
    EXPECT_EQ(b.dims_, 4);
    EXPECT_EQ(b.usage_, kBlobUsagePlanned);
    EXPECT_EQ(b.data_, nullptr);
    EXPECT_EQ(b.capacity_, 0);
    EXPECT_TRUE(b.name_.empty());
}

TEST(Blob, AllocGivesAlignedZeroedStorageWithTail) {
    Blob b;
    ASSERT_EQ(b.Alloc(1, 3, 5, 7, 2, 4, 3, kBlobUsagePlanned), 0);
    EXPECT_EQ(b.count_, 105);
    EXPECT_EQ(b.byte_count_, 210);
    EXPECT_EQ(b.fl_, 4);
    EXPECT_EQ(b.dims_, 3);
    EXPECT_TRUE(b.owns_data_);
    EXPECT_EQ(b.capacity_, 210);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data_) % 32, 0u);
    EXPECT_TRUE(AllZero(b.data_, 210 + 128));
}

TEST(Blob, AllocKeepsLargeEnoughStorageAndReallocatesForLarger) {
    Blob b;
    ASSERT_EQ(b.Alloc(1, 1, 10, 10, 4, 0, 4, kBlobUsagePlanned), 0);
    void* first = b.data_;
    std::memset(first, 0x5A, 400 + 128);

    ASSERT_EQ(b.Alloc(1, 1, 5, 5, 4, 0, 4, kBlobUsagePlanned), 0);
    EXPECT_EQ(b.data_, first);
    EXPECT_EQ(b.capacity_, 400);
    EXPECT_TRUE(AllZero(first, 100 + 128));
    // Past byte_count_ + 128 the old bytes stay.
    EXPECT_EQ(static_cast<unsigned char*>(first)[100 + 128], 0x5A);

    ASSERT_EQ(b.Alloc(1, 1, 20, 20, 4, 0, 4, kBlobUsagePlanned), 0);
    EXPECT_EQ(b.capacity_, 1600);
    EXPECT_TRUE(AllZero(b.data_, 1600 + 128));
}

TEST(Blob, SetBlobShapeAllocatesOnlyForShapeInference) {
    Blob b;
    b.SetBlobShape(1, 2, 2, 2, 4, 0, 4, kBlobUsagePlanned);
    EXPECT_EQ(b.data_, nullptr);
    EXPECT_EQ(b.byte_count_, 32);

    b.SetBlobShape(1, 2, 2, 2, 4, 0, 4, kBlobUsageShapeInfer);
    ASSERT_NE(b.data_, nullptr);
    EXPECT_TRUE(b.owns_data_);
    EXPECT_TRUE(AllZero(b.data_, 32 + 128));
    // Zeroed again at every reshape.
    std::memset(b.data_, 1, 32);
    b.SetBlobShape(1, 2, 2, 2, 4, 0, 4, kBlobUsageShapeInfer);
    EXPECT_TRUE(AllZero(b.data_, 32 + 128));

    // Usage 0 leaves storage and contents untouched.
    void* mem = b.data_;
    std::memset(mem, 7, 32);
    b.SetBlobShape(1, 1, 1, 2, 4, 0, 2, kBlobUsagePlanned);
    EXPECT_EQ(b.data_, mem);
    EXPECT_EQ(static_cast<unsigned char*>(mem)[31], 7);
    EXPECT_EQ(b.dims_, 2);
}

TEST(Blob, BlobOverPlannedMemoryGetsItsOwnStorageWhenAllocated) {
    alignas(32) unsigned char pool[64] = {};
    Blob b;
    b.SetBlobShape(1, 1, 1, 0, 4, 0, 4, kBlobUsagePlanned);
    b.data_ = pool;
    // A zero-byte shape must not zero-fill 128 bytes of memory it does not own.
    ASSERT_EQ(b.Alloc(1, 1, 1, 0, 4, 0, 4, kBlobUsagePlanned), 0);
    EXPECT_NE(b.data_, static_cast<void*>(pool));
    EXPECT_TRUE(b.owns_data_);
}

TEST(Blob, ShapesWithoutStorageAreRefused) {
    struct Case { int32_t n, h, w, c, type; };
    const Case cases[] = {
        {1, -1, 4, 4, 4},
        {-1, 1, 1, 1, 1},
        {65536, 65536, 1, 1, 1},  // 2^32 bytes
        {1, 1, 1 << 29, 1, 4},    // 2^31 bytes
        {1, 46341, 46341, 1, 1},  // count above 2^31 - 1
    };
    for (const Case& c : cases) {
        Blob b;
        ASSERT_EQ(b.Alloc(1, 1, 1, 8, 4, 0, 4, kBlobUsagePlanned), 0);
        EXPECT_EQ(b.Alloc(c.n, c.h, c.w, c.c, c.type, 0, 4, kBlobUsagePlanned), 1);
        EXPECT_EQ(b.data_, nullptr);
        EXPECT_EQ(b.count_, 0);
        EXPECT_EQ(b.byte_count_, 0);
        b.SetBlobShape(c.n, c.h, c.w, c.c, c.type, 0, 4, kBlobUsageShapeInfer);
        EXPECT_EQ(b.data_, nullptr);
        EXPECT_FALSE(b.owns_data_);
    }
}

TEST(Blob, CopyNeedsOwnedStorageOnBothSidesAndRoom) {
    Blob src, big, small, bare;
    ASSERT_EQ(src.Alloc(1, 1, 1, 4, 4, 0, 4, kBlobUsagePlanned), 0);
    for (int i = 0; i < 4; ++i) src.data<float>()[i] = static_cast<float>(i + 1);
    ASSERT_EQ(big.Alloc(1, 1, 1, 8, 4, 0, 4, kBlobUsagePlanned), 0);
    ASSERT_EQ(small.Alloc(1, 1, 1, 2, 4, 0, 4, kBlobUsagePlanned), 0);
    big.data<float>()[4] = 9.0f;

    EXPECT_EQ(big.Copy(src), 0);
    EXPECT_EQ(big.data<float>()[3], 4.0f);
    EXPECT_EQ(big.data<float>()[4], 9.0f);  // only the source's bytes
    EXPECT_EQ(big.Channel(), 8);            // shapes are not copied
    EXPECT_EQ(small.Copy(src), 1);
    EXPECT_EQ(small.data<float>()[0], 0.0f);
    EXPECT_EQ(bare.Copy(src), 1);
    EXPECT_EQ(src.Copy(bare), 1);
}

TEST(Blob, FreeReleasesAndAllocAllocatesAgain) {
    Blob b;
    ASSERT_EQ(b.Alloc(1, 1, 1, 4, 4, 0, 4, kBlobUsagePlanned), 0);
    b.free();
    EXPECT_EQ(b.data_, nullptr);
    EXPECT_FALSE(b.owns_data_);
    ASSERT_EQ(b.Alloc(1, 1, 1, 4, 4, 0, 4, kBlobUsagePlanned), 0);
    EXPECT_NE(b.data_, nullptr);
}

}  // namespace
}  // namespace brevalto
