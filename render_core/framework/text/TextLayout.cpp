#include "render_core/framework/text/TextLayout.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <map>

#include "platform/text/Coverage.h"
#include "platform/text/TextBreaks.h"
#include "render_core/framework/fttext/FTFont.h"
#include "render_core/framework/text/GlyphString.h"

namespace VRC {

namespace {

constexpr uint32_t kEllipsis = 0x2026;
constexpr size_t kCachedFaces = 8;

bool isLineBreak(uint32_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }
bool isSpace(uint32_t c) { return c == ' ' || c == '\t' || c == 0x3000 || c == 0xA0; }

}  // namespace

// The images of one face, keyed by (26.6 size, paint, stroke width, glyph).
struct TextFont::CachedFace {
    using Key = std::pair<std::pair<long, int>, std::pair<int, uint32_t>>;
    std::shared_ptr<FTFont> font;
    long size26 = -1;  // the size the face is set to
    std::map<Key, platform::text::GlyphImage> glyphs;
    size_t glyphBytes = 0;
};

namespace {

// Enough images for a few lines in several sizes; the cache starts afresh
// beyond either bound (large sizes make large images).
constexpr size_t kCachedGlyphs = 2048;
constexpr size_t kCachedGlyphBytes = 8u << 20;

// Opening a face parses the file; each thread keeps its last few faces, keyed
// by path and the file's identity so a replaced file is opened afresh.
std::shared_ptr<TextFont::CachedFace> cachedFace(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    const std::string key = path + '\n' + std::to_string(st.st_size) + ':' + std::to_string(st.st_mtim.tv_sec) +
                            '.' + std::to_string(st.st_mtim.tv_nsec) + ':' + std::to_string(st.st_ino);
    thread_local std::list<std::pair<std::string, std::shared_ptr<TextFont::CachedFace>>> cache;
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->first != key) continue;
        cache.splice(cache.begin(), cache, it);
        return cache.front().second;
    }
    auto font = std::make_shared<FTFont>();
    if (!font->setFontFilePath(path, 0) || !font->hasFace() || !FT_IS_SCALABLE(font->getFace())) return nullptr;
    auto face = std::make_shared<TextFont::CachedFace>();
    face->font = std::move(font);
    cache.emplace_front(key, face);
    if (cache.size() > kCachedFaces) cache.pop_back();
    return face;
}

float fontUnits(FT_Face face, long units, float size) {
    return face->units_per_EM ? static_cast<float>(units) * size / static_cast<float>(face->units_per_EM) : 0.0f;
}

// Sum of advances of [begin, end), trailing white space and the last letter spacing left out.
float measure(const std::vector<LaidGlyph>& glyphs, const std::vector<uint32_t>& text, size_t begin, size_t end,
              float letterSpacing) {
    while (end > begin && glyphs[end - 1].cluster >= 0 && isSpace(text[glyphs[end - 1].cluster])) --end;
    float w = 0.0f;
    for (size_t g = begin; g < end; ++g) w += glyphs[g].advance;
    if (end > begin) w -= letterSpacing;
    return std::max(w, 0.0f);
}

LaidLine makeLine(const std::vector<LaidGlyph>& glyphs, const std::vector<uint32_t>& text, size_t begin, size_t end,
                  float letterSpacing, float size) {
    LaidLine line;
    line.glyphs.assign(glyphs.begin() + static_cast<ptrdiff_t>(begin), glyphs.begin() + static_cast<ptrdiff_t>(end));
    line.width = measure(glyphs, text, begin, end, letterSpacing);
    line.size = size;
    return line;
}

// Greedy breaking of one shaped paragraph.
void breakParagraph(const std::vector<LaidGlyph>& glyphs, const std::vector<uint32_t>& text, float width,
                    bool words, const std::vector<bool>& opportunities, float letterSpacing, float size,
                    std::vector<LaidLine>& lines) {
    const size_t n = glyphs.size();
    size_t start = 0;
    while (start < n) {
        size_t end = start;
        size_t lastBreak = 0;  // 0: none yet
        float w = 0.0f;
        while (end < n) {
            const LaidGlyph& g = glyphs[end];
            const bool boundary = end > start && g.cluster != glyphs[end - 1].cluster;
            if (boundary && (!words || opportunities[static_cast<size_t>(g.cluster)])) lastBreak = end;
            const bool space = isSpace(text[static_cast<size_t>(g.cluster)]);
            if (width > 0.0f && !space && end > start && w + g.advance - letterSpacing > width) break;
            w += g.advance;
            ++end;
        }
        if (end < n) {
            if (lastBreak > start) {
                end = lastBreak;
            } else {
                // No opportunity in the line: cut at the last character boundary.
                size_t cut = end;
                while (cut > start + 1 && glyphs[cut].cluster == glyphs[cut - 1].cluster) --cut;
                end = cut > start ? cut : start + 1;
            }
        }
        lines.push_back(makeLine(glyphs, text, start, end, letterSpacing, size));
        start = end;
        // Spaces at a break belong to the line before.
        while (start < n && isSpace(text[static_cast<size_t>(glyphs[start].cluster)]) && words) {
            lines.back().glyphs.push_back(glyphs[start]);
            ++start;
        }
    }
}

