#include "render_core/framework/fttext/FTFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H

#include <algorithm>
#include <memory>
#include <mutex>

#include "foundation/log/VQELog.h"
#include "render_core/framework/text/GlyphString.h"
#include "render_core/framework/text/GlyphStringRenderer.h"

namespace VRC {

FT_Library FTFont::m_Library = nullptr;

namespace {

// FreeType requires face creation and destruction on one library to be
// serialised; fonts may live on different render threads.
std::mutex& libraryMutex() {
    static std::mutex m;
    return m;
}

FT_Face openFace(const std::string& path, int faceIndex) {
    std::lock_guard<std::mutex> lock(libraryMutex());
    if (!FTFont::m_Library && FT_Init_FreeType(&FTFont::m_Library) != 0) {
        FTFont::m_Library = nullptr;
        return nullptr;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(FTFont::m_Library, path.c_str(), faceIndex, &face) != 0) return nullptr;
    return face;
}

void closeFace(FT_Face face) {
    if (!face) return;
    std::lock_guard<std::mutex> lock(libraryMutex());
    FT_Done_Face(face);
}

constexpr FT_Int32 kOutlineLoadFlags = FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP;

// Steps 3 to 6 of an outline: orientation, bounds, flattening and advance of
// the glyph loaded (unscaled) into the face's slot.
bool outlineFromSlot(FT_Face face, int fontSize, int steps, float scale,
                     std::vector<std::vector<Vec2>>& contours, BoundingBox& box, float& advance,
                     int& orientation) {
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    if (face->units_per_EM == 0) return false;
    orientation = static_cast<int>(FT_Outline_Get_Orientation(&slot->outline));
    FT_BBox bbox;
    FT_Outline_Get_BBox(&slot->outline, &bbox);
    const float s = static_cast<float>(fontSize) * scale / static_cast<float>(face->units_per_EM);
    bezierOutline(&slot->outline, contours, steps, s);
    box = BoundingBox(Vec3(s * bbox.xMin, s * bbox.yMin, 0.0f), Vec3(s * bbox.xMax, s * bbox.yMax, 0.0f));
    advance = s * static_cast<float>(slot->advance.x);
    return true;
}

Vec2 lerp(const Vec2& a, const Vec2& b, float t) { return a * (1.0f - t) + b * t; }

}  // namespace

void bezierOutline(const FT_Outline* outline, std::vector<std::vector<Vec2>>& contours, int steps,
                   float scale) {
    contours.clear();
    if (!outline) return;
    const int contourCount = outline->n_contours;
    int first = 0;
    for (int c = 0; c < contourCount; ++c) {
        const int last = outline->contours[c];
        const int n = last - first + 1;
        if (n <= 0 || last >= outline->n_points) {
            first = last + 1;
            continue;
        }
        auto P = [&](int k) {
            const int i = ((k % n) + n) % n;
            const FT_Vector& v = outline->points[first + i];
            return Vec2(static_cast<float>(v.x), static_cast<float>(v.y));
        };
        auto tag = [&](int k) {
            const int i = ((k % n) + n) % n;
            return FT_CURVE_TAG(outline->tags[first + i]);
        };
        std::vector<Vec2> poly;
        for (int k = 0; k < n; ++k) {
            const Vec2 prev = P(k - 1), cur = P(k), next = P(k + 1);
            const int t = tag(k);
            if (n < 2 || t == FT_CURVE_TAG_ON) {
                poly.push_back(cur * scale);
            } else if (t == FT_CURVE_TAG_CONIC) {
                Vec2 start = prev;
                if (tag(k - 1) == FT_CURVE_TAG_CONIC) {
                    // Two control points in a row imply an on-curve point halfway.
                    start = (prev + cur) * 0.5f;
                    poly.push_back(start * scale);
                }
                const Vec2 end = tag(k + 1) == FT_CURVE_TAG_CONIC ? (cur + next) * 0.5f : next;
                for (int j = 1; j < steps; ++j) {
                    const float u = static_cast<float>(j) / static_cast<float>(steps);
                    poly.push_back(lerp(lerp(start, cur, u), lerp(cur, end, u), u) * scale);
                }
            } else if (t == FT_CURVE_TAG_CUBIC && tag(k + 1) == FT_CURVE_TAG_CUBIC) {
                const Vec2 c1 = cur, c2 = next, end = P(k + 2);
                // The start point was pushed as an on-curve point already; starting
                // at j = 1 avoids a zero-length edge (a degenerate wall face).
                for (int j = 1; j < steps; ++j) {
                    const float u = static_cast<float>(j) / static_cast<float>(steps);
                    const Vec2 a1 = lerp(prev, c1, u), a2 = lerp(c1, c2, u), a3 = lerp(c2, end, u);
                    poly.push_back(lerp(lerp(a1, a2, u), lerp(a2, a3, u), u) * scale);
                }
            }
            // The second control point of a cubic, and tag 3, add nothing.
        }
        contours.push_back(std::move(poly));
        first = last + 1;
    }
}

FTFont::FTFont() = default;

FTFont::FTFont(const std::string&, int, int) {}

FTFont::~FTFont() {
    closeFace(m_face);
    for (auto& entry : m_fallbackFaces) closeFace(entry.second);
}

bool FTFont::isEqual(Font*) const { return false; }

void FTFont::generate_bitmap(const std::string&, unsigned char**, int&, int&, int) {}

bool FTFont::setFontFilePath(const std::string& path, int faceIndex) {
    if (m_face && path == m_fontFilePath && faceIndex == m_faceIndex) return true;
    closeFace(m_face);
    m_face = openFace(path, faceIndex);
    if (!m_face) return false;
    m_fontFilePath = path;
    m_faceIndex = faceIndex;
    return true;
}

bool FTFont::setFontSize(int pixels) {
    if (!m_face) return false;
    if (pixels < 0 || FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(pixels)) != 0) {
        VQE_LOGE("FTFont::setFontSize:FT_Set_Pixel_Sizes error.\n");
        return false;
    }
    return true;
}

