#pragma once
// The platform text layout's decorative kinds: neon (words upper-cased and
// grouped into short lines, each scaled to the full width) and shake (words
// grouped into lines of at most ten characters, long words hyphenated), drawn
// white on black into an 8-bit grey bitmap with one rectangle per line.

#include <cstdint>
#include <memory>
#include <vector>

#include "render_core/framework/text/TextBitmapTypes.h"

namespace VRC {
class TextFont;
}

namespace VQE {

class Text2DLayoutEngine {
public:
    struct Paragraph {
        int alignment = 0;    // 0 left, 1 right, 2 centre
        int breakMode = 0;    // 1 words, 0 characters (the reverse of the whole-text codes)
        float lineSpacing = 0.0f;
    };
    struct LineRect {
        float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    };

    // type 2 neon, 4 shake.  The font is used at its current size.
    Text2DLayoutEngine(int widthConstraint, const std::vector<uint32_t>& source, std::unique_ptr<VRC::TextFont> font,
                       const Paragraph& paragraph, int letterSpacing, int type);
    ~Text2DLayoutEngine();
    Text2DLayoutEngine(const Text2DLayoutEngine&) = delete;
    Text2DLayoutEngine& operator=(const Text2DLayoutEngine&) = delete;

    // Groups the words, lays the lines out and draws them.
    void layout();

    struct Size {
        int width = 0, height = 0;
    };
    int lineCount() const { return static_cast<int>(m_rects.size()); }
    Size bitmapSize() const { return {m_width, m_height}; }
    // The grey bitmap (malloc'ed; null when none could be made); the caller takes it.
    uint8_t* bitmapData();
    const std::vector<LineRect>& lineBounds() const { return m_rects; }
    // The grouped lines, before any wrapping to the width.
    const std::vector<std::vector<uint32_t>>& groupedLines() const { return m_groups; }

    // The grouping rules on their own, over the words of a text.
    static std::vector<std::vector<uint32_t>> groupNeon(const std::vector<std::vector<uint32_t>>& words);
    static std::vector<std::vector<uint32_t>> groupShake(const std::vector<std::vector<uint32_t>>& words);

private:
    float fittingSize(const std::vector<uint32_t>& line);

    int m_constraint;
    std::vector<uint32_t> m_text;
    std::unique_ptr<VRC::TextFont> m_font;
    Paragraph m_paragraph;
    int m_letterSpacing;
    int m_type;
    std::vector<std::vector<uint32_t>> m_groups;
    std::vector<LineRect> m_rects;
    uint8_t* m_bitmap = nullptr;
    int m_width = 0;
    int m_height = 0;
};

// Runs a decorative layout for the style and fills the result; the result's
// bitmap is null when nothing could be drawn.
void generateDecorativeBitmap(const std::vector<uint32_t>& text, const VQETextLayoutParam& style,
                              VQETextBitmapResult* result, int bitmapType);

}  // namespace VQE
