#pragma once
// Places the lines of a laid-out GlyphString (alignment, indent, line height)
// and composes its glyph images into one 8-bit coverage bitmap.

#include <utility>
#include <vector>

namespace VRC {

class GlyphString;

class GlyphStringRenderer {
public:
    struct Rect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    // alignment: 0 left, 1 centre, 2 right.  lineHeight is a factor on the
    // font's line height (0 keeps it).  lineWidth <= 0 sizes the bitmap to the text.
    GlyphStringRenderer(const GlyphString* text, int alignment, int textIndent, float lineHeight,
                        int lineWidth);

    void setGlyphString(const GlyphString* text);
    void layout(int lineHeight, int baseline, int alignment, int letterSpacing);
    const Rect& boundingRect() const { return m_boundingRect; }
    // Allocates width x height bytes with new[] (owned by the caller), zeroed,
    // then draws every placed glyph, keeping the larger coverage where glyphs overlap.
    void generateBitmap(unsigned char** pixels, int& width, int& height) const;

    // Top-left of each placed glyph image in the bitmap, and its glyph number.
    const std::vector<std::pair<int, int>>& glyphPositions() const { return m_positions; }
    const std::vector<int>& glyphNumbers() const { return m_glyphNumbers; }

private:
    const GlyphString* m_text = nullptr;
    int m_alignment = 0;
    float m_lineHeight = 0.0f;
    int m_lineWidth = 0;
    int m_textIndent = 0;
    Rect m_boundingRect;
    std::vector<std::pair<int, int>> m_positions;
    std::vector<int> m_glyphNumbers;
};

}  // namespace VRC
