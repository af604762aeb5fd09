#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <string>
#include <vector>

#include "render_core/framework/fttext/FTFont.h"
#include "render_core/framework/fttext/tests/FontFixtures.h"

using namespace VRC;
using namespace calv_test_fonts;

namespace {

using Contours = std::vector<std::vector<Vec2>>;

float signedArea(const std::vector<Vec2>& poly) {
    double a = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Vec2& p = poly[i];
        const Vec2& q = poly[(i + 1) % poly.size()];
        a += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return static_cast<float>(a / 2);
}

bool contains(const std::vector<Vec2>& poly, const Vec2& p, float eps = 1e-4f) {
    for (const Vec2& q : poly)
        if (std::fabs(q.x - p.x) <= eps && std::fabs(q.y - p.y) <= eps) return true;
    return false;
}

// A hand-made outline: one contour with the given points and tags.
struct OutlineFixture {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;
    FT_Outline outline{};

    OutlineFixture(std::vector<FT_Vector> pts, std::vector<char> tg) : points(pts), tags(tg) {
        ends.push_back(static_cast<short>(points.size() - 1));
        outline.n_contours = 1;
        outline.n_points = static_cast<short>(points.size());
        outline.points = points.data();
        outline.tags = tags.data();
        outline.contours = ends.data();
    }
};

}  // namespace

TEST(FTFontLoad, SamePathLoadsOnceAndMissingFileLeavesNoFace) {
    FTFont font;
    EXPECT_FALSE(font.setFontSize(20));  // no face yet
    ASSERT_TRUE(font.setFontFilePath(kDejaVuSans, 0));
    FT_Face face = font.getFace();
    ASSERT_TRUE(font.setFontFilePath(kDejaVuSans, 0));
    EXPECT_EQ(face, font.getFace());
    EXPECT_TRUE(font.setFontSize(20));

    EXPECT_FALSE(font.setFontFilePath("/nonexistent/font.ttf", 0));
    EXPECT_FALSE(font.hasFace());
    EXPECT_EQ(font.getFontFilePath(), kDejaVuSans);
    // The old path is loaded again rather than reported as already loaded.
    EXPECT_TRUE(font.setFontFilePath(kDejaVuSans, 0));
    EXPECT_TRUE(font.hasFace());
}

TEST(FTFontLoad, LayoutSettingsDefaultsAndNegativeLineHeightIgnored) {
    FTFont font;
    EXPECT_EQ(font.getLineWidth(), 500);
    EXPECT_EQ(font.getTextAlignment(), 0);
    EXPECT_EQ(font.getSplit(), 1);
    EXPECT_EQ(font.getLineHeight(), 0.0f);
    font.setLineHeight(1.5f);
    font.setLineHeight(-2.0f);
    EXPECT_EQ(font.getLineHeight(), 1.5f);
}

// "O" is one outer and one inner closed contour in both outline flavours.
TEST(FTFontOutline, LetterOHasTwoClosedContours) {
    struct Case {
        const char* path;
        int orientation;  // FreeType: 0 TrueType fill, 1 PostScript fill
    };
    for (const Case& c : {Case{kDejaVuSans, 0}, Case{kFreeSansCff, 1}}) {
        SCOPED_TRACE(c.path);
        FTFont font;
        ASSERT_TRUE(font.setFontFilePath(c.path, 0));
        ASSERT_TRUE(font.setFontSize(64));
        Contours contours;
        BoundingBox box;
        float advance = 0;
        int orientation = -1;
        ASSERT_TRUE(font.generateOutline('O', 64, 8, 1.0f, contours, box, advance, orientation));
        ASSERT_EQ(contours.size(), 2u);
        EXPECT_EQ(orientation, c.orientation);
        EXPECT_GT(advance, 20.0f);
        EXPECT_LT(advance, 64.0f);
        for (const auto& poly : contours) {
            ASSERT_GE(poly.size(), 8u);
            // Closed without repeating the first point.
            EXPECT_FALSE(poly.front() == poly.back());
            for (const Vec2& p : poly) {
                EXPECT_GE(p.x, box.m_min.x - 1e-3f);
                EXPECT_LE(p.x, box.m_max.x + 1e-3f);
                EXPECT_GE(p.y, box.m_min.y - 1e-3f);
                EXPECT_LE(p.y, box.m_max.y + 1e-3f);
            }
        }
        // The two rings wind in opposite directions; the outer one is larger.
        const float a0 = signedArea(contours[0]), a1 = signedArea(contours[1]);
        EXPECT_LT(a0 * a1, 0.0f);
        EXPECT_GT(std::fabs(a0) + std::fabs(a1), 100.0f);
        // Cap height of a 64 px "O" is roughly 46 px.
        EXPECT_NEAR(box.m_max.y - box.m_min.y, 47.0f, 4.0f);
    }
}

