#pragma once
// Glyph coverage images of the platform text layout: filled, stroked through
// FreeType's stroker, or both.  The caller owns the face and sets its size.

#include <cstdint>
#include <vector>

typedef struct FT_FaceRec_* FT_Face;

namespace platform::text {

enum class Paint { Fill, Stroke, FillAndStroke };

// One glyph's 8-bit coverage, rows top to bottom, placed relative to the pen:
// its top-left pixel is at (pen x + left, baseline - top), y down.
struct GlyphImage {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;
};

// Renders glyph `glyphIndex` of the face at its current size.  The stroke is
// `strokeWidth` whole pixels wide, centred on the outline; a width of 0 or
// less paints the fill only.  False when the glyph cannot be loaded or
// rendered (image left empty).
bool renderGlyph(FT_Face face, uint32_t glyphIndex, Paint paint, int strokeWidth, GlyphImage& out);

}  // namespace platform::text
