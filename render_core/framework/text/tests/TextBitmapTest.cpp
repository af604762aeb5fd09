#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>
#include <vector>

#include "render_core/framework/fttext/FTFont.h"
#include "render_core/framework/fttext/tests/FontFixtures.h"
#include "render_core/framework/text/GlyphString.h"
#include "render_core/framework/text/GlyphStringRenderer.h"

using namespace VRC;
using namespace calv_test_fonts;

namespace {

constexpr int kPixelSize = 32;

struct Bitmap {
    std::unique_ptr<unsigned char[]> pixels;
    int width = 0;
    int height = 0;
    int lines = 0;
    bool ok = false;

    unsigned char at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Ink extent (columns) inside rows [y0, y1); -1 when the band is blank.
    std::pair<int, int> inkColumns(int y0, int y1) const {
        int lo = -1, hi = -1;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y)) {
                    if (lo < 0 || x < lo) lo = x;
                    if (x > hi) hi = x;
                }
        return {lo, hi};
    }
    bool bandHasInk(int y0, int y1) const { return inkColumns(y0, y1).first >= 0; }
};

class TextBitmap : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(font.setFontFilePath(kDejaVuSans, 0));
        ASSERT_TRUE(font.setFontSize(kPixelSize));
        lineHeight = static_cast<int>(font.getFace()->size->metrics.height >> 6);
        ASSERT_GT(lineHeight, kPixelSize);
    }

    Bitmap render(const std::string& text) {
        Bitmap b;
        unsigned char* px = reinterpret_cast<unsigned char*>(0x1);
        b.ok = font.generateBitmap(reinterpret_cast<const unsigned char*>(text.data()),
                                   static_cast<int>(text.size()), &px, b.width, b.height, b.lines);
        b.pixels.reset(px);
        return b;
    }

    // Advance width of the text in whole pixels, as the layout measures it.
    int advanceOf(const std::string& text) {
        int w = 0;
        for (unsigned char ch : text) {
            EXPECT_EQ(FT_Load_Char(font.getFace(), ch, FT_LOAD_DEFAULT), 0);
            w += static_cast<int>(font.getFace()->glyph->advance.x >> 6);
        }
        return w;
    }

    FTFont font;
    int lineHeight = 0;
};

}  // namespace

TEST_F(TextBitmap, SingleLineSizedToInkWithoutLineWidth) {
    font.setLineWidth(0);
    Bitmap b = render("Hello");
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.lines, 1);
    EXPECT_EQ(b.height, lineHeight);
    // The bitmap is exactly as wide as the ink: first and last columns are inked.
    auto ink = b.inkColumns(0, b.height);
    EXPECT_EQ(ink.first, 0);
    EXPECT_EQ(ink.second, b.width - 1);
    EXPECT_GT(b.width, advanceOf("Hell"));
    EXPECT_LE(b.width, advanceOf("Hello"));
}

TEST_F(TextBitmap, FixedLineWidthSetsBitmapWidth) {
    font.setLineWidth(300);
    Bitmap b = render("Hi");
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.width, 300);
    EXPECT_EQ(b.height, lineHeight);
    EXPECT_EQ(b.lines, 1);
    EXPECT_EQ(b.inkColumns(0, b.height).first, 0);  // left aligned
}

TEST_F(TextBitmap, WrapsAtTheLastSpaceAndDropsIt) {
    const int word = advanceOf("abcd");
    font.setLineWidth(word + advanceOf(" ") + advanceOf("ab"));  // "abcd ab" fits, "abcd abcd" does not
    Bitmap b = render("abcd abcd");
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.lines, 2);
    EXPECT_EQ(b.height, 2 * lineHeight);
    auto first = b.inkColumns(0, lineHeight);
    auto second = b.inkColumns(lineHeight, 2 * lineHeight);
    ASSERT_GE(first.first, 0);
    ASSERT_GE(second.first, 0);
    // Both lines hold one "abcd", starting at the left edge (the space went nowhere).
    EXPECT_EQ(first.first, 0);
    EXPECT_EQ(second.first, 0);
    EXPECT_NEAR(second.second, first.second, 1);
    EXPECT_LT(first.second, word + 2);
}

TEST_F(TextBitmap, WithoutSplitBreaksInsideWords) {
    font.setSplit(0);
    font.setLineWidth(advanceOf("abc"));
    Bitmap b = render("abcdef");
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.lines, 2);
}

