#include "platform/text/GlyphRaster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cstring>

namespace platform::text {

namespace {

// Copies a rendered bitmap, honouring FreeType's pitch (padding or bottom-up rows).
void copyBitmap(const FT_Bitmap& bm, int left, int top, GlyphImage& out) {
    out.left = left;
    out.top = top;
    out.width = static_cast<int>(bm.width);
    out.height = static_cast<int>(bm.rows);
    out.coverage.assign(static_cast<size_t>(out.width) * out.height, 0);
    for (int r = 0; r < out.height; ++r) {
        const unsigned char* src = bm.pitch >= 0 ? bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch
                                                 : bm.buffer + static_cast<ptrdiff_t>(out.height - 1 - r) * (-bm.pitch);
        std::memcpy(out.coverage.data() + static_cast<size_t>(r) * out.width, src, static_cast<size_t>(out.width));
    }
}

// Renders an outline glyph (consumed) into an image.
bool rasterise(FT_Glyph glyph, GlyphImage& out) {
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
        FT_Done_Glyph(glyph);
        return false;
    }
    const auto* bitmap = reinterpret_cast<FT_BitmapGlyph>(glyph);
    copyBitmap(bitmap->bitmap, bitmap->left, bitmap->top, out);
    FT_Done_Glyph(glyph);
    return true;
}

// Union of two images by the larger coverage, on the bounds of both.
GlyphImage unite(const GlyphImage& a, const GlyphImage& b) {
    if (a.width == 0 || a.height == 0) return b;
    if (b.width == 0 || b.height == 0) return a;
    GlyphImage u;
    u.left = std::min(a.left, b.left);
    u.top = std::max(a.top, b.top);
    const int right = std::max(a.left + a.width, b.left + b.width);
    const int bottom = std::min(a.top - a.height, b.top - b.height);
    u.width = right - u.left;
    u.height = u.top - bottom;
    u.coverage.assign(static_cast<size_t>(u.width) * u.height, 0);
    for (const GlyphImage* img : {&a, &b}) {
        const int dx = img->left - u.left, dy = u.top - img->top;
        for (int r = 0; r < img->height; ++r) {
            uint8_t* dst = u.coverage.data() + static_cast<size_t>(r + dy) * u.width + dx;
            const uint8_t* src = img->coverage.data() + static_cast<size_t>(r) * img->width;
            for (int c = 0; c < img->width; ++c) dst[c] = std::max(dst[c], src[c]);
        }
    }
    return u;
}

}  // namespace

bool renderGlyph(FT_Face face, uint32_t glyphIndex, Paint paint, int strokeWidth, GlyphImage& out) {
    out = GlyphImage();
    if (!face || FT_Load_Glyph(face, glyphIndex, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
    if (paint == Paint::Fill || strokeWidth <= 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        // Filled only: rendered in the face's own slot, no glyph copy.
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
        copyBitmap(face->glyph->bitmap, face->glyph->bitmap_left, face->glyph->bitmap_top, out);
        return true;
    }
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face->glyph, &glyph) != 0) return false;
    FT_Glyph border = nullptr;
    if (FT_Glyph_Copy(glyph, &border) != 0) {
        FT_Done_Glyph(glyph);
        return false;
    }
    FT_Stroker stroker = nullptr;
    if (FT_Stroker_New(face->glyph->library, &stroker) != 0) {
        FT_Done_Glyph(glyph);
        FT_Done_Glyph(border);
        return false;
    }
    // The radius is half the width, in 26.6 units.
    FT_Stroker_Set(stroker, static_cast<FT_Fixed>(strokeWidth) * 32, FT_STROKER_LINECAP_ROUND,
                   FT_STROKER_LINEJOIN_ROUND, 0);
    const bool strokedOk = FT_Glyph_Stroke(&border, stroker, 1) == 0;
    FT_Stroker_Done(stroker);
    GlyphImage line;
    const bool lineOk = strokedOk ? rasterise(border, line) : (FT_Done_Glyph(border), false);
    if (paint == Paint::Stroke) {
        FT_Done_Glyph(glyph);
        out = std::move(line);
        return lineOk;
    }
    GlyphImage fill;
    const bool fillOk = rasterise(glyph, fill);
    out = unite(fill, line);
    return fillOk || lineOk;
}

}  // namespace platform::text
