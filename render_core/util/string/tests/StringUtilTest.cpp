#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>

#include "render_core/testing/LogCapture.h"
#include "render_core/util/string/StringUtil.h"

using VRC::StringUtil;

TEST(StringUtil, ToStringIsPlainDecimal) {
    EXPECT_EQ(StringUtil::toString(0), "0");
    EXPECT_EQ(StringUtil::toString(-1234567), "-1234567");
    EXPECT_EQ(StringUtil::toString(INT_MIN), "-2147483648");
    EXPECT_EQ(StringUtil::toString(LLONG_MIN), "-9223372036854775808");
    EXPECT_EQ(StringUtil::toString(ULLONG_MAX), "18446744073709551615");
}

TEST(StringUtil, FormatCutsLongOutput) {
    EXPECT_EQ(StringUtil::format("%d-%s", 7, "x"), "7-x");
    const std::string big(300000, 'q');
    const std::string out = StringUtil::format("<%s>", big.c_str());
    ASSERT_EQ(out.size(), StringUtil::kFormatMaxChars);
    EXPECT_EQ(out, ("<" + big).substr(0, StringUtil::kFormatMaxChars));
}

TEST(StringUtil, RoughCompareIgnoresOneTrailingSlash) {
    struct Case { const char* a; const char* b; bool equal; };
    const Case cases[] = {
        {"/res/dir/", "/res/dir", true}, {"/res/dir", "/res/dir", true}, {"", "", true},
        {"/res/dir//", "/res/dir", false}, {"/res/dir//", "/res/dir/", false}, {"/res/dir//", "/res/dir//", true}, {"/", "", true},
        {"/res/di", "/res/dir", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringUtil::RoughCompare(c.a, c.b), c.equal) << c.a << " vs " << c.b;
        EXPECT_EQ(StringUtil::RoughCompare(c.b, c.a), c.equal) << c.b << " vs " << c.a;
    }
}