// Per-cluster advances of a shaped paragraph: [cluster start glyph, width].
struct Cluster {
    size_t begin, end;
    float width;
};

std::vector<Cluster> clustersOf(const std::vector<LaidGlyph>& glyphs) {
    std::vector<Cluster> out;
    for (size_t g = 0; g < glyphs.size(); ++g) {
        if (g == 0 || glyphs[g].cluster != glyphs[g - 1].cluster)
            out.push_back({g, g + 1, glyphs[g].advance});
        else {
            out.back().end = g + 1;
            out.back().width += glyphs[g].advance;
        }
    }
    return out;
}

// One line of the paragraph cut to the width with an ellipsis at the head,
// the middle or the tail.
LaidLine truncateParagraph(TextFont& font, const std::vector<LaidGlyph>& glyphs, const std::vector<uint32_t>& text,
                           float width, BreakMode mode, float letterSpacing, uint8_t baseLevel) {
    LaidLine whole = makeLine(glyphs, text, 0, glyphs.size(), letterSpacing, font.size());
    if (width <= 0.0f || whole.width <= width) return whole;
    std::vector<LaidGlyph> ellipsis;
    const uint32_t dots[3] = {'.', '.', '.'};
    const uint32_t mark = kEllipsis;
    if (!shapeRange(font, &mark, 0, 1, letterSpacing, 0, ellipsis, nullptr) || ellipsis.empty() ||
        ellipsis[0].index == 0)
        shapeRange(font, dots, 0, 3, letterSpacing, 0, ellipsis, nullptr);
    float budget = width;
    for (const LaidGlyph& g : ellipsis) budget -= g.advance;
    for (LaidGlyph& g : ellipsis) {
        g.cluster = -1;
        g.level = baseLevel;
    }
    const std::vector<Cluster> clusters = clustersOf(glyphs);
    size_t head = 0, tail = clusters.size();  // kept: [0, head) and [tail, n)
    float used = 0.0f;
    auto fits = [&](const Cluster& c) { return used + c.width <= budget; };
    if (mode == BreakMode::TruncateTail) {
        while (head < tail && fits(clusters[head])) used += clusters[head++].width;
    } else if (mode == BreakMode::TruncateHead) {
        while (tail > head && fits(clusters[tail - 1])) used += clusters[--tail].width;
    } else {
        bool front = true;
        while (head < tail) {
            const Cluster& c = front ? clusters[head] : clusters[tail - 1];
            if (!fits(c)) break;
            used += c.width;
            front ? ++head : --tail;
            front = !front;
        }
    }
    LaidLine line;
    line.size = font.size();
    for (size_t c = 0; c < head; ++c)
        line.glyphs.insert(line.glyphs.end(), glyphs.begin() + clusters[c].begin, glyphs.begin() + clusters[c].end);
    line.glyphs.insert(line.glyphs.end(), ellipsis.begin(), ellipsis.end());
    for (size_t c = tail; c < clusters.size(); ++c)
        line.glyphs.insert(line.glyphs.end(), glyphs.begin() + clusters[c].begin, glyphs.begin() + clusters[c].end);
    float w = 0.0f;
    for (const LaidGlyph& g : line.glyphs) w += g.advance;
    line.width = std::max(0.0f, w - letterSpacing);
    return line;
}