bool FTFont::addFont(const std::string& path, int faceIndex) {
    const auto key = std::make_pair(path, faceIndex);
    if (m_fallbackFaces.count(key)) return true;
    FT_Face face = openFace(path, faceIndex);
    if (!face) return false;
    m_fallbackFaces.emplace(key, face);
    return true;
}

bool FTFont::removeFont(const std::string& path, int faceIndex) {
    auto it = m_fallbackFaces.find(std::make_pair(path, faceIndex));
    if (it != m_fallbackFaces.end()) {
        closeFace(it->second);
        m_fallbackFaces.erase(it);
    }
    return true;
}

bool FTFont::generateOutline(const unsigned& charCode, int fontSize, int steps, float scale,
                             std::vector<std::vector<Vec2>>& contours, BoundingBox& box,
                             float& advance, int& orientation) {
    if (!m_face) return false;
    if (FT_Load_Glyph(m_face, FT_Get_Char_Index(m_face, charCode), kOutlineLoadFlags) != 0) return false;
    return outlineFromSlot(m_face, fontSize, steps, scale, contours, box, advance, orientation);
}

int FTFont::generateOutlineMultiFont(const unsigned& charCode, int fontSize, int steps, float scale,
                                     const std::vector<std::string>& paths,
                                     const std::vector<int>& faceIndices,
                                     std::vector<std::vector<Vec2>>& contours, BoundingBox& box,
                                     float& advance, int& orientation) {
    if (m_fallbackFaces.empty()) return -1;
    FT_Face firstFound = nullptr;
    FT_Face chosen = nullptr;
    FT_UInt glyph = 0;
    int result = 0;
    // Entries without a face index are skipped rather than read past the list.
    const size_t count = std::min(paths.size(), faceIndices.size());
    for (size_t i = 0; i < count; ++i) {
        auto it = m_fallbackFaces.find(std::make_pair(paths[i], faceIndices[i]));
        if (it == m_fallbackFaces.end()) continue;
        if (!firstFound) firstFound = it->second;
        const FT_UInt g = FT_Get_Char_Index(it->second, charCode);
        if (g != 0 && charCode != 0) {
            chosen = it->second;
            glyph = g;
            result = static_cast<int>(i);
            break;
        }
    }
    if (!chosen) {
        if (!firstFound) return -1;
        chosen = firstFound;
        glyph = 0;
        result = 0;
    }
    const FT_UInt px = fontSize > 0 ? static_cast<FT_UInt>(fontSize) : 0;
    if (FT_Set_Pixel_Sizes(chosen, px, px) != 0) return -1;
    if (FT_Load_Glyph(chosen, glyph, kOutlineLoadFlags) != 0) return -1;
    if (!outlineFromSlot(chosen, fontSize, steps, scale, contours, box, advance, orientation)) return -1;
    return result;
}

bool FTFont::generateBitmap(const unsigned char* utf8, int length, unsigned char** pixels, int& width,
                            int& height, int& lineCount) {
    const std::vector<uint32_t> codePoints = utf8toUtf32(utf8, length);
    return generateBitmap(codePoints.data(), static_cast<int>(codePoints.size()), pixels, width, height,
                          lineCount);
}

bool FTFont::generateBitmap(const unsigned* codePoints, int count, unsigned char** pixels, int& width,
                            int& height, int& lineCount) {
    if (!pixels) return false;
    *pixels = nullptr;
    width = height = lineCount = 0;
    if (!m_face) return false;
    GlyphString text;
    const bool hasText = text.init(codePoints, count, m_face, m_lineWidth, m_letterSpacing, m_split,
                                   m_textIndent);
    if (hasText) {
        text.analyze(true, true);
        text.shapeHarfBuzz();
        if (!text.layout()) {
            VQE_LOGE("FTFont::generateBitmap: a glyph does not fit in the line width %d", m_lineWidth);
            return false;
        }
    }
    GlyphStringRenderer renderer(&text, m_textAlignment, m_textIndent, m_lineHeight, m_lineWidth);
    renderer.generateBitmap(pixels, width, height);
    lineCount = static_cast<int>(text.lines().size());
    return true;
}

std::vector<uint32_t> FTFont::utf8toUtf32(const unsigned char* bytes, int length) {
    std::vector<uint32_t> out;
    if (!bytes || length <= 0) return out;
    out.reserve(static_cast<size_t>(length));
    int pending = 0;
    uint32_t acc = 0;
    for (int i = 0; i < length; ++i) {
        const unsigned char b = bytes[i];
        if (b < 0x80) {
            out.push_back(b);
            pending = 0;
        } else if ((b & 0xC0) == 0x80) {
            if (pending > 0) {
                acc = acc * 64 + (b & 0x3F);
                if (--pending == 0) out.push_back(acc);
            } else {
                out.push_back(b);
            }
        } else if ((b & 0xE0) == 0xC0) {
            acc = b & 0x1F;
            pending = 1;
        } else if ((b & 0xF0) == 0xE0 || b >= 0xF8) {
            acc = b & 0x0F;
            pending = 2;
        } else {
            acc = b & 0x07;
            pending = 3;
        }
    }
    return out;
}

}  // namespace VRC
