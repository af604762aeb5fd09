// Text bitmaps end to end with the DejaVu fonts: the whole text (alpha and
// premultiplied RGBA, compared with golden images within 2 levels), the glyph
// atlas, the neon and shake layouts, and the refusals.

#include <gtest/gtest.h>

#include <stb_image.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gl/testing/ImageCompare.h"
#include "platform/text/FontLookup.h"
#include "render_core/framework/text/Text2DLayoutEngine.h"
#include "render_core/framework/text/TextCreator.h"
#include "render_core/framework/text/TextLayout.h"

using namespace VQE;

namespace {

// Owns what the creator hands over, released the way callers release it.
struct Result : VQETextBitmapResult {
    Result() { bitmapType = -1; }
    ~Result() {
        std::free(bitmap);
        delete[] charLayouts;
    }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    uint8_t at(int x, int y, int c = 0) const { return bitmap[(static_cast<size_t>(y) * width + x) * channels + c]; }
    std::vector<VQECharLayoutInfo> records() const {
        return std::vector<VQECharLayoutInfo>(charLayouts, charLayouts + charLayoutCount);
    }
};

VQETextLayoutParam style(float size = 32.0f) {
    VQETextLayoutParam p;
    p.fontSize = size;
    p.textColor = 0xFFFFFFFF;
    p.lineSpacingMult = 1.0f;
    return p;
}

int render(const std::string& text, const VQETextLayoutParam& p, Result& r, int type) {
    return TextCreator::generateBitmapUTF8(text.data(), static_cast<int>(text.size()), &p, &r,
                                           static_cast<VQETextBitmapType>(type));
}

// Columns of the bitmap row that hold ink, as [begin, end) bands.
std::vector<std::pair<int, int>> bands(const Result& r, int y, int channel, int threshold = 128) {
    std::vector<std::pair<int, int>> out;
    for (int x = 0; x < r.width; ++x) {
        const bool ink = r.at(x, y, channel) >= threshold;
        if (ink && (out.empty() || out.back().second != x)) out.emplace_back(x, x + 1);
        else if (ink) out.back().second = x + 1;
    }
    return out;
}

// Mean row of a channel's mass.
double centroidY(const Result& r, int channel) {
    double sum = 0, weighted = 0;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            sum += r.at(x, y, channel);
            weighted += static_cast<double>(r.at(x, y, channel)) * y;
        }
    return sum > 0 ? weighted / sum : -1;
}

// Compares with tests/data/<name>.png within 2 levels; CALV_UPDATE_GOLDEN=1 rewrites it.
void expectGolden(const Result& r, const std::string& name) {
    std::vector<unsigned char> rgba(static_cast<size_t>(r.width) * r.height * 4);
    for (size_t i = 0; i < static_cast<size_t>(r.width) * r.height; ++i)
        for (int c = 0; c < 4; ++c)
            rgba[i * 4 + c] = r.channels == 4 ? r.bitmap[i * 4 + c] : (c == 3 ? 255 : r.bitmap[i]);
    const std::string path = std::string(CALV_SOURCE_DIR) + "/render_core/framework/text/tests/data/" + name + ".png";
    if (std::getenv("CALV_UPDATE_GOLDEN")) {
        ASSERT_TRUE(platform::testing::writePng(path, rgba.data(), r.width, r.height));
        return;
    }
    int w = 0, h = 0, n = 0;
    unsigned char* golden = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(golden, nullptr) << path;
    std::vector<unsigned char> expected(golden, golden + static_cast<size_t>(w) * h * 4);
    stbi_image_free(golden);
    ASSERT_EQ(w, r.width);
    ASSERT_EQ(h, r.height);
    const platform::testing::CompareResult cmp = platform::testing::compareRgba(rgba, expected, w, h, 2, name);
    EXPECT_TRUE(cmp.match) << name << ": max difference " << cmp.maxDiff << ", see " << cmp.actualPath;
}

// ------------------------------------------------------------------ atlas

