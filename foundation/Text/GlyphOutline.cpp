#include "foundation/Text/GlyphOutline.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>

#include "foundation/log/LELogSystem.h"

namespace LustrinEngine {

namespace {

// Moves a finished contour into the result.  Rings need at least three
// distinct points; a shorter one is dropped rather than merged into the next.
void finishContour(std::vector<Vector2f>& current, GlyphOutline& result) {
    if (current.size() >= 4) {
        if (current.back() == current.front()) current.pop_back();
        result.push_back(std::move(current));
    }
    current.clear();
}

bool quadraticIsStraight(const Vector2f& p, const Vector2f& c, const Vector2f& q) {
    const float qc = Magnitude(q - c), qp = Magnitude(q - p), cp = Magnitude(c - p);
    // A control point on either end makes the curve a straight segment.
    if (qc == 0.0f || cp == 0.0f) return true;
    const float m = qc / (qp + qc);
    if (std::min(m, 1.0f - m) < 0.1f) return true;
    const float d = Dot((c - p) / cp, (q - c) / qc);
    return 1.0f - std::fabs(d) < 0.01f;
}

}  // namespace

GlyphOutline generateLineOutline(const GlyphVertex* vertices, int count, float height, int steps) {
    GlyphOutline result;
    if (!vertices || count <= 0 || !(height > 0.0f)) return result;
    std::vector<Vector2f> current;
    Vector2f p(0.0f, 0.0f);
    for (int i = 0; i < count; ++i) {
        const GlyphVertex& v = vertices[i];
        const Vector2f q(v.x / height, v.y / height);
        switch (v.type) {
            case GLYPH_VERTEX_MOVE:
                finishContour(current, result);
                current.push_back(q);
                break;
            case GLYPH_VERTEX_LINE:
                if (current.empty() || q != p) current.push_back(q);
                break;
            case GLYPH_VERTEX_CURVE: {
                const Vector2f c(v.cx / height, v.cy / height);
                if (quadraticIsStraight(p, c, q)) {
                    current.push_back(q);
                    break;
                }
                for (int j = 1; j <= steps; ++j) {
                    const float t = static_cast<float>(j) / static_cast<float>(steps);
                    const float s = 1.0f - t;
                    current.push_back(p * (s * s) + c * (2.0f * t * s) + q * (t * t));
                }
                break;
            }
            case GLYPH_VERTEX_CUBIC: {
                const Vector2f c1(v.cx / height, v.cy / height);
                const Vector2f c2(v.cx1 / height, v.cy1 / height);
                for (int j = 1; j <= steps; ++j) {
                    const float t = static_cast<float>(j) / static_cast<float>(steps);
                    const float s = 1.0f - t;
                    current.push_back(p * (s * s * s) + c1 * (3.0f * t * s * s) + c2 * (3.0f * t * t * s) +
                                      q * (t * t * t));
                }
                break;
            }
            default:
                break;
        }
        p = q;
    }
    finishContour(current, result);
    return result;
}

GlyphOutline stbtt_generateLineOutline(const stbtt_fontinfo* font, int glyphIndex, int steps) {
    if (!font) return GlyphOutline();
    int ascent = 0, descent = 0, lineGap = 0;
    if (!stbtt_GetFontVMetricsOS2(font, &ascent, &descent, &lineGap)) {
        stbtt_GetFontVMetrics(font, &ascent, &descent, &lineGap);
    }
    const int height = ascent - descent;
    if (height <= 0) {
        LE_LOGE("GlyphOutline: font height %d is not positive", height);
        return GlyphOutline();
    }
    stbtt_vertex* raw = nullptr;
    const int count = stbtt_GetGlyphShape(font, glyphIndex, &raw);
    std::vector<GlyphVertex> vertices(count > 0 ? static_cast<size_t>(count) : 0);
    for (int i = 0; i < count; ++i) {
        vertices[i].type = raw[i].type;
        vertices[i].x = raw[i].x;
        vertices[i].y = raw[i].y;
        vertices[i].cx = raw[i].cx;
        vertices[i].cy = raw[i].cy;
        vertices[i].cx1 = raw[i].cx1;
        vertices[i].cy1 = raw[i].cy1;
    }
    if (raw) stbtt_FreeShape(font, raw);
    return generateLineOutline(vertices.data(), count, static_cast<float>(height), steps);
}

}  // namespace LustrinEngine
