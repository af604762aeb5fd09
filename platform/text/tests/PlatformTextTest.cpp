// The platform text pieces on their own: installed-font look-up, word and line
// breaks, strict UTF-8, glyph fill and stroke, the Gaussian shadow and the
// premultiplied painting.

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "platform/text/Coverage.h"
#include "platform/text/FontLookup.h"
#include "platform/text/GlyphRaster.h"
#include "platform/text/TextBreaks.h"

namespace {

using namespace platform::text;

std::vector<uint32_t> cps(const std::string& ascii) { return std::vector<uint32_t>(ascii.begin(), ascii.end()); }

TEST(FontLookupTest, SystemFontsAreDejaVuSansUprightAndOblique) {
    EXPECT_NE(systemFontPath(false).find("DejaVuSans.ttf"), std::string::npos) << systemFontPath(false);
    EXPECT_NE(systemFontPath(true).find("DejaVuSans-Oblique.ttf"), std::string::npos) << systemFontPath(true);
}

TEST(FontLookupTest, InstalledFamiliesAndPostScriptNamesAreFoundOthersAreNot) {
    EXPECT_NE(findInstalledFont("DejaVu Serif").find("DejaVuSerif.ttf"), std::string::npos);
    EXPECT_NE(findInstalledFont("DejaVuSans-Bold").find("DejaVuSans-Bold.ttf"), std::string::npos);
    EXPECT_EQ(findInstalledFont("No Such Family 123"), "");
    // A path is a name like any other: never opened.
    EXPECT_EQ(findInstalledFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), "");
    EXPECT_EQ(findInstalledFont(""), "");
}

TEST(TextBreaksTest, StrictUtf8) {
    struct Case {
        std::string bytes;
        bool ok;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"A\xC3\xA9", true, {0x41, 0xE9}},
        {"\xF0\x9F\x98\x80", true, {0x1F600}},
        {"\xC3", false, {}},                 // cut short
        {"\xC0\xAF", false, {}},             // overlong
        {"\xED\xA0\x80", false, {}},         // surrogate
        {"\xF4\x90\x80\x80", false, {}},     // above U+10FFFF
        {"\x80", false, {}},                 // stray continuation
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> out;
        EXPECT_EQ(decodeUtf8(c.bytes.data(), static_cast<int>(c.bytes.size()), out), c.ok) << c.bytes;
        if (c.ok) {
            EXPECT_EQ(out, c.expected);
        }
    }
    unsigned char b[4];
    EXPECT_EQ(encodeUtf8(0xE9, b), 2);
    EXPECT_EQ(b[0], 0xC3);
    EXPECT_EQ(b[1], 0xA9);
    EXPECT_EQ(encodeUtf8(0xD800, b), 0);
}

TEST(TextBreaksTest, LinesMayBreakAfterSpacesAndWordsSkipPunctuation) {
    const std::vector<uint32_t> text = cps("hello big, world");
    const std::vector<bool> breaks = lineBreakOpportunities(text.data(), static_cast<int>(text.size()));
    EXPECT_TRUE(breaks[6]);   // "big"
    EXPECT_TRUE(breaks[11]);  // "world"
    EXPECT_FALSE(breaks[3]);
    const auto w = words(text.data(), static_cast<int>(text.size()));
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[1], std::make_pair(6, 9));
    EXPECT_EQ(toUpper(cps("abc")), cps("ABC"));
    EXPECT_EQ(toUpper({0xDF}), (std::vector<uint32_t>{'S', 'S'}));  // full case mapping
    EXPECT_EQ(capitalizeFirst(cps("abc def")), cps("Abc def"));
}

class GlyphRasterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
        ASSERT_EQ(FT_New_Face(library, systemFontPath(false).c_str(), 0, &face), 0);
        ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 64), 0);
    }
    void TearDown() override {
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    GlyphImage render(char c, Paint paint, int width) {
        GlyphImage image;
        EXPECT_TRUE(renderGlyph(face, FT_Get_Char_Index(face, static_cast<FT_ULong>(c)), paint, width, image));
        return image;
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

TEST_F(GlyphRasterTest, StrokeOnlyLeavesTheStemHollowAndFillAndStrokeCoversBoth) {
    const GlyphImage fill = render('I', Paint::Fill, 0);
    const GlyphImage stroke = render('I', Paint::Stroke, 2);
    const GlyphImage both = render('I', Paint::FillAndStroke, 2);
    auto centre = [](const GlyphImage& g) { return g.coverage[(g.height / 2) * g.width + g.width / 2]; };
    EXPECT_EQ(centre(fill), 255);
    EXPECT_EQ(centre(stroke), 0);  // the stem is wider than the stroke
    EXPECT_EQ(centre(both), 255);
    // The stroke reaches one pixel outside the fill on each side.
    EXPECT_EQ(stroke.width, fill.width + 2);
    EXPECT_EQ(both.width, stroke.width);
    // Across the stem: two bands of about 2 pixels each.
    const int row = stroke.height / 2;
    const float ink = std::accumulate(stroke.coverage.begin() + row * stroke.width,
                                      stroke.coverage.begin() + (row + 1) * stroke.width, 0.0f) / 255.0f;
    EXPECT_NEAR(ink, 4.0f, 0.6f);
}

TEST(CoverageTest, BlurSpreadsSymmetricallyKeepsTheMassAndClampsTheRadius) {
    std::vector<uint8_t> plane(41 * 41, 0);
    for (int y = 18; y < 23; ++y)
        for (int x = 18; x < 23; ++x) plane[y * 41 + x] = 255;
    const long before = std::accumulate(plane.begin(), plane.end(), 0L);
    blurCoverage({plane.data(), 41, 41}, 6.0f);
    EXPECT_LT(plane[20 * 41 + 20], 255);
    EXPECT_EQ(plane[20 * 41 + 14], plane[20 * 41 + 26]);
    EXPECT_EQ(plane[14 * 41 + 20], plane[26 * 41 + 20]);
    EXPECT_NEAR(std::accumulate(plane.begin(), plane.end(), 0L), before, before * 0.02);

    // A huge radius blurs like the largest one instead of taking a huge kernel.
    std::vector<uint8_t> a(200 * 3, 0), b(200 * 3, 0);
    a[300] = b[300] = 255;
    blurCoverage({a.data(), 200, 3}, 1e9f);
    blurCoverage({b.data(), 200, 3}, kMaxShadowRadius);
    EXPECT_EQ(a, b);
}

TEST(CoverageTest, BlurKernelsAgreeAndMatchADirectGaussian) {
    // A plane with ink near an edge and in the middle, odd sizes for the vector tails.
    const int w = 77, h = 45;
    std::vector<uint8_t> source(static_cast<size_t>(w) * h, 0);
    for (int y = 10; y < 30; ++y)
        for (int x = 0; x < 9; ++x) source[y * w + x] = 255;
    source[22 * w + 40] = 200;
    std::vector<uint8_t> portable = source, best = source;
    forcePortableBlur(true);
    EXPECT_STREQ(blurKernelSet(), "portable");
    blurCoverage({portable.data(), w, h}, 5.0f);
    forcePortableBlur(false);
    if (blurAvx2Available()) {
        EXPECT_STREQ(blurKernelSet(), "avx2");
    }
    blurCoverage({best.data(), w, h}, 5.0f);
    for (size_t i = 0; i < best.size(); ++i) ASSERT_NEAR(best[i], portable[i], 1) << i;

    // Direct two-dimensional sum at a few pixels (sigma = radius / 2, edges empty).
    const double sigma = 2.5;
    const int reach = 8;
    auto direct = [&](int px, int py) {
        double num = 0, den = 0;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const double wgt = std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma));
                den += wgt;
                const int x = px + dx, y = py + dy;
                if (x >= 0 && x < w && y >= 0 && y < h) num += wgt * source[y * w + x];
            }
        return num / den;
    };
    for (auto [x, y] : {std::pair{0, 20}, std::pair{8, 12}, std::pair{40, 22}, std::pair{43, 25}, std::pair{12, 31}})
        EXPECT_NEAR(portable[y * w + x], direct(x, y), 1.0) << x << "," << y;
}

TEST(CoverageTest, ShiftMovesContentAndPaintingIsPremultipliedSourceOver) {
    std::vector<uint8_t> plane(16, 0);
    plane[5] = 200;  // (1, 1)
    shiftCoverage({plane.data(), 4, 4}, 1, 2);
    EXPECT_EQ(plane[3 * 4 + 2], 200);
    EXPECT_EQ(std::accumulate(plane.begin(), plane.end(), 0), 200);

    std::vector<uint8_t> rgba(4 * 2);
    fillPremultiplied(rgba.data(), 2, 1, 0x0000FF80);  // half-transparent blue
    EXPECT_EQ(rgba[2], 128);
    EXPECT_EQ(rgba[3], 128);
    const uint8_t coverage[2] = {255, 0};
    paintPremultiplied(rgba.data(), coverage, 2, 1, 0xFF000080);
    // red 128 over blue (0, 0, 128, 128): (128, 0, 64, 192)
    EXPECT_EQ(rgba[0], 128);
    EXPECT_EQ(rgba[1], 0);
    EXPECT_EQ(rgba[2], 64);
    EXPECT_EQ(rgba[3], 192);
    EXPECT_EQ(rgba[4 + 2], 128);  // no coverage: unchanged

    std::vector<uint8_t> alpha(2);
    fillAlpha(alpha.data(), 2, 1, 0x00000040);
    paintAlpha(alpha.data(), coverage, 2, 1, 0xFFFFFF80);
    EXPECT_EQ(alpha[0], 128 + (64 * 127 + 127) / 255);
    EXPECT_EQ(alpha[1], 64);
}

}  // namespace