TEST_F(TextBitmap, ExplicitNewlinesBreakEvenWithoutLineWidth) {
    font.setLineWidth(0);
    Bitmap b = render("ab\ncd\n\nef");
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.lines, 4);
    EXPECT_EQ(b.height, 4 * lineHeight);
    EXPECT_TRUE(b.bandHasInk(0, lineHeight));
    EXPECT_TRUE(b.bandHasInk(lineHeight, 2 * lineHeight));
    EXPECT_FALSE(b.bandHasInk(2 * lineHeight, 3 * lineHeight));  // empty line
    EXPECT_TRUE(b.bandHasInk(3 * lineHeight, 4 * lineHeight));
}

TEST_F(TextBitmap, NoWrappingWithZeroLineWidth) {
    font.setLineWidth(0);
    Bitmap b = render("a long line of text that never wraps");
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.lines, 1);
    EXPECT_GT(b.width, 400);
}

TEST_F(TextBitmap, AlignmentPlacesLineInWidth) {
    struct Case {
        int alignment;
        const char* name;
    };
    for (Case c : {Case{0, "left"}, Case{1, "centre"}, Case{2, "right"}}) {
        SCOPED_TRACE(c.name);
        font.setTextAlignment(c.alignment);
        font.setLineWidth(200);
        Bitmap b = render("mm");
        ASSERT_TRUE(b.ok);
        ASSERT_EQ(b.width, 200);
        auto ink = b.inkColumns(0, b.height);
        const int leftMargin = ink.first, rightMargin = b.width - 1 - ink.second;
        if (c.alignment == 0) {
            EXPECT_EQ(leftMargin, 0);
        } else if (c.alignment == 1) {
            EXPECT_LE(std::abs(leftMargin - rightMargin), 1);
        } else {
            EXPECT_EQ(rightMargin, 0);
        }
    }
}

TEST_F(TextBitmap, CentreAlignsEachLineInTheWidestLine) {
    font.setLineWidth(0);
    font.setTextAlignment(1);
    Bitmap b = render("mmmmmm\nmm");
    ASSERT_TRUE(b.ok);
    auto wide = b.inkColumns(0, lineHeight);
    auto narrow = b.inkColumns(lineHeight, 2 * lineHeight);
    EXPECT_EQ(wide.first, 0);
    EXPECT_EQ(wide.second, b.width - 1);
    EXPECT_LE(std::abs(narrow.first - (b.width - 1 - narrow.second)), 1);
}

TEST_F(TextBitmap, IndentLineHeightAndLetterSpacing) {
    font.setLineWidth(0);
    Bitmap plain = render("ab\nab");
    font.setTextIndent(10);
    Bitmap indented = render("ab\nab");
    ASSERT_TRUE(plain.ok && indented.ok);
    EXPECT_EQ(indented.width, plain.width + 10);
    EXPECT_EQ(indented.inkColumns(0, lineHeight).first, 10);
    EXPECT_EQ(indented.inkColumns(lineHeight, 2 * lineHeight).first, 0);

    font.setTextIndent(0);
    font.setLineHeight(2.0f);
    Bitmap tall = render("ab\nab");
    ASSERT_TRUE(tall.ok);
    EXPECT_EQ(tall.height, 2 * 2 * lineHeight);

    font.setLineHeight(0.0f);
    font.setLetterSpacing(5);
    Bitmap spaced = render("abc");
    Bitmap tight = (font.setLetterSpacing(0), render("abc"));
    EXPECT_EQ(spaced.width, tight.width + 2 * 5);
}

TEST_F(TextBitmap, PixelsAreInkedOnlyWhereGlyphsArePlaced) {
    font.setLineWidth(0);
    const std::vector<unsigned> text = {'T', 'e', 'x', 't'};
    GlyphString s;
    ASSERT_TRUE(s.init(text.data(), 4, font.getFace(), 0, 0, 1, 0));
    ASSERT_TRUE(s.analyze(true, true));
    ASSERT_TRUE(s.shapeHarfBuzz());
    ASSERT_TRUE(s.layout());
    GlyphStringRenderer r(&s, 0, 0, 0.0f, 0);
    unsigned char* raw = nullptr;
    int w = 0, h = 0;
    r.generateBitmap(&raw, w, h);
    std::unique_ptr<unsigned char[]> px(raw);
    ASSERT_EQ(r.glyphPositions().size(), 4u);
    std::vector<char> covered(static_cast<size_t>(w) * h, 0);
    for (size_t i = 0; i < r.glyphPositions().size(); ++i) {
        const _Bitmap* img = s.image(r.glyphNumbers()[i]);
        ASSERT_NE(img, nullptr);
        const auto [gx, gy] = r.glyphPositions()[i];
        int ink = 0;
        for (int y = 0; y < img->height; ++y)
            for (int x = 0; x < img->width; ++x) {
                if (gx + x < 0 || gx + x >= w || gy + y < 0 || gy + y >= h) continue;
                covered[static_cast<size_t>(gy + y) * w + gx + x] = 1;
                ink += px[static_cast<size_t>(gy + y) * w + gx + x] != 0;
                // Composition keeps the maximum coverage of overlapping glyphs.
                EXPECT_GE(px[static_cast<size_t>(gy + y) * w + gx + x], img->getValue(y, x));
            }
        EXPECT_GT(ink, 10) << "glyph " << i;
    }
    for (size_t p = 0; p < covered.size(); ++p)
        if (!covered[p]) {
            ASSERT_EQ(px[p], 0) << "stray ink at " << p % w << "," << p / w;
        }
}

