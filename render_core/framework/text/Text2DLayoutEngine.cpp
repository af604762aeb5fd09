#include "render_core/framework/text/Text2DLayoutEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/log/VQELog.h"
#include "platform/text/Coverage.h"
#include "platform/text/TextBreaks.h"
#include "render_core/framework/text/Text2DNormalLayoutEngine.h"
#include "render_core/framework/text/TextLayout.h"

namespace VQE {

namespace {

// The layout rectangle: no decorative bitmap is wider or taller.
constexpr int kLayoutSide = 2048;
// Neon sizes are searched in FreeType's 1/64 point steps between 1 and 10,000
// points, so that every line reaches the full width within a fraction of a pixel.
constexpr int kSizeSteps = 64;
constexpr int kMinSize = 1 * kSizeSteps;
constexpr int kMaxSize = 10000 * kSizeSteps;
// Shake lines hold at most this many characters.
constexpr size_t kShakeLine = 10;

void append(std::vector<uint32_t>& line, const std::vector<uint32_t>& word) {
    if (!line.empty()) line.push_back(' ');
    line.insert(line.end(), word.begin(), word.end());
}

}  // namespace

std::vector<std::vector<uint32_t>> Text2DLayoutEngine::groupNeon(const std::vector<std::vector<uint32_t>>& words) {
    std::vector<std::vector<uint32_t>> lines;
    std::vector<uint32_t> current;
    int group = 0;
    for (const std::vector<uint32_t>& word : words) {
        const size_t limit = (group % 5 == 0 || group % 5 == 3) ? 5 : 9;
        if (current.empty()) {
            current = word;
        } else if (current.size() + word.size() > limit && current.size() > 2) {
            lines.push_back(current);
            ++group;
            current = word;
        } else {
            append(current, word);
        }
    }
    if (!current.empty()) lines.push_back(current);
    return lines;
}

std::vector<std::vector<uint32_t>> Text2DLayoutEngine::groupShake(const std::vector<std::vector<uint32_t>>& words) {
    std::vector<std::vector<uint32_t>> lines;
    std::vector<uint32_t> current;
    for (size_t i = 0; i < words.size();) {
        std::vector<uint32_t> word = words[i];
        if (current.empty() && word.size() > kShakeLine) {
            lines.emplace_back(word.begin(), word.begin() + kShakeLine);
            std::vector<uint32_t> rest{'-'};
            rest.insert(rest.end(), word.begin() + kShakeLine, word.end());
            // The rest is looked at again as a word of its own.
            std::vector<std::vector<uint32_t>> tail{rest};
            tail.insert(tail.end(), words.begin() + static_cast<ptrdiff_t>(i) + 1, words.end());
            std::vector<std::vector<uint32_t>> more = groupShake(tail);
            lines.insert(lines.end(), more.begin(), more.end());
            return lines;
        }
        if (!current.empty() && current.size() + word.size() + 1 > kShakeLine) {
            lines.push_back(current);
            current.clear();
            continue;
        }
        append(current, word);
        ++i;
    }
    if (!current.empty()) lines.push_back(current);
    return lines;
}

Text2DLayoutEngine::Text2DLayoutEngine(int widthConstraint, const std::vector<uint32_t>& source,
                                       std::unique_ptr<VRC::TextFont> font, const Paragraph& paragraph,
                                       int letterSpacing, int type)
    : m_constraint(widthConstraint), m_font(std::move(font)), m_paragraph(paragraph), m_letterSpacing(letterSpacing),
      m_type(type) {
    m_text = type == VQETextBitmapNeon ? platform::text::toUpper(source) : platform::text::capitalizeFirst(source);
}

Text2DLayoutEngine::~Text2DLayoutEngine() { std::free(m_bitmap); }

uint8_t* Text2DLayoutEngine::bitmapData() {
    uint8_t* b = m_bitmap;
    m_bitmap = nullptr;
    return b;
}

float Text2DLayoutEngine::fittingSize(const std::vector<uint32_t>& line) {
    const float width = static_cast<float>(m_constraint);
    auto measured = [&](int steps) {
        if (!m_font->setSize(static_cast<float>(steps) / kSizeSteps)) return INFINITY;
        std::vector<VRC::LaidLine> lines =
            VRC::layoutLines(*m_font, line, 0.0f, VRC::BreakMode::Characters, static_cast<float>(m_letterSpacing));
        return lines.empty() ? INFINITY : lines[0].width;
    };
    int low = kMinSize, high = kMaxSize, answer = kMinSize;
    while (true) {
        const int middle = low + (high - low) / 2;
        const float w = measured(middle);
        if (middle == low || middle == high) {
            answer = w > width ? middle - 1 : middle;
            break;
        }
        if (w > width) {
            high = middle - 1;
        } else if (w < width) {
            low = middle + 1;
        } else {
            answer = middle;
            break;
        }
    }
    return static_cast<float>(std::max(answer, 1)) / kSizeSteps;
}

void Text2DLayoutEngine::layout() {
    m_rects.clear();
    std::free(m_bitmap);
    m_bitmap = nullptr;
    m_width = m_height = 0;
    if (!m_font) return;
    std::vector<std::vector<uint32_t>> words;
    for (const auto& range : platform::text::words(m_text.data(), static_cast<int>(m_text.size())))
        words.emplace_back(m_text.begin() + range.first, m_text.begin() + range.second);
    m_groups = m_type == VQETextBitmapNeon ? groupNeon(words) : groupShake(words);
    if (m_constraint <= 0 || m_constraint > kLayoutSide || m_groups.empty()) {
        VQE_LOGE("text: no decorative layout for width %d and %zu lines", m_constraint, m_groups.size());
        return;
    }
    const float baseSize = m_font->size();
    const VRC::BreakMode mode = m_paragraph.breakMode == 0 ? VRC::BreakMode::Characters : VRC::BreakMode::Words;
    const float W = static_cast<float>(m_constraint);

    // Lines with their sizes and vertical metrics, top to bottom (y down).
    struct Placed {
        VRC::LaidLine line;
        float x, baseline, ascent, descent, leading;
    };
    std::vector<Placed> placed;
    float bottom = 0.0f;  // previous line's descent + leading below its baseline
    bool full = false;    // a line fell below the layout rectangle: no later line is laid out
    for (const std::vector<uint32_t>& group : m_groups) {
        if (full) break;
        const float size = m_type == VQETextBitmapNeon ? fittingSize(group) : baseSize;
        if (!m_font->setSize(size)) continue;
        for (VRC::LaidLine& line : VRC::layoutLines(*m_font, group, W, mode, static_cast<float>(m_letterSpacing))) {
            Placed p{std::move(line), 0.0f, 0.0f, m_font->ascent(), m_font->descent(), m_font->leading()};
            p.baseline = placed.empty() ? p.ascent : bottom + m_paragraph.lineSpacing + p.ascent;
            if (!(p.baseline + p.descent <= static_cast<float>(kLayoutSide))) {
                full = true;
                break;
            }
            p.x = VRC::alignedOrigin(p.line, W, m_paragraph.alignment);
            bottom = p.baseline + p.descent + p.leading;
            placed.push_back(std::move(p));
        }
    }
    if (placed.empty()) return;
    const int height = static_cast<int>(std::ceil(placed.back().baseline + placed.back().descent));
    auto* bitmap = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(m_constraint) * std::max(height, 1), 1));
    if (!bitmap || height <= 0) {
        std::free(bitmap);
        return;
    }
    platform::text::CoveragePlane plane{bitmap, m_constraint, height};
    for (const Placed& p : placed) {
        m_font->setSize(p.line.size);
        VRC::drawLine(*m_font, p.line, p.x, p.baseline, platform::text::Paint::Fill, 0, plane);
    }
    const float firstTop = std::floor(placed[0].baseline - placed[0].ascent - placed[0].leading);
    for (size_t i = 0; i < placed.size(); ++i) {
        const Placed& p = placed[i];
        const float top = std::floor(p.baseline - p.ascent - p.leading);
        LineRect r;
        r.x = std::max(p.x, 0.0f);
        r.width = p.line.width;
        if (m_type == VQETextBitmapShake) {
            r.y = top - firstTop;
            r.height = i + 1 < placed.size()
                           ? std::floor(placed[i + 1].baseline - placed[i + 1].ascent - placed[i + 1].leading) - top
                           : static_cast<float>(height) - r.y + firstTop;
        } else {
            r.y = top;
            r.height = i + 1 < placed.size()
                           ? std::floor(placed[i + 1].baseline - placed[i + 1].ascent - placed[i + 1].leading) - top
                           : p.ascent + p.descent + p.leading;
        }
        m_rects.push_back(r);
    }
    m_bitmap = bitmap;
    m_width = m_constraint;
    m_height = height;
}