TEST(FTFontOutline, SpaceHasNoContoursAndZeroBox) {
    FTFont font;
    ASSERT_TRUE(font.setFontFilePath(kDejaVuSans, 0));
    Contours contours{{Vec2(1, 1)}};
    BoundingBox box;
    float advance = 0;
    int orientation = -1;
    ASSERT_TRUE(font.generateOutline(' ', 64, 8, 1.0f, contours, box, advance, orientation));
    EXPECT_TRUE(contours.empty());
    EXPECT_EQ(box.m_min, Vec3::ZERO);
    EXPECT_EQ(box.m_max, Vec3::ZERO);
    EXPECT_GT(advance, 0.0f);
}

TEST(FTFontOutline, WithoutFaceFails) {
    FTFont font;
    Contours contours;
    BoundingBox box;
    float advance = 0;
    int orientation = 0;
    EXPECT_FALSE(font.generateOutline('A', 64, 8, 1.0f, contours, box, advance, orientation));
}

// Two quadratic control points in a row imply the on-curve point halfway
// between them; a real TrueType glyph carries such pairs.
TEST(FTFontOutline, ConsecutiveQuadraticControlPointsYieldImpliedMidpoint) {
    FTFont font;
    ASSERT_TRUE(font.setFontFilePath(kDejaVuSans, 0));
    Contours contours;
    BoundingBox box;
    float advance = 0;
    int orientation = 0;
    const float scale = 1.0f / 1024;
    ASSERT_TRUE(font.generateOutline('O', 1024, 4, scale, contours, box, advance, orientation));
    FT_Face face = font.getFace();
    const float s = 1024 * scale / face->units_per_EM;
    const FT_Outline& outline = face->glyph->outline;  // still the unscaled "O"
    int pairs = 0, first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        const int last = outline.contours[c];
        const int n = last - first + 1;
        for (int k = 0; k < n; ++k) {
            const int a = first + k, b = first + (k + 1) % n;
            if (FT_CURVE_TAG(outline.tags[a]) == FT_CURVE_TAG_CONIC &&
                FT_CURVE_TAG(outline.tags[b]) == FT_CURVE_TAG_CONIC) {
                const Vec2 mid((outline.points[a].x + outline.points[b].x) * 0.5f * s,
                               (outline.points[a].y + outline.points[b].y) * 0.5f * s);
                EXPECT_TRUE(contains(contours[c], mid, 1e-5f)) << "contour " << c << " point " << k;
                ++pairs;
            }
        }
        first = last + 1;
    }
    EXPECT_GT(pairs, 0);
}

TEST(BezierOutline, FlattensSegmentsTable) {
    const FT_Vector A{0, 0}, B{100, 0}, C{100, 100}, D{0, 100};
    const char on = FT_CURVE_TAG_ON, q = FT_CURVE_TAG_CONIC, cu = FT_CURVE_TAG_CUBIC;
    struct Case {
        const char* name;
        std::vector<char> tags;
        int steps;
        std::vector<Vec2> expected;
    };
    const std::vector<Case> cases = {
        {"all on-curve", {on, on, on, on}, 4, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}},
        // Steps 1: a quadratic segment has no interior points; only the implied midpoint remains.
        {"two quadratics, steps 1", {on, q, q, on}, 1, {{0, 0}, {100, 50}, {0, 100}}},
        // Steps 2: each half-curve adds its t = 0.5 point.
        {"two quadratics, steps 2", {on, q, q, on}, 2,
         {{0, 0}, {75, 12.5f}, {100, 50}, {75, 87.5f}, {0, 100}}},
        {"one quadratic, steps 2", {on, q, on, on}, 2, {{0, 0}, {75, 25}, {100, 100}, {0, 100}}},
        // Cubic: interior points only, the start point is not repeated.
        {"cubic, steps 2", {on, cu, cu, on}, 2, {{0, 0}, {75, 50}, {0, 100}}},
        {"cubic, steps 1", {on, cu, cu, on}, 1, {{0, 0}, {0, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutlineFixture f({A, B, C, D}, c.tags);
        Contours contours{{Vec2(9, 9)}, {}};
        bezierOutline(&f.outline, contours, c.steps, 1.0f);
        ASSERT_EQ(contours.size(), 1u);
        ASSERT_EQ(contours[0].size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_NEAR(contours[0][i].x, c.expected[i].x, 1e-4f) << i;
            EXPECT_NEAR(contours[0][i].y, c.expected[i].y, 1e-4f) << i;
        }
    }
}

TEST(BezierOutline, ScaleAndEmptyOutline) {
    OutlineFixture f({{0, 0}, {10, 0}, {10, 10}}, {FT_CURVE_TAG_ON, FT_CURVE_TAG_ON, FT_CURVE_TAG_ON});
    Contours contours;
    bezierOutline(&f.outline, contours, 4, 0.5f);
    ASSERT_EQ(contours.size(), 1u);
    EXPECT_EQ(contours[0][2], Vec2(5, 5));

    FT_Outline empty{};
    empty.n_contours = -1;  // counts as none
    bezierOutline(&empty, contours, 4, 1.0f);
    EXPECT_TRUE(contours.empty());
}

class FTFontFallback : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(font.addFont(kDejaVuSans, 0));
        ASSERT_TRUE(font.addFont(kFreeSerifCff, 0));
        ASSERT_TRUE(font.addFont(kFreeSerifCff, 0));  // already present
        EXPECT_EQ(font.getFallbackCount(), 2u);
    }
    FTFont font;
    std::vector<std::string> paths{kDejaVuSans, kFreeSerifCff};
    std::vector<int> indices{0, 0};
    Contours contours;
    BoundingBox box;
    float advance = 0;
    int orientation = 0;
};