TEST(TextAtlasTest, RepeatedCharactersShareTheFirstCell) {
    Result r;
    VQETextLayoutParam p = style();
    ASSERT_EQ(render("ABA", p, r, VQETextBitmapAtlasAlpha), 0);
    EXPECT_EQ(r.channels, 1);
    EXPECT_EQ(r.lineCount, 1);
    ASSERT_EQ(r.charLayoutCount, 3);
    const auto rec = r.records();
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(rec[i].charId, i);
    EXPECT_EQ(rec[0].charCode, 0x41u);
    EXPECT_EQ(rec[1].charCode, 0x42u);
    EXPECT_EQ(rec[2].charCode, 0x41u);
    EXPECT_FLOAT_EQ(rec[2].texture_left, rec[0].texture_left);
    EXPECT_FLOAT_EQ(rec[2].texture_top, rec[0].texture_top);
    EXPECT_FLOAT_EQ(rec[2].texture_right, rec[0].texture_right);
    EXPECT_FLOAT_EQ(rec[2].texture_bottom, rec[0].texture_bottom);
    EXPECT_FLOAT_EQ(rec[2].position_left, rec[0].position_left);
    EXPECT_FLOAT_EQ(rec[2].origin, rec[0].origin);
    // Two cells side by side: B starts after A's advance and the gap.
    EXPECT_GT(rec[1].origin, rec[0].origin + rec[0].advance);
    EXPECT_GE(rec[1].texture_left, rec[0].texture_right);
    // Two glyphs drawn, each inside its cell (the slanted A may reach a pixel
    // or two left of its pen).
    long inside = 0, total = 0;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const int v = r.at(x, y);
            total += v;
            for (int c = 0; c < 2; ++c)
                if (x >= rec[c].texture_left * r.width - 1 && x < rec[c].texture_right * r.width + 1 &&
                    y >= rec[c].texture_top * r.height - 1 && y < rec[c].texture_bottom * r.height + 1) {
                    inside += v;
                    break;
                }
        }
    EXPECT_GT(total, 0);
    EXPECT_EQ(inside, total);
    for (const auto& c : rec) {
        EXPECT_GE(c.texture_left * r.width, -3.0f);
        EXPECT_LE(c.texture_right, 1.0f);
        EXPECT_GE(c.texture_top, 0.0f);
        EXPECT_LE(c.texture_bottom, 1.0f);
    }
}

TEST(TextAtlasTest, CodesAreUtf8BytesAndEmojiAreMarkedAndNeverShared) {
    Result r;
    VQETextLayoutParam p = style();
    ASSERT_EQ(render("\xC3\xA9\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xC3\xA9", p, r, VQETextBitmapAtlasRGBA), 0);
    EXPECT_EQ(r.channels, 4);
    ASSERT_EQ(r.charLayoutCount, 4);
    const auto rec = r.records();
    EXPECT_EQ(rec[0].charCode, 0xC3A9u);
    EXPECT_FALSE(rec[0].isEmoji);
    EXPECT_TRUE(rec[1].isEmoji);
    EXPECT_TRUE(rec[2].isEmoji);
    EXPECT_NE(rec[1].texture_left, rec[2].texture_left);  // own cells
    EXPECT_FLOAT_EQ(rec[3].texture_left, rec[0].texture_left);
}

TEST(TextAtlasTest, RowsWrapAtTheWidthAndShadowWidensTheCells) {
    Result plain, shadowed;
    VQETextLayoutParam p = style(40.0f);
    p.lineWidth = 120;
    ASSERT_EQ(render("ABCDEFGH", p, plain, VQETextBitmapAtlasAlpha), 0);
    const auto rec = plain.records();
    ASSERT_EQ(rec.size(), 8u);
    EXPECT_GT(rec.back().baseline, rec.front().baseline);  // a later row
    for (const auto& c : rec) EXPECT_LE(c.texture_right * plain.width, plain.width + 0.5f);
    p.shadowRadius = 8.0f;
    p.shadowDx = 3.0f;
    ASSERT_EQ(render("ABCDEFGH", p, shadowed, VQETextBitmapAtlasAlpha), 0);
    const auto srec = shadowed.records();
    EXPECT_FLOAT_EQ(srec[0].position_right - srec[0].position_left,
                    rec[0].position_right - rec[0].position_left + 3.0f + 4.0f);
}

