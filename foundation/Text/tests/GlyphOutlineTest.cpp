#include "foundation/Text/GlyphOutline.h"

#include <gtest/gtest.h>
#include <stb_truetype.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

using namespace LustrinEngine;

namespace {

GlyphVertex V(int type, float x, float y, float cx = 0, float cy = 0, float cx1 = 0, float cy1 = 0) {
    GlyphVertex v;
    v.type = type;
    v.x = x;
    v.y = y;
    v.cx = cx;
    v.cy = cy;
    v.cx1 = cx1;
    v.cy1 = cy1;
    return v;
}

::testing::AssertionResult Near(const Vector2f& a, const Vector2f& b, float tol = 1e-6f) {
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ") vs (" << b.x << ", " << b.y << ")";
}

// Signed area of a ring (positive counter-clockwise).
float area(const std::vector<Vector2f>& ring) {
    float a = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const Vector2f& p = ring[i];
        const Vector2f& q = ring[(i + 1) % ring.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a * 0.5f;
}

}  // namespace

TEST(GlyphOutlineTest, SquareGivesOneRingOfFourPoints) {
    const GlyphVertex square[] = {V(1, 0, 0), V(2, 10, 0), V(2, 10, 10), V(2, 0, 10), V(2, 0, 0)};
    GlyphOutline out = generateLineOutline(square, 5, 10.0f, 8);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].size(), 4u);
    EXPECT_TRUE(Near(out[0][0], {0, 0}));
    EXPECT_TRUE(Near(out[0][2], {1, 1}));  // divided by the height
    // A repeated line end adds nothing.
    const GlyphVertex repeated[] = {V(1, 0, 0), V(2, 10, 0), V(2, 10, 0), V(2, 10, 10), V(2, 0, 10), V(2, 0, 0)};
    EXPECT_EQ(generateLineOutline(repeated, 6, 10.0f, 8)[0].size(), 4u);
}

TEST(GlyphOutlineTest, QuadraticCurvesStraightOrFlattened) {
    struct Case {
        const char* name;
        GlyphVertex curve;
        int steps;
        size_t curvePoints;
    };
    // Triangle start (0,0) -> (10,0), then a curve to (0,10), then closing line.
    const Case cases[] = {
        {"control on the chord", V(3, 0, 10, 5, 5), 4, 1},
        {"control near the end", V(3, 0, 10, 0.2f, 9.8f), 4, 1},
        {"control on the start", V(3, 0, 10, 10, 0), 4, 1},
        {"proper arc", V(3, 0, 10, 10, 10), 4, 4},
        {"proper arc, 7 steps", V(3, 0, 10, 10, 10), 7, 7},
        {"no steps", V(3, 0, 10, 10, 10), 0, 0},
        {"negative steps", V(3, 0, 10, 10, 10), -3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GlyphVertex contour[] = {V(1, 0, 0), V(2, 10, 0), c.curve, V(2, 0, 0), V(2, 5, -5), V(2, 0, 0)};
        GlyphOutline out = generateLineOutline(contour, 6, 10.0f, c.steps);
        ASSERT_EQ(out.size(), 1u);
        // start, (10,0), curve points, (0,0) again, (5,-5); the final closing point is dropped
        ASSERT_EQ(out[0].size(), 2 + c.curvePoints + 2);
        if (c.curvePoints > 0) {
            EXPECT_TRUE(Near(out[0][1 + c.curvePoints], {0, 1}));
        }
    }
    // The flattened arc follows the quadratic Bezier curve.
    const GlyphVertex arc[] = {V(1, 0, 0), V(2, 10, 0), V(3, 0, 10, 10, 10), V(2, 0, 0)};
    GlyphOutline out = generateLineOutline(arc, 4, 10.0f, 4);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].size(), 6u);
    // t = 0.5 between P (1,0), C (1,1), Q (0,1): 0.25 P + 0.5 C + 0.25 Q
    EXPECT_TRUE(Near(out[0][3], {0.75f, 0.75f}));
}

TEST(GlyphOutlineTest, CubicCurvesAlwaysFlattened) {
    const GlyphVertex contour[] = {V(1, 0, 0), V(4, 10, 0, 3, 0, 7, 0), V(2, 10, 10), V(2, 0, 0)};
    GlyphOutline out = generateLineOutline(contour, 4, 10.0f, 5);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].size(), 1u + 5u + 1u);
    EXPECT_TRUE(Near(out[0][5], {1, 0}));
}

TEST(GlyphOutlineTest, ShortContoursAreDroppedNotMerged) {
    // A two-point scrap followed by a square: only the square comes out, alone.
    const GlyphVertex vs[] = {V(1, 50, 50), V(2, 60, 50),  V(1, 0, 0),  V(2, 10, 0),
                              V(2, 10, 10), V(2, 0, 10),   V(2, 0, 0),  V(99, 1, 1)};
    GlyphOutline out = generateLineOutline(vs, 8, 10.0f, 4);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].size(), 4u);
    EXPECT_TRUE(Near(out[0][0], {0, 0}));
    EXPECT_TRUE(generateLineOutline(vs, 0, 10.0f, 4).empty());
    EXPECT_TRUE(generateLineOutline(vs, 8, 0.0f, 4).empty());
}

class GlyphOutlineFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        if (!in) GTEST_SKIP() << "DejaVuSans.ttf not installed (scripts/setup-deps installs fonts-dejavu-core)";
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_TRUE(stbtt_InitFont(&font, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)));
    }
    std::vector<unsigned char> data;
    stbtt_fontinfo font{};
};

TEST_F(GlyphOutlineFontTest, LetterOHasTwoRingsAndSpaceNone) {
    GlyphOutline o = stbtt_generateLineOutline(&font, stbtt_FindGlyphIndex(&font, 'O'), 6);
    ASSERT_EQ(o.size(), 2u);
    int ascent, descent, gap;
    stbtt_GetFontVMetricsOS2(&font, &ascent, &descent, &gap);
    for (const auto& ring : o) {
        EXPECT_GE(ring.size(), 3u);
        EXPECT_NE(ring.back(), ring.front());
        for (const Vector2f& p : ring) {
            EXPECT_GE(p.y, -0.05f);   // sits on the baseline, y up
            EXPECT_LE(p.y, 1.0f);
        }
    }
    // Outer and inner ring wind in opposite directions; the outer one is larger.
    const float a0 = area(o[0]), a1 = area(o[1]);
    EXPECT_LT(a0 * a1, 0.0f);
    EXPECT_GT(std::max(std::fabs(a0), std::fabs(a1)), 0.05f);

    EXPECT_TRUE(stbtt_generateLineOutline(&font, stbtt_FindGlyphIndex(&font, ' '), 6).empty());
    EXPECT_EQ(stbtt_generateLineOutline(&font, stbtt_FindGlyphIndex(&font, 'I'), 6).size(), 1u);
    EXPECT_EQ(stbtt_generateLineOutline(&font, stbtt_FindGlyphIndex(&font, 'B'), 6).size(), 3u);
    EXPECT_EQ(stbtt_generateLineOutline(&font, stbtt_FindGlyphIndex(&font, 'O'), 0).size(), 0u);
}