// Display order of a line broken in logical order: from the highest level down
// to the lowest odd one, every run at that level or above is reversed.  White
// space that ends a right-to-left paragraph's line would stand at its left: dropped.
void reorderLine(LaidLine& line, bool rtl, const std::vector<uint32_t>& text) {
    std::vector<LaidGlyph>& g = line.glyphs;
    if (rtl)
        while (!g.empty() && g.back().cluster >= 0 && isSpace(text[static_cast<size_t>(g.back().cluster)])) g.pop_back();
    int highest = 0, lowestOdd = 256;
    for (const LaidGlyph& x : g) {
        highest = std::max<int>(highest, x.level);
        if (x.level & 1) lowestOdd = std::min<int>(lowestOdd, x.level);
    }
    for (int k = highest; k >= lowestOdd && k >= 1; --k) {
        for (size_t i = 0; i < g.size();) {
            if (g[i].level < k) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < g.size() && g[j].level >= k) ++j;
            std::reverse(g.begin() + static_cast<ptrdiff_t>(i), g.begin() + static_cast<ptrdiff_t>(j));
            i = j;
        }
    }
}

}  // namespace

// ------------------------------------------------------------------ TextFont

std::unique_ptr<TextFont> TextFont::open(const std::string& path) {
    std::shared_ptr<CachedFace> face = cachedFace(path);
    if (!face) return nullptr;
    std::unique_ptr<TextFont> text(new TextFont);
    text->m_face = std::move(face);
    text->m_path = path;
    return text;
}

TextFont::~TextFont() = default;

FT_Face TextFont::face() const { return m_face->font->getFace(); }

bool TextFont::setSize(float points) {
    if (!(points > 0.0f) || !std::isfinite(points) || points > 100000.0f) return false;
    const long size = std::lround(points * 64.0f);
    if (size <= 0) return false;
    if (size != m_face->size26) {
        if (FT_Set_Char_Size(face(), 0, size, 72, 72) != 0) {
            m_face->size26 = -1;
            return false;
        }
        m_face->size26 = size;
    }
    m_size = points;
    m_size26 = size;
    return true;
}

void TextFont::applySize() {
    if (m_size26 > 0 && m_size26 != m_face->size26 && FT_Set_Char_Size(face(), 0, m_size26, 72, 72) == 0)
        m_face->size26 = m_size26;
}

float TextFont::ascent() const { return fontUnits(face(), face()->ascender, m_size); }
float TextFont::descent() const { return -fontUnits(face(), face()->descender, m_size); }
float TextFont::leading() const {
    return std::max(0.0f, fontUnits(face(), face()->height, m_size) - ascent() - descent());
}
float TextFont::boxTop() const { return fontUnits(face(), face()->bbox.yMax, m_size); }
float TextFont::boxBottom() const { return fontUnits(face(), face()->bbox.yMin, m_size); }

const platform::text::GlyphImage& TextFont::glyph(uint32_t index, platform::text::Paint paint, int strokeWidth) {
    const CachedFace::Key key{{m_size26, static_cast<int>(paint)}, {strokeWidth, index}};
    auto it = m_face->glyphs.find(key);
    if (it != m_face->glyphs.end()) return it->second;
    if (m_face->glyphs.size() >= kCachedGlyphs || m_face->glyphBytes >= kCachedGlyphBytes) {
        m_face->glyphs.clear();
        m_face->glyphBytes = 0;
    }
    applySize();
    platform::text::GlyphImage image;
    platform::text::renderGlyph(face(), index, paint, strokeWidth, image);
    m_face->glyphBytes += image.coverage.size();
    return m_face->glyphs.emplace(key, std::move(image)).first->second;
}

// ------------------------------------------------------------------ layout

