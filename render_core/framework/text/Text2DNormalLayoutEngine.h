#pragma once
// The platform text layout's plain kinds: the whole text as one bitmap with a
// rectangle per line (alpha or premultiplied RGBA), and the glyph atlas that
// draws every distinct character once with a rectangle per character.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render_core/framework/text/TextBitmapTypes.h"

namespace VRC {
class TextFont;
}

namespace VQE {

// Which font a text style asks for.
enum class TextFontUse { WholeText, Atlas, Decorative };

// The font of a style at no size yet: the system font (oblique for the atlas),
// an installed font named by familyName, or the file fontPath + familyName
// (joined as a path component, or concatenated for the decorative layouts).
// Null when a file was named that is not a font, except for the decorative
// layouts, which keep the system font.  fromFile tells whether the font came
// from a named file.
std::unique_ptr<VRC::TextFont> chooseTextFont(const VQETextLayoutParam& style, TextFontUse use, bool* fromFile);

class Text2DNormalLayoutEngine {
public:
    // Types 0 (alpha) and 1 (premultiplied RGBA).  0 with the result filled, or -1.
    static int generate2DTextBitmapWithText(const std::vector<uint32_t>& text, const VQETextLayoutParam& style,
                                    VQETextBitmapResult* result, int bitmapType);
    // Types 3 (alpha) and 5 (premultiplied RGBA).  0 with the result filled, or -1.
    static int generate2DTextAtals(const std::vector<uint32_t>& text, const VQETextLayoutParam& style,
                                   VQETextBitmapResult* result, int bitmapType);
};

}  // namespace VQE