TEST(TextAtlasTest, AFullAtlasDropsTheRestAndStaysBounded) {
    Result r;
    VQETextLayoutParam p = style(200.0f);
    p.lineWidth = 2047;
    std::string text;
    for (int i = 0; i < 400; ++i) text += static_cast<char>('A' + i % 26) + std::string(i % 26 == 25 ? "x" : "");
    for (int i = 0; i < 20; ++i) text += "\xE4\xB8" + std::string(1, static_cast<char>(0x80 + i));  // CJK, no glyphs
    ASSERT_EQ(render(text, p, r, VQETextBitmapAtlasAlpha), 0);
    EXPECT_LE(static_cast<long>(r.width) * r.height, 4194304L);
    EXPECT_GT(r.charLayoutCount, 0);
    EXPECT_LT(r.charLayoutCount, 420);
}

// ------------------------------------------------------------------ whole text

TEST(TextBitmapTest, UnconstrainedWidthGivesOneLineAndWideWidthsLayOutIn2048) {
    Result r;
    VQETextLayoutParam p = style();
    ASSERT_EQ(render("first line\nsecond line", p, r, VQETextBitmapAlpha), 0);
    EXPECT_EQ(r.width, 2048);
    EXPECT_EQ(r.lineCount, 1);
    EXPECT_EQ(r.charLayoutCount, 1);
    EXPECT_EQ(r.bitmapType, 0);
    EXPECT_LE(r.charLayouts[0].texture_right * r.width, 2047.0f);
    Result wide;
    p.lineWidth = 3000;
    ASSERT_EQ(render("first line\nsecond line", p, wide, VQETextBitmapAlpha), 0);
    EXPECT_EQ(wide.width, 2048);
    EXPECT_EQ(wide.lineCount, 2);
}

TEST(TextBitmapTest, GoldenAlphaAndAlignedRgba) {
    Result alpha;
    VQETextLayoutParam p = style(28.0f);
    p.lineWidth = 220;
    ASSERT_EQ(render("Hello, world! Ça va? Привет", p, alpha, VQETextBitmapAlpha), 0);
    EXPECT_EQ(alpha.lineCount, 2);
    expectGolden(alpha, "text_alpha_wrapped");

    Result rgba;
    p.textAlign = 2;
    p.textColor = 0x2060E0FF;
    p.backColor = 0xFFFFFF40;
    p.letterSpacing = 2.0f;
    ASSERT_EQ(render("Centred\nαβγ 123", p, rgba, VQETextBitmapRGBA), 0);
    EXPECT_EQ(rgba.channels, 4);
    expectGolden(rgba, "text_rgba_centred");
    // Centred lines: equal room on both sides.
    const auto& line = rgba.charLayouts[0];
    EXPECT_NEAR(line.texture_left * 220.0f, 220.0f - line.texture_right * 220.0f, 2.0f);
}

TEST(TextBitmapTest, TailTruncationWithOneLineWordWrapWithTwo) {
    VQETextLayoutParam p = style(24.0f);
    p.lineWidth = 200;
    p.lineBreakMode = 4;
    p.maxLine = 1;
    const std::string text = "The quick brown fox jumps over the lazy dog";
    Result one;
    ASSERT_EQ(render(text, p, one, VQETextBitmapAlpha), 0);
    EXPECT_EQ(one.lineCount, 1);
    expectGolden(one, "text_truncated_tail");

    // The line itself: the kept head, then the ellipsis.
    std::unique_ptr<VRC::TextFont> font = VRC::TextFont::open(platform::text::systemFontPath(false));
    ASSERT_TRUE(font && font->setSize(24.0f));
    const std::vector<uint32_t> cps(text.begin(), text.end());
    struct Case {
        VRC::BreakMode mode;
        bool headKept, tailKept;
    } cases[] = {{VRC::BreakMode::TruncateTail, true, false},
                 {VRC::BreakMode::TruncateHead, false, true},
                 {VRC::BreakMode::TruncateMiddle, true, true}};
    for (const Case& c : cases) {
        const auto lines = VRC::layoutLines(*font, cps, 200.0f, c.mode, 0.0f);
        ASSERT_EQ(lines.size(), 1u);
        const auto& g = lines[0].glyphs;
        EXPECT_LE(lines[0].width, 200.0f);
        EXPECT_EQ(g.front().cluster == 0, c.headKept);
        EXPECT_EQ(g.back().cluster == static_cast<int>(cps.size()) - 1, c.tailKept);
        int marks = 0;
        for (const auto& glyph : g) marks += glyph.cluster < 0;
        EXPECT_EQ(marks, 1);
    }

    Result two;
    p.maxLine = 2;
    ASSERT_EQ(render(text, p, two, VQETextBitmapAlpha), 0);
    EXPECT_EQ(two.lineCount, 2);
    const auto lines = VRC::layoutLines(*font, cps, 200.0f, VRC::BreakMode::Words, 0.0f);
    ASSERT_GE(lines.size(), 2u);
    // Each line after the first starts a word.
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(cps[lines[i].glyphs.front().cluster - 1], ' ');
}

