#pragma once
// Turns a TrueType glyph into closed polylines: each contour becomes one ring
// of 2D points (the closing point that repeats the first is dropped), lines
// kept as they are, curves flattened into a fixed number of steps.
// Coordinates are font units divided by the font height (ascent - descent),
// y up as in the font.

#include <vector>

#include "foundation/Math/Vector2f.h"

struct stbtt_fontinfo;

namespace LustrinEngine {

enum GlyphVertexType {
    GLYPH_VERTEX_MOVE = 1,
    GLYPH_VERTEX_LINE = 2,
    GLYPH_VERTEX_CURVE = 3,  // quadratic, control (cx, cy)
    GLYPH_VERTEX_CUBIC = 4,  // controls (cx, cy) and (cx1, cy1)
};

// One outline command in font units; (x, y) is the end point.
struct GlyphVertex {
    int type = GLYPH_VERTEX_MOVE;
    float x = 0, y = 0, cx = 0, cy = 0, cx1 = 0, cy1 = 0;
};

using GlyphOutline = std::vector<std::vector<Vector2f>>;

// Walks an outline command list; coordinates are divided by height.
// A non-positive step count makes every curve that is not straight add nothing.
GlyphOutline generateLineOutline(const GlyphVertex* vertices, int count, float height, int steps);

// The outline of one glyph of a font initialised with stbtt_InitFont.
GlyphOutline stbtt_generateLineOutline(const stbtt_fontinfo* font, int glyphIndex, int steps);

}  // namespace LustrinEngine
