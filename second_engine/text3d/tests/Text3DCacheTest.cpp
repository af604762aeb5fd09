// Decoding text into code points, glyph cache keys and the byte-bounded
// glyph cache with its eviction of the least recently looked-up keys.
#include <gtest/gtest.h>

#include "second_engine/text3d/CharacterDecoder.h"
#include "second_engine/text3d/Text3DComponents.h"
#include "second_engine/text3d/Text3DMeshCache.h"

using namespace QuorEngine;

namespace {

TEST(CharacterDecoder, DecodesUtf8AndKeepsStrayBytesSignExtended) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<uint32_t> codes;
    };
    const Case cases[] = {
        {"ascii", "AB", {65, 66}},
        {"two bytes", "\xC3\xA9", {233}},
        {"three bytes", "\xE2\x82\xAC", {0x20AC}},
        {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
        {"lone continuation", "\xA9", {0xFFFFFFA9u}},
        {"0xFF", "\xFF", {4294967295u}},
        {"0x80", "\x80", {4294967168u}},
        {"unfinished, then ascii", "\xE2\x82" "A", {65}},
        {"unfinished at the end", "A\xE2\x82", {65}},
        {"a new lead drops the unfinished one", "\xE2\xC3\xA9", {233}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> codes;
        CharacterDecoder::decode(c.text, codes);
        EXPECT_EQ(codes, c.codes);
    }
    std::vector<uint32_t> none;
    CharacterDecoder::decode(nullptr, none);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(CharacterDecoder::encode(65), "65");
    EXPECT_EQ(CharacterDecoder::encode(4294967295u), "4294967295");
}

TEST(Text3DMeshCache, KeysUseDefaultStreamFormatting) {
    EXPECT_EQ(Text3DMeshCache::getCacheKey(65, Text3DDescriptor()), "65_18_2_0");
    EXPECT_EQ(Text3DMeshCache::getCacheKey(233, 2.5f, 0.125f, 1), "233_2.5_0.125_1");
}

// A blank glyph is charged 24 bytes: a capacity of 24 * n holds n of them.
Text3DGeometry* blank() { return new Text3DGeometry(); }

TEST(Text3DMeshCache, SectionsKeepTheSameKeyApart) {
    Text3DMeshCache cache;
    Text3DGeometry* a = blank();
    Text3DGeometry* b = blank();
    ASSERT_TRUE(cache.cacheText3DMesh("fontA", "65_18_2_0", a));
    ASSERT_TRUE(cache.cacheText3DMesh("fontB", "65_18_2_0", b));
    EXPECT_EQ(cache.getText3DMesh("fontA", "65_18_2_0"), a);
    EXPECT_EQ(cache.getText3DMesh("fontB", "65_18_2_0"), b);
    Text3DGeometry* again = blank();
    EXPECT_FALSE(cache.cacheText3DMesh("fontA", "65_18_2_0", again)) << "already cached";
    delete again;
    EXPECT_FALSE(cache.cacheText3DMesh("fontA", "66_18_2_0", nullptr));
    EXPECT_EQ(cache.getTotalSize(), 48);
}

TEST(Text3DMeshCache, AnInsertionOverCapacityEvictsTheFiveLeastRecentlyLookedUp) {
    Text3DMeshCache cache(24 * 8);
    for (int i = 0; i < 8; ++i) {
        const std::string key = std::to_string(i);
        EXPECT_EQ(cache.getText3DMesh("f", key), nullptr);
        ASSERT_TRUE(cache.cacheText3DMesh("f", key, blank()));
    }
    // Look up 0..2 again: 3..7 are now the least recently used.
    for (int i = 0; i < 3; ++i) ASSERT_NE(cache.getText3DMesh("f", std::to_string(i)), nullptr);
    cache.getText3DMesh("f", "8");
    ASSERT_TRUE(cache.cacheText3DMesh("f", "8", blank()));
    EXPECT_EQ(cache.size(), 4u);
    EXPECT_EQ(cache.getTotalSize(), 24 * 4);
    for (int i = 3; i < 8; ++i) EXPECT_EQ(cache.getText3DMesh("f", std::to_string(i)), nullptr) << i;
    for (int i : {0, 1, 2, 8}) EXPECT_NE(cache.getText3DMesh("f", std::to_string(i)), nullptr) << i;
    EXPECT_LT(cache.getAccessCounter(), 20) << "ticks are rebased after a pass";
}

TEST(Text3DMeshCache, FewerThanFiveLookedUpKeysClearTheCache) {
    Text3DMeshCache cache(24 * 2);
    ASSERT_TRUE(cache.cacheText3DMesh("f", "a", blank()));
    ASSERT_TRUE(cache.cacheText3DMesh("f", "b", blank()));
    cache.getText3DMesh("f", "a");
    ASSERT_TRUE(cache.cacheText3DMesh("f", "c", blank()));
    EXPECT_EQ(cache.size(), 1u) << "only the new entry";
    EXPECT_EQ(cache.getTotalSize(), 24) << "and it stays charged";
    EXPECT_EQ(cache.getText3DMesh("f", "a"), nullptr);
    EXPECT_NE(cache.getText3DMesh("f", "c"), nullptr);
}

}  // namespace