TEST(TextBitmapTest, RightToLeftRunsAreShapedAndShownInVisualOrder) {
    std::unique_ptr<VRC::TextFont> font = VRC::TextFont::open(platform::text::systemFontPath(false));
    ASSERT_TRUE(font && font->setSize(24.0f));
    struct Case {
        const char* what;
        std::vector<uint32_t> text;
        std::vector<int> visualClusters;
    } cases[] = {
        {"Hebrew alone", {0x05D0, 0x05D1, 0x05D2}, {2, 1, 0}},
        {"Latin, Hebrew, digits", {'a', 'b', 'c', ' ', 0x05D0, 0x05D1, 0x05D2, ' ', '1', '2', '3'},
         {0, 1, 2, 3, 8, 9, 10, 7, 6, 5, 4}},
        {"Arabic joins (lam and alef make one ligature)", {0x0633, 0x0644, 0x0627, 0x0645}, {3, 1, 0}},
    };
    for (const Case& c : cases) {
        const auto lines = VRC::layoutLines(*font, c.text, 0.0f, VRC::BreakMode::Words, 0.0f);
        ASSERT_EQ(lines.size(), 1u) << c.what;
        std::vector<int> clusters;
        for (const auto& g : lines[0].glyphs) clusters.push_back(g.cluster);
        EXPECT_EQ(clusters, c.visualClusters) << c.what;
    }
    // Joined Arabic letters take their contextual forms, not the isolated ones.
    const std::vector<uint32_t> word{0x0633, 0x0644, 0x0627, 0x0645};
    const auto joined = VRC::layoutLines(*font, word, 0.0f, VRC::BreakMode::Words, 0.0f);
    const auto alone = VRC::layoutLines(*font, {0x0633}, 0.0f, VRC::BreakMode::Words, 0.0f);
    EXPECT_NE(joined[0].glyphs.back().index, alone[0].glyphs[0].index);

    Result r;
    VQETextLayoutParam p = style(28.0f);
    p.lineWidth = 240;
    ASSERT_EQ(render("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D abc", p, r, VQETextBitmapAlpha), 0);
    expectGolden(r, "text_right_to_left");
}

TEST(TextBitmapTest, StrokeOnlyTruncatesTheWidthAndLeavesTheOHollow) {
    VQETextLayoutParam p = style(96.0f);
    p.lineWidth = 200;
    Result fill, stroke, both;
    ASSERT_EQ(render("O", p, fill, VQETextBitmapAlpha), 0);
    p.paintStyle = 1;
    p.strokeWidth = 2.7f;
    ASSERT_EQ(render("O", p, stroke, VQETextBitmapAlpha), 0);
    p.paintStyle = 2;
    ASSERT_EQ(render("O", p, both, VQETextBitmapAlpha), 0);
    // The middle row of the O: the ring's two sides when filled, each side
    // outlined on both edges when stroked only.
    int row = -1;
    for (int y = 0; y < fill.height && row < 0; ++y)
        if (bands(fill, y, 0).size() == 2 && y > fill.height / 3) row = y;
    ASSERT_GE(row, 0);
    const auto filled = bands(fill, row, 0);
    const auto outlined = bands(stroke, row, 0);
    ASSERT_EQ(outlined.size(), 4u);
    // Width 2 (2.7 truncated): about 2 pixels of ink per edge.
    float ink = 0;
    for (int x = 0; x < stroke.width; ++x) ink += stroke.at(x, row) / 255.0f;
    EXPECT_NEAR(ink, 8.0f, 1.0f);
    // Hollow: the middle of the filled ring is empty when stroked only.
    const int mid = (filled[0].first + filled[0].second) / 2;
    EXPECT_EQ(fill.at(mid, row), 255);
    EXPECT_EQ(stroke.at(mid, row), 0);
    EXPECT_EQ(both.at(mid, row), 255);
    expectGolden(stroke, "text_stroke_only");
}

