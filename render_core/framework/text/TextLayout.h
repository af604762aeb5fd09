#pragma once
// Line layout shared by the platform text layout engines: a font at a point
// size, paragraphs shaped through GlyphString, lines broken by words or by
// characters or truncated with an ellipsis, and lines drawn into a coverage
// plane through the platform glyph rasteriser (fill, stroke or both).
// One thread uses one TextFont at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/GlyphRaster.h"

typedef struct FT_FaceRec_* FT_Face;

namespace platform::text {
struct CoveragePlane;
}

namespace VRC {

class FTFont;

// A font file opened for the current thread at a point size, with its
// metrics in pixels.  Faces and their glyph images are kept per thread and
// file across uses: setting a size runs the font's hinting set-up and
// rendering a glyph costs far more than laying it out.
class TextFont {
public:
    // Null when the file cannot be read as a font.
    static std::unique_ptr<TextFont> open(const std::string& path);
    ~TextFont();

    // False for sizes that are not positive and finite or that FreeType refuses.
    bool setSize(float points);
    float size() const { return m_size; }
    FT_Face face() const;
    const std::string& path() const { return m_path; }

    float ascent() const;   // above the baseline, positive
    float descent() const;  // below the baseline, positive
    float leading() const;  // line gap, 0 or more
    float lineHeight() const { return ascent() + descent() + leading(); }
    // The font box's top and (negative) bottom at the current size.
    float boxTop() const;
    float boxBottom() const;

    // The coverage image of a glyph at the current size, rendered once per
    // size, paint and stroke width.
    const platform::text::GlyphImage& glyph(uint32_t index, platform::text::Paint paint, int strokeWidth);
    // Puts the face at this font's size (another font object of the thread
    // may share the face).
    void applySize();

    struct CachedFace;

private:
    TextFont() = default;
    std::shared_ptr<CachedFace> m_face;
    std::string m_path;
    float m_size = 0.0f;
    long m_size26 = 0;  // 26.6
};

struct LaidGlyph {
    uint32_t index = 0;  // glyph in the face
    int cluster = 0;     // code point index in the whole text; -1 for an inserted ellipsis
    int run = 0;         // shaping run (one script) of the paragraph, numbered across the text
    float advance = 0.0f;  // pixels, kerning and letter spacing included
    float xOffset = 0.0f;
    float yOffset = 0.0f;  // up
    uint8_t level = 0;     // bidirectional embedding level (odd: right to left)
};

// A line's glyphs in visual order, left to right.
struct LaidLine {
    std::vector<LaidGlyph> glyphs;
    float width = 0.0f;  // typographic width, trailing white space left out
    float size = 0.0f;   // point size the line was shaped at
};

enum class BreakMode { Words, Characters, TruncateHead, TruncateMiddle, TruncateTail };

// Shapes a code point range with GlyphString, in one direction; false when
// shaping fails.  letterSpacing is added after every character.  Glyphs come
// out in visual order (right-to-left ranges reversed).
bool shapeRange(TextFont& font, const uint32_t* text, int begin, int end, float letterSpacing, int runBase,
                std::vector<LaidGlyph>& out, int* runCount, bool rightToLeft = false);

// Lays the text out in lines of at most `width` pixels (width <= 0: unbounded).
// Paragraphs end at line breaks; a truncating mode gives one line per paragraph
// with an ellipsis where it had to be cut.  Lines are broken in logical order
// and then reordered for display (Unicode bidirectional algorithm, ICU levels).
std::vector<LaidLine> layoutLines(TextFont& font, const std::vector<uint32_t>& text, float width, BreakMode mode,
                                  float letterSpacing);

// The pen x of the line's first glyph for an alignment (0 left, 1 right, 2 centre).
float alignedOrigin(const LaidLine& line, float width, int align);

// Stamps the line's glyphs with the first glyph's pen at (x, baseline y), y down.
void drawLine(TextFont& font, const LaidLine& line, float x, float baselineY, platform::text::Paint paint,
              int strokeWidth, platform::text::CoveragePlane plane);

// Paint from the style's paint style (1 stroke, 2 fill and stroke).
platform::text::Paint paintOf(int paintStyle);

}  // namespace VRC
