#include "render_core/framework/text/GlyphString.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>

#include <algorithm>
#include <cstring>

namespace VRC {

namespace {

bool isNeutral(hb_script_t s) { return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED; }

}  // namespace

GlyphString::~GlyphString() { release(); }

void GlyphString::release() {
    for (RCRunInfo& run : m_runs) {
        if (run.buffer) hb_buffer_destroy(run.buffer);
    }
    m_runs.clear();
    for (auto& entry : m_glyphImages) delete entry.second;
    m_glyphImages.clear();
    m_lines.clear();
    m_codePoints.clear();
    m_glyphIndices.clear();
    m_glyphCharacters.clear();
    m_glyphClusters.clear();
    m_geometries.clear();
    m_scripts.clear();
    m_glyphCount = 0;
    m_state = EMPTY;
}

bool GlyphString::init(const unsigned* codePoints, int count, FT_Face face, int lineWidth,
                       int letterSpacing, int split, int textIndent) {
    release();
    m_face = face;
    m_lineWidth = lineWidth;
    m_letterSpacing = letterSpacing;
    m_split = split;
    m_textIndent = textIndent;
    if (count <= 0 || !codePoints) return false;
    const size_t n = static_cast<size_t>(count);
    m_glyphIndices.resize(n);
    m_geometries.resize(n);
    m_scripts.resize(n);
    m_codePoints.assign(codePoints, codePoints + n);
    m_glyphCharacters = m_codePoints;
    m_glyphCount = count;
    m_state = TEXT_SET;
    return true;
}

bool GlyphString::analyze(bool resolveScripts, bool) {
    if (m_state != TEXT_SET) return false;
    const int n = static_cast<int>(m_codePoints.size());
    hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
    for (int i = 0; i < n; ++i) m_scripts[i] = hb_unicode_script(funcs, m_codePoints[i]);

    if (resolveScripts) {
        int firstReal = -1;
        for (int i = 0; i < n; ++i) {
            if (!isNeutral(m_scripts[i])) {
                firstReal = i;
                break;
            }
        }
        if (firstReal >= 0) {
            for (int i = 0; i < firstReal; ++i) m_scripts[i] = m_scripts[firstReal];
            hb_script_t last = m_scripts[firstReal];
            for (int i = firstReal + 1; i < n; ++i) {
                if (isNeutral(m_scripts[i]))
                    m_scripts[i] = last;
                else
                    last = m_scripts[i];
            }
        }
    }

    m_runs.clear();
    for (int i = 0; i < n;) {
        int j = i + 1;
        while (j < n && m_scripts[j] == m_scripts[i]) ++j;
        RCRunInfo run;
        run.start = i;
        run.end = j;
        run.direction = m_direction;
        run.script = m_scripts[i];
        m_runs.push_back(run);
        i = j;
    }
    m_state = ANALYSED;
    return true;
}

bool GlyphString::shapeHarfBuzz(bool loadImages) {
    if (m_state != ANALYSED) return false;
    // The HarfBuzz face (its layout tables) is kept with the FreeType face, so
    // shaping again with the same face reads no table twice; the font scales
    // the font's own metrics to the face's size, unhinted, in 26.6 pixels.
    hb_face_t* face = hb_ft_face_create_cached(m_face);
    hb_font_t* font = hb_font_create(face);
    hb_face_destroy(face);  // the font keeps its own reference
    if (m_face->size) {
        const auto scale = [&](FT_Fixed s) {
            return static_cast<int>((static_cast<uint64_t>(s) * m_face->units_per_EM + (1u << 15)) >> 16);
        };
        hb_font_set_scale(font, scale(m_face->size->metrics.x_scale), scale(m_face->size->metrics.y_scale));
    }

    for (RCRunInfo& run : m_runs) {
        run.buffer = hb_buffer_create();
        hb_buffer_set_direction(run.buffer, run.direction);
        hb_buffer_set_script(run.buffer, run.script);
        const int len = run.end - run.start;
        hb_buffer_add_utf32(run.buffer, m_codePoints.data() + run.start, len, 0, len);
        hb_shape(font, run.buffer, nullptr, 0);
        run.glyphInfos = hb_buffer_get_glyph_infos(run.buffer, &run.glyphCount);
        run.glyphPositions = hb_buffer_get_glyph_positions(run.buffer, nullptr);
    }

    m_glyphIndices.clear();
    m_glyphCharacters.clear();
    m_glyphClusters.clear();
    m_geometries.clear();
    std::vector<hb_script_t> glyphScripts;
    for (const RCRunInfo& run : m_runs) {
        for (unsigned g = 0; g < run.glyphCount; ++g) {
            const hb_glyph_info_t& info = run.glyphInfos[g];
            const hb_glyph_position_t& pos = run.glyphPositions[g];
            // Clusters index the run's own text; clamp against a misbehaving shaper.
            const int source = std::min(run.start + static_cast<int>(info.cluster), run.end - 1);
            m_glyphIndices.push_back(info.codepoint);
            m_glyphCharacters.push_back(m_codePoints[source]);
            m_glyphClusters.push_back(source);
            glyphScripts.push_back(m_scripts[source]);
            RCGeometry geo;
            geo.xOffset = pos.x_offset >> 6;
            geo.yOffset = pos.y_offset >> 6;
            geo.xAdvance = pos.x_advance >> 6;
            geo.yAdvance = pos.y_advance >> 6;
            geo.shapedXAdvance = pos.x_advance;
            geo.shapedXOffset = pos.x_offset;
            geo.shapedYOffset = pos.y_offset;
            m_geometries.push_back(geo);
        }
    }
    m_scripts = std::move(glyphScripts);
    m_glyphCount = static_cast<int>(m_glyphIndices.size());

    if (loadImages) loadGlyphImages();
    hb_font_destroy(font);
    for (RCRunInfo& run : m_runs) {
        hb_buffer_destroy(run.buffer);
        run.buffer = nullptr;
        run.glyphInfos = nullptr;
        run.glyphPositions = nullptr;
        run.glyphCount = 0;
    }
    m_state = SHAPED;
    return true;
}

void GlyphString::loadGlyphImages() {
    if (!m_face) return;
    for (int i = 0; i < m_glyphCount; ++i) {
        const uint32_t index = m_glyphIndices[i];
        if (FT_Load_Glyph(m_face, index, FT_LOAD_DEFAULT) != 0) continue;
        FT_GlyphSlot slot = m_face->glyph;
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
        RCGeometry& geo = m_geometries[i];
        geo.left = slot->bitmap_left;
        geo.top = slot->bitmap_top;
        geo.xAdvance = static_cast<int>(slot->advance.x >> 6);
        if (m_glyphImages.count(index)) continue;
        const FT_Bitmap& bm = slot->bitmap;
        const int rows = static_cast<int>(bm.rows);
        const int width = static_cast<int>(bm.width);
        auto* img = new _Bitmap(rows, width);
        // Copy row by row: FreeType may pad rows (pitch) or store them bottom-up.
        const int pitch = bm.pitch;
        for (int r = 0; r < rows && img->data; ++r) {
            const unsigned char* src =
                pitch >= 0 ? bm.buffer + static_cast<ptrdiff_t>(r) * pitch
                           : bm.buffer + static_cast<ptrdiff_t>(rows - 1 - r) * (-pitch);
            std::memcpy(img->data + static_cast<size_t>(r) * width, src, static_cast<size_t>(width));
        }
        m_glyphImages[index] = img;
    }
}

bool GlyphString::layout() {
    if (m_state == EMPTY) return false;
    if (m_state < SHAPED) return false;
    m_lines.clear();
    const int count = m_glyphCount;
    int n = 0;   // line start
    int k = -1;  // break candidate
    int w = 0;
    int b = 0;
    while (true) {
        if (b >= count) {
            m_lines.push_back(newLine(n, count));
            m_state = LAID_OUT;
            return true;
        }
        const uint32_t ch = m_glyphCharacters[b];
        if (m_split == 1 && ch == 32) {
            if (b == n) {
                ++n;
                ++b;
                continue;
            }
            k = b;
        }
        if (ch == 10) {
            m_lines.push_back(newLine(n, b));
            k = b;
            n = b + 1;
            b = n;
            w = 0;
            continue;
        }
        w += m_geometries[b].xAdvance + m_letterSpacing;
        if (b == 0) w += m_textIndent;
        if (m_lineWidth >= 1 && w > m_lineWidth) {
            if (b == n) {
                m_lines.clear();
                return false;
            }
            if (k > n) {
                m_lines.push_back(newLine(n, k));
                n = k + 1;
                b = n;
            } else {
                m_lines.push_back(newLine(n, b));
                n = b;
            }
            w = 0;
            continue;
        }
        ++b;
    }
}

RCLineInfo GlyphString::newLine(int start, int end) const {
    RCLineInfo line;
    line.start = start;
    line.end = end;
    int pen = 0;
    int top = 0, bottom = 0;
    bool any = false;
    int left = 0, right = 0;
    for (int g = start; g < end; ++g) {
        const RCGeometry& geo = m_geometries[g];
        const _Bitmap* img = image(g);
        const int iw = img ? img->width : 0;
        const int ih = img ? img->height : 0;
        const int t = geo.yOffset + geo.top;
        top = std::max(top, t);
        bottom = std::min(bottom, t - ih);
        const int x = geo.left + pen + geo.xOffset;
        if (!any) {
            left = x;
            right = x + iw;
            any = true;
        } else {
            left = std::min(left, x);
            right = std::max(right, x + iw);
        }
        pen += geo.xAdvance + m_letterSpacing;
    }
    if (left < right) {
        line.width = right - left;
        line.left = left;
    }
    line.top = top;
    line.bottom = bottom;
    line.height = top - bottom;
    return line;
}

void GlyphString::clearGlyph(int i) {
    if (i < 0 || i >= static_cast<int>(m_geometries.size())) return;
    m_geometries[i] = RCGeometry();
}

const _Bitmap* GlyphString::image(int i) const {
    if (i < 0 || i >= static_cast<int>(m_glyphIndices.size())) return nullptr;
    auto it = m_glyphImages.find(m_glyphIndices[i]);
    return it == m_glyphImages.end() ? nullptr : it->second;
}

int GlyphString::metricsHeight() const {
    if (!m_face || !m_face->size) return 0;
    return static_cast<int>(m_face->size->metrics.height >> 6);
}

int GlyphString::metricsAscender() const {
    if (!m_face || !m_face->size) return 0;
    return static_cast<int>(m_face->size->metrics.ascender >> 6);
}

}  // namespace VRC