TEST(StringUtil, IsNumber) {
    struct Case { std::string text; bool number; };
    const Case cases[] = {
        {"-12", true}, {"007", true}, {"0", true}, {"", false}, {"-", false}, {"+1", false},
        {"1.5", false}, {" 1", false}, {"1 ", false}, {"--1", false}, {"1-", false},
        {std::string("1\xC2\xB2"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(StringUtil::isNumber(c.text), c.number) << c.text;
}

TEST(StringUtil, SplitKeepsInnerEmptyPiecesOnly) {
    using V = std::vector<std::string>;
    EXPECT_EQ(StringUtil::split("a,,b,", ','), (V{"a", "", "b"}));
    EXPECT_EQ(StringUtil::split("", ','), V{});
    EXPECT_EQ(StringUtil::split(",x", ','), (V{"", "x"}));
    EXPECT_EQ(StringUtil::split("abc", ','), V{"abc"});
}

TEST(StringUtil, StringSplitFamily) {
    std::tuple<int, std::string> is{99, "keep"};
    EXPECT_TRUE(StringUtil::string_split<int>("12:abc", ':', is));
    EXPECT_EQ(is, std::make_tuple(12, std::string("abc")));

    std::tuple<int, std::string> untouched{99, "keep"};
    EXPECT_FALSE(StringUtil::string_split<int>("12abc", ':', untouched));
    EXPECT_EQ(untouched, std::make_tuple(99, std::string("keep")));

    std::tuple<std::string, std::string> ss;
    EXPECT_TRUE(StringUtil::string_split("key=va=lue\nrest", '=', ss));
    EXPECT_EQ(ss, std::make_tuple(std::string("key"), std::string("va=lue")));

    std::tuple<int, int> ii{5, 5};
    EXPECT_TRUE((StringUtil::string_split<int, int>(" 3x: -4", ':', ii)));
    EXPECT_EQ(ii, std::make_tuple(3, -4));
    EXPECT_TRUE((StringUtil::string_split<int, int>("a:", ':', ii)));
    EXPECT_EQ(ii, std::make_tuple(0, 0));
}

TEST(StringUtil, Str2Num) {
    EXPECT_EQ(StringUtil::str2num<int>("42abc"), 42);
    EXPECT_EQ(StringUtil::str2num<int>("abc42"), 0);
    EXPECT_EQ(StringUtil::str2num<int>("  -17 "), -17);
    EXPECT_EQ(StringUtil::str2num<int>("99999999999"), INT_MAX);
    EXPECT_EQ(StringUtil::str2num<int>("-99999999999"), INT_MIN);
    EXPECT_FLOAT_EQ(StringUtil::str2num<float>("2.5e1x"), 25.0f);
    EXPECT_FLOAT_EQ(StringUtil::str2num<float>(""), 0.0f);
}

TEST(StringUtil, Utf8ToUtf32) {
    struct Case { std::string in; std::u32string out; };
    const Case cases[] = {
        {"A", U"A"},
        {"\xC3\xA9", U"\u00E9"},
        {"\xE4\xB8\xAD", U"\u4E2D"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\xF8\x88\x80\x80\x80", std::u32string(1, char32_t(0x200000))},
        {"\xFC\x84\x80\x80\x80\x80", std::u32string(1, char32_t(0x4000000))},
        {"\xC3\x29", U"\u00E9"},  // only the low six bits of a continuation byte count
        {"\xE4\xB8", std::u32string(1, char32_t(0x4E00))},  // missing bytes are zero bits
    };
    for (const auto& c : cases) EXPECT_EQ(StringUtil::string2u32string(c.in), c.out);
}

TEST(StringUtil, Utf8ToUtf32StopsAtStrayContinuationByte) {
    for (const std::string bad : {"ab\x80" "cd", "ab\xFE" "cd", "ab\xFF"}) {
        calv_test::LogCapture log;
        EXPECT_EQ(StringUtil::string2u32string(bad), U"ab");
        EXPECT_TRUE(log.contains("StringUtil::string2u32string error."));
    }
}

TEST(StringUtil, Utf32ToUtf8ShortestForm) {
    struct Case { char32_t cp; std::string bytes; };
    const Case cases[] = {
        {0x41, "A"}, {0x7FF, "\xDF\xBF"}, {0xFFFF, "\xEF\xBF\xBF"},
        {0x1F600, "\xF0\x9F\x98\x80"}, {0xD800, "\xED\xA0\x80"},
        {0x3FFFFFF, "\xFB\xBF\xBF\xBF\xBF"}, {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
        {0x80000000u, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringUtil::u32string2string(std::u32string(1, c.cp)), c.bytes) << std::hex << c.cp;
        if (!c.bytes.empty() && c.cp < 0x80000000u) {
            EXPECT_EQ(StringUtil::string2u32string(c.bytes), std::u32string(1, c.cp));
        }
    }
}

namespace {
// A big-endian unit as it sits in memory on this (little-endian) machine.
char16_t be(uint16_t v) { return static_cast<char16_t>((v >> 8) | (v << 8)); }
}  // namespace

TEST(StringUtil, Utf16BigEndianToUtf8) {
    EXPECT_EQ(StringUtil::utf16be_to_utf8(u""), "");
    EXPECT_EQ(StringUtil::utf16be_to_utf8({be(0xD83D), be(0xDE00)}), "\xF0\x9F\x98\x80");
    EXPECT_EQ(StringUtil::utf16be_to_utf8({be('h'), be(0x00E9), be(0x4E2D)}), "h\xC3\xA9\xE4\xB8\xAD");
    EXPECT_EQ(StringUtil::utf16be_to_utf8({be(0xDC00)}), "\xED\xB0\x80");  // lone trail surrogate
    // A lead surrogate in the last unit is written alone, never paired with
    // memory past the end.
    EXPECT_EQ(StringUtil::utf16be_to_utf8({be('a'), be(0xD83D)}), "a\xED\xA0\xBD");
}

TEST(StringUtil, WideStringsRoundTrip) {
    const std::wstring wide = L"plain ascii 123";
    EXPECT_EQ(StringUtil::wstring2string(wide), "plain ascii 123");
    EXPECT_EQ(StringUtil::string2wstring("plain ascii 123"), wide);
    EXPECT_EQ(StringUtil::wstring2string(L""), "");
    EXPECT_EQ(StringUtil::string2wstring(""), L"");
}