TEST(TextBitmapTest, HalfTransparentRedIsPremultiplied) {
    VQETextLayoutParam p = style(64.0f);
    p.textColor = 0xFF000080;
    Result r;
    ASSERT_EQ(render("\xE2\x96\x88", p, r, VQETextBitmapRGBA), 0);  // full block
    // Inside the block, well away from its edges.
    int x = -1, y = r.height / 2;
    for (int i = 0; i < r.width && x < 0; ++i)
        if (r.at(i, y, 3)) x = i + 8;
    ASSERT_GE(x, 8);
    EXPECT_EQ(r.at(x, y, 0), 128);
    EXPECT_EQ(r.at(x, y, 1), 0);
    EXPECT_EQ(r.at(x, y, 2), 0);
    EXPECT_EQ(r.at(x, y, 3), 128);
    EXPECT_EQ(r.at(r.width - 1, y, 3), 0);  // background 0: transparent
}

TEST(TextBitmapTest, ShadowMovesDownAndBackgroundFills) {
    VQETextLayoutParam p = style(48.0f);
    p.lineWidth = 300;
    p.textColor = 0xFF0000FF;
    p.shadowColor = 0x0000FFFF;
    p.shadowRadius = 3.0f;
    p.shadowDx = 0.0f;
    p.shadowDy = 6.0f;
    p.backColor = 0x00FF00FF;
    Result r;
    ASSERT_EQ(render("Shadow", p, r, VQETextBitmapRGBA), 0);
    // Blue (the shadow under red text) sits lower than red.
    EXPECT_GT(centroidY(r, 2) - centroidY(r, 0), 3.0);
    EXPECT_EQ(r.at(r.width - 1, 0, 0), 0);
    EXPECT_EQ(r.at(r.width - 1, 0, 1), 255);
    EXPECT_EQ(r.at(r.width - 1, 0, 3), 255);
    expectGolden(r, "text_shadow_background");
}

// ------------------------------------------------------------------ decorative

TEST(TextDecorativeTest, NeonUpperCasesGroupsAndScalesEachLineToTheWidth) {
    VQETextLayoutParam p = style(30.0f);
    p.lineWidth = 400;
    p.lineBreakMode = 1;
    Result r;
    ASSERT_EQ(render("a bb ccc dddd", p, r, VQETextBitmapNeon), 0);
    ASSERT_NE(r.bitmap, nullptr);
    EXPECT_EQ(r.channels, 1);
    EXPECT_EQ(r.bitmapType, 2);
    EXPECT_EQ(r.width, 400);
    ASSERT_EQ(r.lineCount, 2);
    for (const auto& line : r.records())
        EXPECT_NEAR((line.texture_right - line.texture_left) * r.width, 400.0f, 1.0f);
    // The second line is taller text than nothing: lines stack downwards.
    EXPECT_GT(r.charLayouts[1].texture_top, r.charLayouts[0].texture_top);

    const auto word = [](const char* s) { return std::vector<uint32_t>(s, s + std::strlen(s)); };
    const auto lines = Text2DLayoutEngine::groupNeon({word("A"), word("BB"), word("CCC"), word("DDDD")});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], word("A BB"));
    EXPECT_EQ(lines[1], word("CCC DDDD"));
    // Limits 5, 9, 9, 5, 9: six two-letter words.
    const auto six = Text2DLayoutEngine::groupNeon(
        {word("AA"), word("BB"), word("CC"), word("DD"), word("EE"), word("FF"), word("GG"), word("HH")});
    EXPECT_EQ(six[0], word("AA BB"));
    EXPECT_EQ(six[1], word("CC DD EE"));
}