TEST_F(FTFontFallback, ChoosesTheFirstFontHavingTheGlyph) {
    // Latin: the first font has it.
    EXPECT_EQ(font.generateOutlineMultiFont('A', 64, 4, 1.0f, paths, indices, contours, box, advance,
                                            orientation),
              0);
    EXPECT_FALSE(contours.empty());
    // Devanagari KA: only the second font has it.
    EXPECT_EQ(font.generateOutlineMultiFont(0x0915, 64, 4, 1.0f, paths, indices, contours, box,
                                            advance, orientation),
              1);
    EXPECT_FALSE(contours.empty());
    EXPECT_EQ(orientation, 1);  // CFF outline from FreeSerif
    EXPECT_GT(advance, 0.0f);
}

TEST_F(FTFontFallback, NoFontHasTheGlyphGivesFirstFontsMissingGlyph) {
    const unsigned emoji = 0x1F600;
    ASSERT_EQ(font.generateOutlineMultiFont(emoji, 64, 4, 1.0f, paths, indices, contours, box,
                                            advance, orientation),
              0);
    FTFont single;
    ASSERT_TRUE(single.setFontFilePath(kDejaVuSans, 0));
    Contours expected;
    BoundingBox expectedBox;
    float expectedAdvance = 0;
    int expectedOrientation = 0;
    ASSERT_TRUE(single.generateOutline(emoji, 64, 4, 1.0f, expected, expectedBox, expectedAdvance,
                                       expectedOrientation));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(contours, expected);
    EXPECT_EQ(advance, expectedAdvance);
}

TEST_F(FTFontFallback, UnknownOrMissingFallbacksFail) {
    // Paths that are not fallbacks are skipped; none left is an error.
    EXPECT_EQ(font.generateOutlineMultiFont('A', 64, 4, 1.0f, {"/x.ttf"}, {0}, contours, box, advance,
                                            orientation),
              -1);
    // A face index list shorter than the path list is not read past its end.
    EXPECT_EQ(font.generateOutlineMultiFont(0x0915, 64, 4, 1.0f, paths, {0}, contours, box, advance,
                                            orientation),
              0);
    EXPECT_TRUE(font.removeFont(kDejaVuSans, 0));
    EXPECT_TRUE(font.removeFont(kFreeSerifCff, 0));
    EXPECT_TRUE(font.removeFont(kFreeSerifCff, 0));
    EXPECT_EQ(font.generateOutlineMultiFont('A', 64, 4, 1.0f, paths, indices, contours, box, advance,
                                            orientation),
              -1);
    EXPECT_FALSE(font.addFont("/nonexistent/font.ttf", 0));
}

TEST(FTFontUtf8, DecodesTable) {
    struct Case {
        std::vector<unsigned char> bytes;
        std::vector<uint32_t> expected;
    };
    const std::vector<Case> cases = {
        {{'A', 'b'}, {'A', 'b'}},
        {{0xC3, 0xA9}, {0xE9}},
        {{0xE4, 0xB8, 0xAD}, {0x4E2D}},
        {{0xF0, 0x9F, 0x98, 0x80}, {0x1F600}},
        {{0x80}, {0x80}},                                 // stray continuation byte
        {{0xE4, 0xB8, 'x'}, {'x'}},                      // unfinished sequence dropped
        {{0xE4, 0xC3, 0xA9}, {0xE9}},                    // new lead byte restarts
        {{'a', 0xC3, 0xA9, 0xE4, 0xB8, 0xAD, 'z'}, {'a', 0xE9, 0x4E2D, 'z'}},
        {{0xE4, 0xB8}, {}},                              // truncated at the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FTFont::utf8toUtf32(c.bytes.data(), static_cast<int>(c.bytes.size())), c.expected);
    }
    const unsigned char ab[] = {'a', 'b'};
    EXPECT_TRUE(FTFont::utf8toUtf32(ab, -3).empty());
    EXPECT_TRUE(FTFont::utf8toUtf32(nullptr, 4).empty());
}