bool shapeRange(TextFont& font, const uint32_t* text, int begin, int end, float letterSpacing, int runBase,
                std::vector<LaidGlyph>& out, int* runCount, bool rightToLeft) {
    out.clear();
    if (end <= begin) {
        if (runCount) *runCount = 0;
        return true;
    }
    font.applySize();
    GlyphString shaped;
    const auto* cps = reinterpret_cast<const unsigned*>(text + begin);
    if (!shaped.init(cps, end - begin, font.face(), 0, 0, 1, 0)) return false;
    shaped.setDirection(rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    if (!shaped.analyze(true, false) || !shaped.shapeHarfBuzz(false)) return false;
    const std::vector<RCGeometry>& geos = shaped.geometries();
    const std::vector<int>& clusters = shaped.glyphClusters();
    const std::vector<RCRunInfo>& runs = shaped.runs();
    out.resize(static_cast<size_t>(shaped.glyphCount()));
    for (size_t g = 0; g < out.size(); ++g) {
        LaidGlyph& lg = out[g];
        lg.index = shaped.glyphIndices()[g];
        lg.cluster = begin + clusters[g];
        lg.advance = static_cast<float>(geos[g].shapedXAdvance) / 64.0f;
        lg.xOffset = static_cast<float>(geos[g].shapedXOffset) / 64.0f;
        lg.yOffset = static_cast<float>(geos[g].shapedYOffset) / 64.0f;
        for (size_t r = 0; r < runs.size(); ++r)
            if (clusters[g] >= runs[r].start && clusters[g] < runs[r].end) lg.run = runBase + static_cast<int>(r);
        // Letter spacing follows each character: the last glyph of its cluster.
        const bool lastOfCluster = g + 1 == out.size() || clusters[g + 1] != clusters[g];
        if (lastOfCluster) lg.advance += letterSpacing;
    }
    if (runCount) *runCount = static_cast<int>(runs.size());
    return true;
}

std::vector<LaidLine> layoutLines(TextFont& font, const std::vector<uint32_t>& text, float width, BreakMode mode,
                                  float letterSpacing) {
    std::vector<LaidLine> lines;
    const int n = static_cast<int>(text.size());
    const bool truncate = mode == BreakMode::TruncateHead || mode == BreakMode::TruncateMiddle ||
                          mode == BreakMode::TruncateTail;
    std::vector<bool> opportunities;
    if (mode == BreakMode::Words) opportunities = platform::text::lineBreakOpportunities(text.data(), n);
    int runBase = 0;
    for (int begin = 0; begin <= n;) {
        int end = begin;
        while (end < n && !isLineBreak(text[static_cast<size_t>(end)])) ++end;
        // Shaped run by run of one direction, kept in logical order for breaking.
        bool rtl = false;
        const std::vector<uint8_t> levels = platform::text::bidiLevels(text.data() + begin, end - begin, &rtl);
        std::vector<LaidGlyph> glyphs;
        for (int a = begin; a < end;) {
            const uint8_t level = levels[static_cast<size_t>(a - begin)];
            int b = a + 1;
            while (b < end && levels[static_cast<size_t>(b - begin)] == level) ++b;
            std::vector<LaidGlyph> part;
            int runs = 0;
            if (!shapeRange(font, text.data(), a, b, letterSpacing, runBase, part, &runs, (level & 1) != 0)) return {};
            runBase += runs;
            if (level & 1) std::reverse(part.begin(), part.end());
            for (LaidGlyph& g : part) g.level = level;
            glyphs.insert(glyphs.end(), part.begin(), part.end());
            a = b;
        }
        const size_t firstLine = lines.size();
        if (glyphs.empty()) {
            LaidLine empty;
            empty.size = font.size();
            lines.push_back(empty);
        } else if (truncate) {
            lines.push_back(truncateParagraph(font, glyphs, text, width, mode, letterSpacing, rtl ? 1 : 0));
        } else {
            breakParagraph(glyphs, text, width, mode == BreakMode::Words, opportunities, letterSpacing, font.size(),
                           lines);
        }
        for (size_t i = firstLine; i < lines.size(); ++i) reorderLine(lines[i], rtl, text);
        if (end >= n) break;
        // "\r\n" is one break.
        begin = end + ((text[static_cast<size_t>(end)] == '\r' && end + 1 < n && text[static_cast<size_t>(end) + 1] == '\n') ? 2 : 1);
        if (begin >= n) break;
    }
    return lines;
}

float alignedOrigin(const LaidLine& line, float width, int align) {
    if (align == 1) return std::max(0.0f, width - line.width);
    if (align == 2) return std::max(0.0f, (width - line.width) * 0.5f);
    return 0.0f;
}

void drawLine(TextFont& font, const LaidLine& line, float x, float baselineY, platform::text::Paint paint,
              int strokeWidth, platform::text::CoveragePlane plane) {
    float pen = x;
    // Glyphs pushed far outside (large negative letter spacing) are not drawn.
    const float reach = static_cast<float>(plane.width) + 65536.0f;
    for (const LaidGlyph& g : line.glyphs) {
        if (!(std::fabs(pen + g.xOffset) < reach) || !(std::fabs(baselineY - g.yOffset) < reach)) {
            pen += g.advance;
            continue;
        }
        const platform::text::GlyphImage& image = font.glyph(g.index, paint, strokeWidth);
        if (image.width > 0)
            platform::text::stampGlyph(plane, image, static_cast<int>(std::lround(pen + g.xOffset)),
                                       static_cast<int>(std::lround(baselineY - g.yOffset)));
        pen += g.advance;
    }
}

platform::text::Paint paintOf(int paintStyle) {
    if (paintStyle == 1) return platform::text::Paint::Stroke;
    if (paintStyle == 2) return platform::text::Paint::FillAndStroke;
    return platform::text::Paint::Fill;
}

}  // namespace VRC
