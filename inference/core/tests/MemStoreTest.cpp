#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "inference/core/Blob.h"
#include "inference/core/MemStore.h"
#include "inference/core/tests/WeightBytes.h"

namespace brevalto {
namespace {

using testing::WeightBytes;

std::vector<float> Floats(const void* p, int n) {
    std::vector<float> v(n);
    std::memcpy(v.data(), p, sizeof(float) * n);
    return v;
}

TEST(MemStoreEncoding, RawArraysAreUsedInPlace) {
    for (int enc : {0, 3, 4}) {
        MemStore store;
        store.weight_encoding_ = enc;
        const auto w = WeightBytes().f32(1.5f).f32(-2.0f).exact();
        Blob blob;
        EXPECT_EQ(store.getWeight(blob, w.get(), 2, 4), w.get());
        EXPECT_EQ(store.getWeightOffset(w.get(), 2, 4), 8);
        EXPECT_EQ(store.getBias(blob, w.get(), 2, 4), w.get());
        EXPECT_EQ(store.getBiasOffset(w.get(), 3, 2), 6);
    }
}

TEST(MemStoreEncoding, FixedPointRecordsDecodeToFloat) {
    struct Case { WeightBytes bytes; int count; std::vector<float> want; int offset; };
    const Case cases[] = {
        {WeightBytes().u8(1).u8(3).u8(0).u8(0).u8(-8).u8(16), 2, {-1.0f, 2.0f}, 6},
        {WeightBytes().u8(2).u8(0).u8(0).u8(0).i16(300).i16(-5), 2, {300.0f, -5.0f}, 8},
        {WeightBytes().u8(2).u8(-2).u8(9).u8(9).i16(3), 1, {12.0f}, 6},  // negative fraction length
    };
    for (const Case& c : cases) {
        MemStore store;
        store.weight_encoding_ = 1;
        const auto w = c.bytes.exact();
        Blob blob;
        const void* got = store.getWeight(blob, w.get(), c.count, 4);
        ASSERT_EQ(got, blob.data_);
        EXPECT_EQ(Floats(got, c.count), c.want);
        EXPECT_EQ(store.getWeightOffset(w.get(), c.count, 4), c.offset);
    }
    // An unknown stored width is refused: its integers are no float array
    // (a count of 4-byte reads from them would pass the 3-byte record).
    MemStore store;
    store.weight_encoding_ = 1;
    const auto w = WeightBytes().u8(3).u8(0).u8(0).u8(0).u8(1).u8(2).u8(3).exact();
    Blob blob;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(store.getWeight(blob, w.get(), 1, 4), nullptr);
    EXPECT_EQ(store.getWeightOffset(w.get(), 1, 4), 0);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("fixed-point width 3"), std::string::npos);
    store.ClearWeightReadFailed();
    // Biases are raw under this encoding.
    EXPECT_EQ(store.getBias(blob, w.get(), 1, 4), w.get());
    EXPECT_EQ(store.getBiasOffset(w.get(), 3, 4), 12);
}

TEST(MemStoreEncoding, Packed12BitValuesUnpackToInt16) {
    MemStore store;
    store.weight_encoding_ = 2;
    struct Case { WeightBytes bytes; int count; std::vector<int16_t> want; int offset; };
    const Case cases[] = {
        {WeightBytes().u8(0x7F).u8(0xF8).u8(0x01), 2, {0, 2}, 3},
        // An odd run takes the last value's low bits from the following byte.
        {WeightBytes().u8(0x00).u8(0x0F).u8(0xFF).u8(0xFF).u8(0xF0), 3, {-2047, 2048, 2048}, 4},
    };
    for (const Case& c : cases) {
        const auto w = c.bytes.exact();
        Blob blob;
        const void* got = store.getWeight(blob, w.get(), c.count, 2);
        ASSERT_EQ(got, blob.data_);
        std::vector<int16_t> v(c.count);
        std::memcpy(v.data(), got, 2 * c.count);
        EXPECT_EQ(v, c.want);
        EXPECT_EQ(store.getWeightOffset(w.get(), c.count, 2), c.offset);
    }
    const auto f = WeightBytes().f32(1.0f).exact();
    Blob blob;
    EXPECT_EQ(store.getWeight(blob, f.get(), 1, 4), f.get());
    EXPECT_EQ(store.getWeightOffset(f.get(), 1, 4), 4);
    EXPECT_EQ(store.getBiasOffset(f.get(), 3, 2), 6);
}

TEST(MemStoreEncoding, HalfFloatsDecodeIntoSharedMemory) {
    for (int enc : {5, 7}) {
        MemStore store;
        store.weight_encoding_ = enc;
        const auto w = WeightBytes().u16(0x3C00).u16(0xC000).u16(0x3800).exact();
        Blob blob;
        const void* got = store.getWeight(blob, w.get(), 3, 4);
        ASSERT_EQ(got, store.shared_mem_);
        EXPECT_EQ(Floats(got, 3), (std::vector<float>{1.0f, -2.0f, 0.5f}));
        EXPECT_EQ(store.getWeightOffset(w.get(), 3, 4), 6);

        // A bias blob shaped smaller than the array still gets room for it.
        Blob small;
        small.SetBlobShape(1, 1, 1, 1, 4, 0, 4, kBlobUsagePlanned);
        const void* bias = store.getBias(small, w.get(), 3, 4);
        ASSERT_EQ(bias, store.shared_mem_);
        EXPECT_GE(store.shared_mem_capacity_, 12);
        EXPECT_EQ(Floats(bias, 3), (std::vector<float>{1.0f, -2.0f, 0.5f}));
    }
}

struct SparseCase {
    const char* name;
    int encoding;
    int type;
    int count;
    WeightBytes bytes;
    std::vector<float> want;  // elements as float
    int offset;
};

std::vector<float> Elements(const Blob& blob, int type, int count, int encoding) {
    std::vector<float> v(count);
    for (int i = 0; i < count; ++i) {
        if (encoding == 8 || type == 4) v[i] = blob.data<float>()[i];
        else if (type == 2) v[i] = blob.data<int16_t>()[i];
        else v[i] = blob.data<signed char>()[i];
    }
    return v;
}

TEST(MemStoreEncoding, SparseAndDenseRecords) {
    // Eleven 3-bit steps: field 10 lies in bits 30..32, across two words.
    const uint32_t word0 = (1u << 30);  // step 10 = 0b101: bit 30 ...
    const uint32_t word1 = 1u;          // ... and bit 32
    WeightBytes straddle;
    straddle.u8(3).i32(11);
    for (int k = 0; k < 11; ++k) straddle.f32(static_cast<float>(k + 1));
    straddle.u32(word0).u32(word1);
    std::vector<float> straddleWant(20, 0.0f);
    for (int k = 0; k < 10; ++k) straddleWant[k] = static_cast<float>(k + 1);
    straddleWant[15] = 11.0f;  // p = 9 + 5 + 1

    const SparseCase cases[] = {
        {"sparse floats", 6, 4, 5, WeightBytes().u8(3).i32(2).f32(1.5f).f32(-4.0f).u32(2u << 3),
         {1.5f, 0, 0, -4.0f, 0}, 17},
        {"dense floats", 6, 4, 4, WeightBytes().u8(128).i32(0).f32(1).f32(2).f32(3).f32(4), {1, 2, 3, 4}, 21},
        {"sparse int8", 6, 1, 6, WeightBytes().u8(2).i32(3).u8(-5).u8(7).u8(9).u32(1u << 2),
         {-5, 0, 7, 9, 0, 0}, 12},
        {"dense int8", 6, 1, 3, WeightBytes().u8(200).i32(0).u8(1).u8(-1).u8(3), {1, -1, 3}, 8},
        {"sparse int16 packed", 6, 2, 4, WeightBytes().u8(1).i32(2).u8(0x80).u8(0x17).u8(0xFE).u32(3u),
         {0, 2, 0, -1}, 12},
        {"dense int16 packed", 6, 2, 2, WeightBytes().u8(128).i32(0).u8(0x7F).u8(0xF8).u8(0x01), {0, 2}, 8},
        {"sparse halves", 8, 4, 3, WeightBytes().u8(4).i32(1).u16(0xC400).u32(2u), {0, 0, -4.0f}, 11},
        {"dense halves", 8, 4, 2, WeightBytes().u8(255).i32(0).u16(0x3C00).u16(0x3555), {1.0f, 0.333251953125f}, 9},
        {"no stored values", 6, 4, 3, WeightBytes().u8(5).i32(0), {0, 0, 0}, 5},
        {"step across words", 6, 4, 20, straddle, straddleWant, 5 + 44 + 8},
    };
    for (const SparseCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemStore store;
        store.weight_encoding_ = c.encoding;
        const auto w = c.bytes.exact();
        store.SetWeightBuffer(w.get(), static_cast<int64_t>(c.bytes.size()));
        EXPECT_EQ(store.getWeightOffset(w.get(), c.count, c.type), c.offset);
        EXPECT_EQ(store.getBiasOffset(w.get(), c.count, c.type), c.offset);
        Blob blob;
        const void* got = store.getWeight(blob, w.get(), c.count, c.type);
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(got, blob.data_);
        EXPECT_EQ(Elements(blob, c.type, c.count, c.encoding), c.want);
        Blob bias;
        ASSERT_EQ(store.getBias(bias, w.get(), c.count, c.type), bias.data_);
        EXPECT_EQ(Elements(bias, c.type, c.count, c.encoding), c.want);
        EXPECT_FALSE(store.WeightReadFailed());
    }
}

TEST(MemStore, SharedMemoryGrowsAlignedAndShrinksInPlace) {
    MemStore store;
    ASSERT_EQ(store.AllocSharedMem(100), 0);
    unsigned char* first = store.shared_mem_;
    EXPECT_EQ(store.shared_mem_capacity_, 100);
    EXPECT_EQ((reinterpret_cast<uintptr_t>(first) + store.shared_mem_offset_) % 32, 0u);
    EXPECT_LT(store.shared_mem_offset_, 32);
    std::memset(first, 0x11, 100);
    ASSERT_EQ(store.AllocSharedMem(40), 0);
    EXPECT_EQ(store.shared_mem_, first);
    EXPECT_EQ(store.shared_mem_capacity_, 100);
    EXPECT_EQ(first[39], 0);
    EXPECT_EQ(first[40], 0x11);
    ASSERT_EQ(store.AllocSharedMem(1000), 0);
    EXPECT_EQ(store.shared_mem_capacity_, 1000);
    EXPECT_EQ(store.shared_mem_[999], 0);
    EXPECT_EQ(store.AllocSharedMem(-1), 1);
}

TEST(MemStore, UnregisteredNamesLookUpAsNull) {
    MemStore store;
    Blob out;
    store.blobs_["conv_output"] = &out;
    EXPECT_EQ(store.blobs_["conv_output"], &out);
    EXPECT_EQ(store.blobs_["missing_output"], nullptr);
}

// Bounded reads: every record kind cut one byte short, and records that name
// elements their array does not have.
struct BoundsCase {
    const char* name;
    int encoding;
    int type;
    int count;
    WeightBytes bytes;
    bool bias;
    const char* reason;
};

TEST(MemStoreBounds, ShortOrInconsistentRecordsAreRefused) {
    const BoundsCase cases[] = {
        {"raw", 0, 4, 3, WeightBytes().f32(1).f32(2).f32(3).cut(1), false, "needs 12 bytes, 11 left"},
        {"raw bias", 0, 4, 2, WeightBytes().f32(1).f32(2).cut(1), true, "needs 8 bytes, 7 left"},
        {"fixed point header", 1, 4, 1, WeightBytes().u8(1).u8(0).u8(0), false, "needs 4 bytes, 3 left"},
        {"fixed point values", 1, 4, 2, WeightBytes().u8(2).u8(0).u8(0).u8(0).i16(1).i16(2).cut(1), false,
         "needs 8 bytes, 7 left"},
        {"packed 12-bit", 2, 2, 2, WeightBytes().u8(0x7F).u8(0xF8).u8(0x01).cut(1), false, "needs 3 bytes, 2 left"},
        {"packed 12-bit odd run", 2, 2, 3, WeightBytes().u8(0).u8(0).u8(0).u8(0), false, "needs 5 bytes, 4 left"},
        {"halves", 5, 4, 2, WeightBytes().u16(1).u16(2).cut(1), false, "needs 4 bytes, 3 left"},
        {"sparse header", 6, 4, 4, WeightBytes().u8(3).i32(2).cut(1), false, "needs 5 bytes, 4 left"},
        {"empty buffer", 6, 4, 4, WeightBytes(), false, "needs 1 bytes, 0 left"},
        {"dense", 6, 4, 2, WeightBytes().u8(128).i32(0).f32(1).f32(2).cut(1), false, "needs 13 bytes, 12 left"},
        {"sparse steps", 6, 4, 5, WeightBytes().u8(3).i32(2).f32(1).f32(2).u32(0).cut(1), false,
         "needs 17 bytes, 16 left"},
        {"sparse halves", 8, 4, 5, WeightBytes().u8(3).i32(2).u16(1).u16(2).u32(0).cut(1), false,
         "needs 13 bytes, 12 left"},
        {"more values than elements", 6, 4, 1, WeightBytes().u8(1).i32(2).f32(1).f32(2).u32(0), false,
         "2 stored values for 1 elements"},
        {"negative stored count", 6, 4, 1, WeightBytes().u8(1).i32(-1).u32(0), false,
         "-1 stored values for 1 elements"},
        {"position past the array", 6, 4, 3, WeightBytes().u8(3).i32(2).f32(1).f32(2).u32(1u | (7u << 3)), false,
         "position 9 past 3 elements"},
        {"negative count", 0, 4, -1, WeightBytes().f32(1), false, "negative count -1"},
        // Half floats stand for float arrays only: the format's size for a
        // narrower array (count x type / 2) is not what is stored.
        {"halves of int16", 5, 2, 2, WeightBytes().u16(0x3C00).u16(0x3C00), false,
         "half-float encoding for 2-byte elements"},
        {"halves of int8", 7, 1, 4, WeightBytes().u16(0x3C00).u16(0x3C00), false,
         "half-float encoding for 1-byte elements"},
        {"halves of an int16 bias", 5, 2, 1, WeightBytes().u16(0x3C00), true,
         "half-float encoding for 2-byte elements"},
    };
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemStore store;
        store.weight_encoding_ = c.encoding;
        const auto w = c.bytes.exact();
        store.SetWeightBuffer(w.get(), static_cast<int64_t>(c.bytes.size()));
        store.SetReadingLayer("conv1");
        Blob blob;
        ::testing::internal::CaptureStdout();
        const void* got = c.bias ? store.getBias(blob, w.get(), c.count, c.type)
                                 : store.getWeight(blob, w.get(), c.count, c.type);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(got, nullptr);
        EXPECT_TRUE(store.WeightReadFailed());
        EXPECT_EQ(out, std::string("weight record of layer conv1 at offset 0 refused: ") + c.reason + "\n");

        // The offset functions refuse the same record (0 bytes) unless it is
        // only the decoded positions that are wrong.
        store.ClearWeightReadFailed();
        ::testing::internal::CaptureStdout();
        const int offset = c.bias ? store.getBiasOffset(w.get(), c.count, c.type)
                                  : store.getWeightOffset(w.get(), c.count, c.type);
        ::testing::internal::GetCapturedStdout();
        if (std::string(c.name) != "position past the array") {
            EXPECT_EQ(offset, 0);
            EXPECT_TRUE(store.WeightReadFailed());
        }
    }
}

TEST(MemStoreBounds, OffsetsNameThePositionInTheBuffer) {
    MemStore store;
    const auto w = WeightBytes().f32(1).f32(2).f32(3).exact();
    store.SetWeightBuffer(w.get(), 12);
    store.SetReadingLayer("fc");
    EXPECT_EQ(store.ReadRaw(w.get() + 4, 2, 4), w.get() + 4);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(store.ReadRaw(w.get() + 8, 2, 4), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "weight record of layer fc at offset 8 refused: needs 8 bytes, 4 left\n");
    EXPECT_TRUE(store.CheckWeightRead(w.get() + 12, 0));

    // Without a known length the reads are the caller's responsibility.
    MemStore unsized;
    EXPECT_EQ(unsized.ReadRaw(w.get(), 3, 4), w.get());
    EXPECT_FALSE(unsized.WeightReadFailed());
}

}  // namespace
}  // namespace brevalto