TEST_F(TextBitmap, GlyphWiderThanTheLineIsAFailure) {
    font.setLineWidth(5);
    Bitmap b = render("W");
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(b.pixels.get(), nullptr);
    EXPECT_EQ(b.width, 0);
    EXPECT_EQ(b.height, 0);
    EXPECT_EQ(b.lines, 0);
}

TEST_F(TextBitmap, EmptyTextGivesBlankLineAndNoFaceFails) {
    font.setLineWidth(120);
    Bitmap b = render("");
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.lines, 0);
    EXPECT_EQ(b.width, 120);
    EXPECT_EQ(b.height, lineHeight);
    EXPECT_FALSE(b.bandHasInk(0, b.height));

    FTFont none;
    unsigned char* px = nullptr;
    int w = 0, h = 0, lines = 0;
    const unsigned char text[] = "a";
    EXPECT_FALSE(none.generateBitmap(text, 1, &px, w, h, lines));
    EXPECT_EQ(px, nullptr);
}

TEST(GlyphStringStates, StepsRunOnlyInOrder) {
    GlyphString s;
    EXPECT_FALSE(s.analyze(true, true));
    EXPECT_FALSE(s.layout());
    const unsigned text[] = {'a'};
    EXPECT_FALSE(s.init(text, 0, nullptr, 0, 0, 1, 0));
    EXPECT_EQ(s.state(), GlyphString::EMPTY);
    ASSERT_TRUE(s.init(text, 1, nullptr, 0, 0, 1, 0));
    EXPECT_FALSE(s.shapeHarfBuzz());
    EXPECT_TRUE(s.analyze(true, true));
    EXPECT_FALSE(s.analyze(true, true));
    EXPECT_EQ(s.state(), GlyphString::ANALYSED);
}

TEST(GlyphStringStates, ScriptRunsResolveCommonCharacters) {
    struct Case {
        std::vector<unsigned> text;
        bool resolve;
        std::vector<hb_script_t> runs;
    };
    const hb_script_t L = HB_SCRIPT_LATIN, C = HB_SCRIPT_CYRILLIC, Z = HB_SCRIPT_COMMON;
    const std::vector<Case> cases = {
        {{'a', 'b'}, true, {L}},
        {{'1', ' ', 'a', ' ', 0x0431, '!'}, true, {L, C}},  // leading digits take Latin
        {{'1', ' ', 'a', ' ', 0x0431, '!'}, false, {Z, L, Z, C, Z}},
        {{'1', '2', ' '}, true, {Z}},  // only common characters keep their script
    };
    for (const Case& c : cases) {
        GlyphString s;
        ASSERT_TRUE(s.init(c.text.data(), static_cast<int>(c.text.size()), nullptr, 0, 0, 1, 0));
        ASSERT_TRUE(s.analyze(c.resolve, false));
        ASSERT_EQ(s.runs().size(), c.runs.size());
        for (size_t i = 0; i < c.runs.size(); ++i) {
            EXPECT_EQ(s.runs()[i].script, c.runs[i]) << i;
            EXPECT_EQ(s.runs()[i].direction, HB_DIRECTION_LTR);
        }
        EXPECT_EQ(s.runs().front().start, 0);
        EXPECT_EQ(s.runs().back().end, static_cast<int>(c.text.size()));
    }
}

TEST(TextBitmapPieces, BitmapValueOutsideIsZero) {
    _Bitmap b(2, 3);
    for (int i = 0; i < 6; ++i) b.data[i] = static_cast<unsigned char>(i + 1);
    EXPECT_EQ(b.getValue(1, 2), 6);
    EXPECT_EQ(b.getValue(0, 0), 1);
    EXPECT_EQ(b.getValue(2, 0), 0);
    EXPECT_EQ(b.getValue(0, 3), 0);
    EXPECT_EQ(b.getValue(-1, 0), 0);
}