TEST(TextDecorativeTest, ShakeHyphenatesALongWord) {
    VQETextLayoutParam p = style(40.0f);
    p.lineWidth = 600;
    Result r;
    ASSERT_EQ(render("abcdefghijklmn", p, r, VQETextBitmapShake), 0);
    ASSERT_NE(r.bitmap, nullptr);
    EXPECT_EQ(r.lineCount, 2);
    const auto word = [](const char* s) { return std::vector<uint32_t>(s, s + std::strlen(s)); };
    const auto lines = Text2DLayoutEngine::groupShake({word("Abcdefghijklmn")});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], word("Abcdefghij"));
    EXPECT_EQ(lines[1], word("-klmn"));
    const auto mixed = Text2DLayoutEngine::groupShake({word("ab"), word("cdef"), word("ghijk")});
    EXPECT_EQ(mixed[0], word("ab cdef"));
    EXPECT_EQ(mixed[1], word("ghijk"));
    // Shake rectangles tile the bitmap from the top.
    EXPECT_FLOAT_EQ(r.charLayouts[0].texture_top, 0.0f);
    EXPECT_NEAR(r.charLayouts[1].texture_bottom, 1.0f, 1e-6);
}

TEST(TextDecorativeTest, NothingToDrawIsZeroWithoutBitmap) {
    VQETextLayoutParam p = style();
    p.lineWidth = 0;
    Result r;
    EXPECT_EQ(render("neon", p, r, VQETextBitmapNeon), 0);
    EXPECT_EQ(r.bitmap, nullptr);
    p.lineWidth = 1 << 30;  // beyond the layout rectangle
    EXPECT_EQ(render("neon", p, r, VQETextBitmapShake), 0);
    EXPECT_EQ(r.bitmap, nullptr);
    // A single narrow letter scaled to the full width is taller than the
    // layout rectangle: nothing fits.
    p.lineWidth = 2000;
    EXPECT_EQ(render("i", p, r, VQETextBitmapNeon), 0);
    EXPECT_EQ(r.bitmap, nullptr);
    // Shake lines stop at the rectangle's bottom: the bitmap stays within it.
    Result tall;
    p.fontSize = 300.0f;
    p.lineWidth = 2000;
    ASSERT_EQ(render("aa bb cc dd ee ff gg hh ii jj kk", p, tall, VQETextBitmapShake), 0);
    ASSERT_NE(tall.bitmap, nullptr);
    EXPECT_LE(tall.height, 2048);
    EXPECT_LT(tall.lineCount, 6);
}

// ------------------------------------------------------------------ failures

TEST(TextCreatorFailureTest, RefusalsLeaveTheResultUntouched) {
    const VQETextLayoutParam p = style();
    const std::string notAFont = platform::testing::scratchDir("text", "fonts") + "/broken.ttf";
    std::ofstream(notAFont) << "not a font";
    VQETextLayoutParam bad = p;
    std::string folder = notAFont.substr(0, notAFont.rfind('/'));
    std::string name = "broken.ttf";
    bad.fontPath = folder.data();
    bad.familyName = name.data();
    VQETextLayoutParam missing = bad;
    std::string absent = "absent.ttf";
    missing.familyName = absent.data();
    const uint32_t tooLarge[] = {'A', 0x110000};
    const uint32_t surrogate[] = {0xD800};

    Result r;
    EXPECT_EQ(TextCreator::generateBitmapUTF8("", 0, &p, &r, VQETextBitmapAlpha), -1);
    EXPECT_EQ(TextCreator::generateBitmapUTF8("abc", -3, &p, &r, VQETextBitmapAlpha), -1);
    EXPECT_EQ(TextCreator::generateBitmapUTF32(nullptr, 0, &p, &r, VQETextBitmapAtlasAlpha), -1);
    EXPECT_EQ(TextCreator::generateBitmapUTF8("a\xC3", 2, &p, &r, VQETextBitmapAlpha), -1);
    EXPECT_EQ(TextCreator::generateBitmapUTF32(tooLarge, 2, &p, &r, VQETextBitmapAlpha), -1);
    EXPECT_EQ(TextCreator::generateBitmapUTF32(surrogate, 1, &p, &r, VQETextBitmapNeon), -1);
    EXPECT_EQ(TextCreator::generateBitmapUTF8("abc", 3, &p, &r, static_cast<VQETextBitmapType>(6)), -1);
    EXPECT_EQ(TextCreator::generateBitmapUTF8("abc", 3, &p, &r, static_cast<VQETextBitmapType>(-1)), -1);
    EXPECT_EQ(TextCreator::generateBitmapUTF8("abc", 3, nullptr, &r, VQETextBitmapAlpha), -1);
    for (int type : {0, 1, 3, 5}) {
        EXPECT_EQ(render("abc", bad, r, type), -1) << type;
        EXPECT_EQ(render("abc", missing, r, type), -1) << type;
    }
    VQETextLayoutParam zero = p;
    zero.fontSize = 0.0f;
    EXPECT_EQ(render("abc", zero, r, VQETextBitmapAlpha), -1);
    zero.fontSize = NAN;
    EXPECT_EQ(render("abc", zero, r, VQETextBitmapAtlasAlpha), -1);
    EXPECT_EQ(r.bitmap, nullptr);
    EXPECT_EQ(r.charLayouts, nullptr);
    EXPECT_EQ(r.bitmapType, -1);

    // The decorative layouts keep the system font.
    bad.lineWidth = 300;
    Result neon;
    EXPECT_EQ(render("abc", bad, neon, VQETextBitmapNeon), 0);
    EXPECT_NE(neon.bitmap, nullptr);
}