void generateDecorativeBitmap(const std::vector<uint32_t>& text, const VQETextLayoutParam& style,
                              VQETextBitmapResult* result, int bitmapType) {
    result->bitmap = nullptr;
    std::unique_ptr<VRC::TextFont> font = chooseTextFont(style, TextFontUse::Decorative, nullptr);
    if (!font || !font->setSize(style.fontSize)) {
        VQE_LOGE("text: no font at size %f for the decorative layout", static_cast<double>(style.fontSize));
        return;
    }
    Text2DLayoutEngine::Paragraph paragraph;
    paragraph.alignment = style.lineWidth > 0 ? style.textAlign : 0;
    paragraph.breakMode = style.lineBreakMode;
    // Spacing beyond the layout rectangle's side only moves lines out of it.
    paragraph.lineSpacing = std::isfinite(style.lineSpacingAdd)
                                ? std::clamp(style.lineSpacingAdd, -static_cast<float>(kLayoutSide), static_cast<float>(kLayoutSide))
                                : 0.0f;
    const float spacing = std::isfinite(style.letterSpacing) ? std::clamp(style.letterSpacing, -1000.0f, 1000.0f) : 0.0f;
    Text2DLayoutEngine engine(style.lineWidth, text, std::move(font), paragraph, static_cast<int>(spacing), bitmapType);
    engine.layout();
    uint8_t* bitmap = engine.bitmapData();
    const int lines = engine.lineCount();
    VQECharLayoutInfo* records = bitmap && lines > 0 ? new (std::nothrow) VQECharLayoutInfo[lines] : nullptr;
    if (!records) {
        std::free(bitmap);
        return;
    }
    const Text2DLayoutEngine::Size size = engine.bitmapSize();
    const float w = static_cast<float>(size.width), h = static_cast<float>(size.height);
    for (int i = 0; i < lines; ++i) {
        const Text2DLayoutEngine::LineRect& r = engine.lineBounds()[static_cast<size_t>(i)];
        records[i].texture_left = r.x / w;
        records[i].texture_top = r.y / h;
        records[i].texture_right = std::min(r.x + r.width, w) / w;
        records[i].texture_bottom = (r.y + r.height) / h;
    }
    result->bitmap = bitmap;
    result->width = size.width;
    result->height = size.height;
    result->channels = 1;
    result->lineCount = lines;
    result->charLayouts = records;
    result->charLayoutCount = lines;
    result->bitmapType = bitmapType;
}

}  // namespace VQE
