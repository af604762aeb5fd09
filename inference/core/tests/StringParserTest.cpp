#include <gtest/gtest.h>

#include <string>

#include "inference/core/StringParser.h"

namespace brevalto {
namespace {

TEST(StringParser, TokensSplitAtSpacesLineEndsAndBackslashesButNotTabs) {
    StringParser p("  \\ abc\tdef x");
    EXPECT_EQ(p.NextString(), "abc\tdef");
    EXPECT_EQ(p.pos(), 11);  // the delimiter after the token is not consumed
    EXPECT_EQ(p.NextString(), "x");
    EXPECT_EQ(p.NextString(), "");
    EXPECT_EQ(p.pos(), 13);

    StringParser q("Relu\r\nname\\in out");
    EXPECT_EQ(q.NextString(), "Relu");
    EXPECT_EQ(q.NextString(), "name");
    EXPECT_EQ(q.NextString(), "in");
    EXPECT_EQ(q.NextString(), "out");
}

TEST(StringParser, LongTokensAreCutAt1023Characters) {
    const std::string text = std::string(1500, 'a') + " b";
    StringParser p(text);
    EXPECT_EQ(p.NextString(), std::string(1023, 'a'));
    EXPECT_EQ(p.NextString(), std::string(477, 'a'));
    EXPECT_EQ(p.NextString(), "b");
}

TEST(StringParser, LinesKeepTheirLineFeed) {
    StringParser p("a b\nc d\nlast");
    EXPECT_EQ(p.NextLine(), "a b\n");
    EXPECT_EQ(p.NextLine(), "c d\n");
    EXPECT_EQ(p.NextLine(), "last");
    EXPECT_EQ(p.NextLine(), "");
    EXPECT_EQ(p.pos(), 12);

    StringParser empty("\n\n");
    EXPECT_EQ(empty.NextLine(), "\n");
    EXPECT_EQ(empty.NextLine(), "\n");
    EXPECT_EQ(empty.NextLine(), "");
}

TEST(StringParser, LinesAreCutAfter1023Characters) {
    struct Case { size_t length; std::vector<std::string> pieces; };
    const std::string a1023(1023, 'a');
    const Case cases[] = {
        {1022, {std::string(1022, 'a') + "\n"}},
        {1023, {a1023 + "\n"}},                      // the LF as the 1024th character still comes along
        {1024, {a1023, "a\n"}},
        {2100, {a1023, a1023, std::string(54, 'a') + "\n"}},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(c.length, 'a') + "\nnext\n";
        StringParser p(text);
        for (const std::string& piece : c.pieces) EXPECT_EQ(p.NextLine(), piece) << c.length;
        EXPECT_EQ(p.NextLine(), "next\n") << c.length;
    }
}

TEST(StringParser, IntegersSkipToDigitsAndSaturate) {
    struct Case { const char* text; std::vector<int32_t> want; };
    const Case cases[] = {
        {"1 2 3", {1, 2, 3, 0}},
        {"  12 -7 x", {12, -7, 0}},
        {"abc", {0}},
        {"-x5", {0, 5}},  // the digits start right after the '-'
        {"a-3b4", {-3, 4}},
        {"2147483647 2147483648 99999999999999999999", {INT32_MAX, INT32_MAX, INT32_MAX}},
        {"-2147483648 -2147483649", {INT32_MIN, INT32_MIN}},
        {"7\n8", {7, 0, 0}},  // the number scan stops at the end of the line
    };
    for (const Case& c : cases) {
        StringParser p(c.text);
        for (int32_t want : c.want) EXPECT_EQ(p.NextInt(), want) << c.text;
    }
}

}  // namespace
}  // namespace brevalto
