#pragma once
// Text to CPU bitmaps with layout rectangles, for the 2D text filter and the
// 2D engine's text: whole-text bitmaps, glyph atlases and the neon and shake
// layouts (VQETextBitmapType).  The style's font file, when named, is opened
// as given: a caller that takes it from a package confines it first.

#include <cstdint>

#include "render_core/framework/text/TextBitmapTypes.h"

namespace VQE {

class TextCreator {
public:
    // UTF-8 text of `length` bytes.  0 with the result filled; -1 for empty or
    // malformed text, a null style or result, an unknown type, and (types 0,
    // 1, 3, 5) when nothing can be laid out.  Types 2 and 4 answer 0 once the
    // text decodes; the result's bitmap is null when they produced nothing.
    // On -1 the result is untouched.
    static int generateBitmapUTF8(const char* text, int length, const VQETextLayoutParam* param,
                                  VQETextBitmapResult* result, VQETextBitmapType type);
    // UTF-32 text of `length` code points; values above U+10FFFF and
    // surrogates are malformed.
    static int generateBitmapUTF32(const uint32_t* text, int length, const VQETextLayoutParam* param,
                                   VQETextBitmapResult* result, VQETextBitmapType type);
};

}  // namespace VQE