TEST(TextCreatorFontTest, InstalledFamiliesAndFontFilesAreUsed) {
    VQETextLayoutParam p = style(40.0f);
    Result system, serif, file;
    ASSERT_EQ(render("Type", p, system, VQETextBitmapAlpha), 0);
    std::string family = "DejaVu Serif";
    p.familyName = family.data();
    ASSERT_EQ(render("Type", p, serif, VQETextBitmapAlpha), 0);
    std::string folder = "/usr/share/fonts/truetype/dejavu", name = "DejaVuSerif.ttf";
    p.fontPath = folder.data();
    p.familyName = name.data();
    ASSERT_EQ(render("Type", p, file, VQETextBitmapAlpha), 0);
    EXPECT_NE(std::vector<uint8_t>(system.bitmap, system.bitmap + system.width * std::min(system.height, serif.height)),
              std::vector<uint8_t>(serif.bitmap, serif.bitmap + serif.width * std::min(system.height, serif.height)));
    // A file font pads by its font box: taller than by its ascender and descender.
    EXPECT_GT(file.height, serif.height);
    std::string unknown = "No Such Family";
    p.fontPath = nullptr;
    p.familyName = unknown.data();
    Result fallback;
    ASSERT_EQ(render("Type", p, fallback, VQETextBitmapAlpha), 0);
    EXPECT_EQ(std::vector<uint8_t>(fallback.bitmap, fallback.bitmap + fallback.width * fallback.height),
              std::vector<uint8_t>(system.bitmap, system.bitmap + system.width * system.height));
}

TEST(TextCreatorThreadsTest, ThreadsRenderTheSameBitmapsAsOneThread) {
    // Each thread keeps faces and glyph images of its own; font look-up is shared.
    const std::vector<std::pair<std::string, int>> jobs = {
        {"Threads \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", VQETextBitmapAlpha},
        {"ABA atlas", VQETextBitmapAtlasRGBA},
        {"neon words here", VQETextBitmapNeon},
        {"shake it wonderfully", VQETextBitmapShake}};
    VQETextLayoutParam p = style(30.0f);
    p.lineWidth = 300;
    p.shadowRadius = 4.0f;
    p.shadowColor = 0x000000FF;
    std::string family = "DejaVu Serif";
    auto renderAll = [&](std::vector<std::vector<uint8_t>>& out) {
        VQETextLayoutParam q = p;
        for (int round = 0; round < 3; ++round)
            for (const auto& job : jobs) {
                q.familyName = round == 1 ? family.data() : nullptr;
                Result r;
                if (render(job.first, q, r, job.second) != 0 || !r.bitmap) {
                    out.emplace_back();
                    continue;
                }
                out.emplace_back(r.bitmap, r.bitmap + static_cast<size_t>(r.width) * r.height * r.channels);
            }
    };
    std::vector<std::vector<uint8_t>> expected;
    renderAll(expected);
    std::vector<std::vector<std::vector<uint8_t>>> results(4);
    std::vector<std::thread> threads;
    for (auto& out : results) threads.emplace_back([&renderAll, &out] { renderAll(out); });
    for (auto& t : threads) t.join();
    for (const auto& out : results) {
        ASSERT_EQ(out.size(), expected.size());
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_FALSE(out[i].empty()) << i;
            EXPECT_EQ(out[i], expected[i]) << i;
        }
    }
}

}  // namespace
