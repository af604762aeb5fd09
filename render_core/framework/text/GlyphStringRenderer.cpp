#include "render_core/framework/text/GlyphStringRenderer.h"

#include <algorithm>
#include <cstring>

#include "render_core/framework/text/GlyphString.h"

namespace VRC {

GlyphStringRenderer::GlyphStringRenderer(const GlyphString* text, int alignment, int textIndent,
                                         float lineHeight, int lineWidth)
    : m_text(text), m_alignment(alignment), m_lineHeight(lineHeight), m_lineWidth(lineWidth),
      m_textIndent(textIndent) {
    setGlyphString(text);
}

void GlyphStringRenderer::setGlyphString(const GlyphString* text) {
    m_text = text;
    if (!m_text) return;
    const int ascender = m_text->metricsAscender();
    int height = m_text->metricsHeight();
    int baseline = ascender;
    if (m_lineHeight != 0.0f) {
        height = static_cast<int>(m_lineHeight * static_cast<float>(height));
        baseline = ascender + (height - ascender) / 2;
    }
    layout(height, baseline, m_alignment, m_text->letterSpacing());
}

void GlyphStringRenderer::layout(int lineHeight, int baseline, int alignment, int letterSpacing) {
    m_positions.clear();
    m_glyphNumbers.clear();
    m_boundingRect = Rect();
    if (!m_text || m_text->state() < GlyphString::LAID_OUT) {
        m_boundingRect.width = m_lineWidth > 0 ? m_lineWidth : baseline;
        m_boundingRect.height = lineHeight;
        return;
    }
    const std::vector<RCLineInfo>& lines = m_text->lines();
    const std::vector<RCGeometry>& geos = m_text->geometries();

    int W = 0;
    if (m_lineWidth > 0) {
        W = m_lineWidth;
    } else {
        for (size_t i = 0; i < lines.size(); ++i) {
            const int w = i == 0 ? lines[i].width + m_textIndent : lines[i].width;
            W = std::max(W, w);
        }
    }

    int y = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const RCLineInfo& line = lines[i];
        int x = 0;
        if (alignment == 2)
            x = W - line.width;
        else if (alignment == 1)
            x = (W - line.width) / 2;
        else
            x = i == 0 ? m_textIndent : 0;
        x -= line.left;
        for (int g = line.start; g < line.end; ++g) {
            const RCGeometry& geo = geos[g];
            m_positions.emplace_back(x + geo.left + geo.xOffset, y + baseline - geo.top - geo.yOffset);
            m_glyphNumbers.push_back(g);
            x += letterSpacing + geo.xAdvance;
        }
        y += lineHeight;
    }
    m_boundingRect.width = W;
    m_boundingRect.height = static_cast<int>(lines.size()) * lineHeight;
}

void GlyphStringRenderer::generateBitmap(unsigned char** pixels, int& width, int& height) const {
    const int W = std::max(0, m_boundingRect.width);
    const int H = std::max(0, m_boundingRect.height);
    width = W;
    height = H;
    if (!pixels) return;
    const size_t bytes = static_cast<size_t>(W) * static_cast<size_t>(H);
    *pixels = new unsigned char[bytes > 0 ? bytes : 1];
    std::memset(*pixels, 0, bytes > 0 ? bytes : 1);
    if (!m_text) return;
    unsigned char* out = *pixels;
    for (size_t p = 0; p < m_positions.size(); ++p) {
        const _Bitmap* img = m_text->image(m_glyphNumbers[p]);
        if (!img || !img->data) continue;
        const int px = m_positions[p].first, py = m_positions[p].second;
        for (int r = 0; r < img->height; ++r) {
            const int ty = py + r;
            if (ty < 0 || ty >= H) continue;
            for (int c = 0; c < img->width; ++c) {
                const int tx = px + c;
                if (tx < 0 || tx >= W) continue;
                unsigned char& dst = out[static_cast<size_t>(ty) * W + tx];
                dst = std::max(dst, img->data[static_cast<size_t>(r) * img->width + c]);
            }
        }
    }
}

}  // namespace VRC
