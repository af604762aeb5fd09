// Text helpers of the y-flip patchers, on the shapes GLSL sources take.
#include <gtest/gtest.h>

#include "graphics_device/RenderLib/GLES2/PatcherUtils.h"

using namespace LustrinEngine::PatcherUtils;

namespace {

// Position of the n-th (0-based) occurrence of what in text.
size_t at(const std::string& text, const std::string& what, int n = 0) {
    size_t p = text.find(what);
    while (n-- > 0 && p != npos) p = text.find(what, p + 1);
    return p;
}

TEST(PatcherUtilsTest, FindTokenMatchesWholeWordsOnly) {
    struct Case {
        std::string text;
        size_t start;
        size_t expected;
    } cases[] = {
        {"domain main2 main(", 0, 13},
        {"domain main2 main (", 0, 13},
        {"domain main2", 0, npos},
        {"main", 0, 0},
        {"main", 4, npos},
        {"x main", 99, npos},
        {"#define A #define", 1, 10},
    };
    for (const Case& c : cases) {
        const std::string token = c.text.find('#') != npos ? "#define" : "main";
        EXPECT_EQ(findToken(token, c.text, c.start), c.expected) << c.text;
    }
}

TEST(PatcherUtilsTest, RemoveCommentHandlesBothKindsAndUnterminatedBlocks) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a/* x */b// y\nc", "ab\nc"},
        {"a /* never closed\nb", "a "},
        {"a // to the end", "a "},
        {"a//x/*y\nb*/c", "a\nb*/c"},
        {"a/*//*/b", "ab"},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        std::string text = c.in;
        removeComment(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

TEST(PatcherUtilsTest, DefinitionCallAndControlParentheses) {
    const std::string def = "vec4 f(sampler2D s, vec2 uv) {";
    EXPECT_TRUE(isFunctionDef(def, at(def, "sampler2D")));
    EXPECT_FALSE(isFunctionCall(def, at(def, "sampler2D")));
    const std::string call = "f(s, uv);";
    EXPECT_TRUE(isFunctionCall(call, at(call, "s")));
    EXPECT_FALSE(isFunctionDef(call, at(call, "s")));
    const std::string control = "if (x) {";
    EXPECT_FALSE(isFunctionCall(control, at(control, "x")));
    EXPECT_FALSE(isFunctionDef(control, at(control, "x")));
    const std::string nested = "f(vec2(0.0), s)";
    EXPECT_EQ(getTokenBeforeParam(nested, at(nested, "s)")), "");
    EXPECT_EQ(getTokenBeforeParam("texture2D(u_tex, uv)", 10), "texture2D");
    std::string name;
    EXPECT_EQ(getTokenBeforeParam("x = texture2D (u_tex, uv)", 16, name), 4u);
    EXPECT_EQ(name, "texture2D");
    EXPECT_EQ(getTokenBeforeParam("no parens", 3, name), npos);
}

TEST(PatcherUtilsTest, FunctionBeginFindsTheHeadIncludingQualifier) {
    const std::string text = "uniform float k;\nhighp vec4 f(vec2 a) { if (a.x > 0.0) { return vec4(k); } return vec4(0.0); }";
    EXPECT_EQ(functionBegin(text, at(text, "return", 0)), at(text, "highp"));
    EXPECT_EQ(functionBegin(text, at(text, "return", 1)), at(text, "highp"));
    const std::string plain = "void main() { x = 1; }";
    EXPECT_EQ(functionBegin(plain, at(plain, "x")), 0u);
    EXPECT_EQ(functionBegin("no braces here", 5), npos);
}

TEST(PatcherUtilsTest, BracketMatching) {
    const std::string braces = "{ { } }";
    EXPECT_EQ(findClosingBrace(braces, 0), 6u);
    EXPECT_EQ(findClosingBrace("{ {", 0), 3u);
    EXPECT_EQ(findClosingBracket("a[b[1]]", 1), 6u);
    EXPECT_EQ(findClosingBracket("f(g(x), y)", 1), 9u);
    EXPECT_EQ(findClosingBracket("(never", 0), npos);
    EXPECT_EQ(findClosingBracket("x", 0), npos);
}

TEST(PatcherUtilsTest, GetArgumentFindsTheEndOfOneArgument) {
    struct Case {
        std::string text;
        size_t expected;
    } cases[] = {
        {"uv, 1.0)", 2},
        {"vec2(a, b))", 10},
        {"vec2(a, b) * t(w))", 16},
        {"vec2(a, b", npos},   // a call that is never closed
        {"uv", npos},
    };
    for (const Case& c : cases) EXPECT_EQ(getArgument(c.text, 0), c.expected) << c.text;
}

TEST(PatcherUtilsTest, TokenWalkCountsCallsAndFollowsLengthChanges) {
    std::string text = "{ a a } a";
    const int calls = find_token_and_process(
        text, "a",
        [](std::string& t, size_t& c) -> long {
            t.replace(c, 1, "bb");
            c += 2;
            return 1;
        },
        0, 6);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(text, "{ bb bb } a");
}

TEST(PatcherUtilsTest, WordWalks) {
    std::string word;
    EXPECT_EQ(nextToken("abc_1+x", 0, word), 5u);
    EXPECT_EQ(word, "abc_1");
    EXPECT_EQ(prevToken("x+abc", 5, word), 2u);
    EXPECT_EQ(word, "abc");
    EXPECT_EQ(forward_if("   x", 0, isWhitespace), 3u);
    EXPECT_EQ(forward_if("   ", 0, isWhitespace), 3u);
    EXPECT_EQ(backward_if("x   ", 4, isWhitespace), 1u);
    EXPECT_FALSE(isWordChar(static_cast<char>(0xC3)));
}

}  // namespace
