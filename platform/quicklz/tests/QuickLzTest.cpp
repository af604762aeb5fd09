#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/quicklz/QuickLz.h"

namespace platform::quicklz {
namespace {

std::vector<uint8_t> Compress(const std::vector<uint8_t>& input) {
    std::vector<uint8_t> block(input.size() + kCompressOverhead + kLargeHeader);
    const size_t n = compress(input.data(), input.size(), block.data(), block.size());
    EXPECT_GT(n, 0u);
    block.resize(n);
    return block;
}

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

std::vector<uint8_t> Repetitive(size_t n) {
    std::vector<uint8_t> v(n);
    const char* text = "calvorine vocabulary node ";
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(text[i % 26]);
    return v;
}

struct RoundTripCase {
    const char* name;
    std::vector<uint8_t> input;
    size_t header;
    bool compressed;
};

TEST(QuickLzBlock, RoundTripsWithTheHeaderAndFlagOfItsInput) {
    const std::vector<RoundTripCase> cases = {
        {"empty", {}, 3, false},
        {"one byte", {0x5A}, 3, false},
        {"215 random", RandomBytes(215, 1), 3, false},
        {"215 repetitive", Repetitive(215), 3, true},
        {"216 random", RandomBytes(216, 2), 9, false},
        {"216 repetitive", Repetitive(216), 9, true},
        {"10000 random", RandomBytes(10000, 3), 9, false},
        {"10000 repetitive", Repetitive(10000), 9, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto block = Compress(c.input);
        ASSERT_GE(block.size(), c.header);
        const uint8_t flag = block[0];
        EXPECT_EQ(headerSize(flag), c.header);
        EXPECT_EQ(bool(flag & kFlagCompressed), c.compressed);
        EXPECT_EQ(bool(flag & kFlagLargeHeader), c.header == 9);
        EXPECT_EQ((flag >> 2) & 3, 1);
        EXPECT_TRUE(flag & 0x40);
        size_t total = 0, decompressed = 0;
        ASSERT_TRUE(readHeader(block.data(), block.size(), &total, &decompressed));
        EXPECT_EQ(total, block.size());
        EXPECT_EQ(decompressed, c.input.size());
        if (!c.compressed) {
            EXPECT_TRUE(std::equal(c.input.begin(), c.input.end(), block.begin() + c.header));
        } else {
            EXPECT_LT(block.size(), c.input.size());
        }
        EXPECT_LE(block.size(), c.input.size() + kCompressOverhead);
        std::vector<uint8_t> out(10000);
        std::string error;
        const long n = decompress(block.data(), block.size(), out.data(), out.size(), &error);
        ASSERT_EQ(n, long(c.input.size())) << error;
        out.resize(size_t(n));
        EXPECT_EQ(out, c.input);
    }
}

TEST(QuickLzBlock, TooSmallRoomForTheBlockGivesNoBlock) {
    const auto input = RandomBytes(500, 4);
    std::vector<uint8_t> block(100);
    EXPECT_EQ(compress(input.data(), input.size(), block.data(), block.size()), 0u);
}

std::vector<uint8_t> LargeHeader(uint8_t flag, uint32_t total, uint32_t decompressed) {
    std::vector<uint8_t> h = {flag};
    for (uint32_t v : {total, decompressed})
        for (int i = 0; i < 4; ++i) h.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return h;
}

TEST(QuickLzBlock, LengthsBeyondTheBuffersAreRefused) {
    // A block claiming more than the 10400 bytes it came in, and one whose
    // decompressed length passes the 10000-byte buffer.
    auto claimsMore = LargeHeader(0x47, 10401, 10000);
    claimsMore.resize(10400, 0);
    auto growsPast = LargeHeader(0x46, 9 + 10001, 10001);
    growsPast.resize(9 + 10001, 7);
    std::vector<uint8_t> out(10000);
    std::string error;
    EXPECT_EQ(decompress(claimsMore.data(), claimsMore.size(), out.data(), out.size(), &error), -1);
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_EQ(decompress(growsPast.data(), growsPast.size(), out.data(), out.size(), &error), -1);
    EXPECT_FALSE(error.empty());
}

TEST(QuickLzBlock, ForeignCodedBlockIsRefusedWithItsMessage) {
    // Valid framing, bytes another encoder could have written.
    auto foreign = LargeHeader(0x47, 9 + 40, 120);
    for (int i = 0; i < 40; ++i) foreign.push_back(static_cast<uint8_t>(i * 37 + 11));
    std::vector<uint8_t> out(10000, 0xEE);
    std::string error;
    EXPECT_EQ(decompress(foreign.data(), foreign.size(), out.data(), out.size(), &error), -1);
    EXPECT_EQ(error, kForeignBlockMessage);
}

TEST(QuickLzBlock, EveryFlippedBitOfTheCodedDataIsRefused) {
    const auto input = Repetitive(3000);
    const auto block = Compress(input);
    ASSERT_TRUE(block[0] & kFlagCompressed);
    std::vector<uint8_t> out(10000);
    size_t refused = 0, checked = 0;
    for (size_t byte = kLargeHeader; byte < block.size(); ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            auto damaged = block;
            damaged[byte] ^= uint8_t(1u << bit);
            std::string error;
            ++checked;
            if (decompress(damaged.data(), damaged.size(), out.data(), out.size(), &error) == -1) {
                EXPECT_EQ(error, kForeignBlockMessage);
                ++refused;
            }
        }
    }
    EXPECT_EQ(refused, checked);
}

TEST(QuickLzBlock, TruncatedAndDamagedHeadersAreRefused) {
    const auto block = Compress(Repetitive(1000));
    std::vector<uint8_t> out(10000);
    for (size_t cut : {size_t(0), size_t(1), size_t(5), size_t(8), block.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(decompress(block.data(), cut, out.data(), out.size(), nullptr), -1);
    }
    auto noBit6 = block;
    noBit6[0] &= uint8_t(~kFlagAlwaysSet);
    EXPECT_EQ(decompress(noBit6.data(), noBit6.size(), out.data(), out.size(), nullptr), -1);
    // A stored block whose lengths disagree.
    std::vector<uint8_t> stored = {0x44, 10, 9, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(decompress(stored.data(), stored.size(), out.data(), out.size(), nullptr), -1);
}

}  // namespace
}  // namespace platform::quicklz
