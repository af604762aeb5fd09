#pragma once
// The records of the platform text bitmaps: the caller's text style, one
// rectangle record per line or character, the result and the output kinds.
// Plain C layouts in declaration order; scripts see the same field names.

#include <cstdint>

namespace VQE {

// The caller's style.  Colours are 0xRRGGBBAA; the strings are not owned.
struct VQETextLayoutParam {
    char* familyName = nullptr;  // font family, or the font file's name inside fontPath
    char* fontPath = nullptr;    // folder of the font file
    int fontStyle = 0;           // not used by the renderer
    float fontSize = 0.0f;       // point size (one point is one pixel)
    uint32_t textColor = 0;
    uint32_t backColor = 0;
    int paintStyle = 0;        // 1 stroke only, 2 fill and stroke, other values fill only
    float strokeWidth = 0.0f;  // whole pixels are used
    float shadowRadius = 0.0f;  // blur; 0 or less: no shadow
    float shadowDx = 0.0f;      // x right
    float shadowDy = 0.0f;      // y down
    uint32_t shadowColor = 0;
    int lineWidth = 0;  // layout width in pixels; 0: unconstrained
    float letterSpacing = 0.0f;
    float lineSpacingMult = 1.0f;
    float lineSpacingAdd = 0.0f;
    int textAlign = 0;   // 0 left, 1 right, 2 centre
    int maxLine = 0;     // 0: no limit
    int lineBreakMode = 0;
};

// One rectangle: texture fields divided by the bitmap's size; fields an output
// kind does not fill stay 0.
struct VQECharLayoutInfo {
    float texture_left = 0.0f;
    float texture_top = 0.0f;
    float texture_right = 0.0f;
    float texture_bottom = 0.0f;
    float position_left = 0.0f;
    float position_top = 0.0f;
    float position_right = 0.0f;
    float position_bottom = 0.0f;
    uint32_t charId = 0;
    uint32_t charCode = 0;
    bool isEmoji = false;
    float advance = 0.0f;
    float origin = 0.0f;
    float baseline = 0.0f;
};

// Filled for the caller, who owns both buffers: `bitmap` is released with
// free(), `charLayouts` with delete[].
struct VQETextBitmapResult {
    uint8_t* bitmap = nullptr;  // top row first, rows packed
    int width = 0;
    int height = 0;
    int channels = 0;  // bytes per pixel: 1 or 4
    int lineCount = 0;
    VQECharLayoutInfo* charLayouts = nullptr;
    int charLayoutCount = 0;
    int bitmapType = 0;
};

// Fixed to int: callers pass numbers from scripts, and unknown ones must stay representable.
enum VQETextBitmapType : int {
    VQETextBitmapAlpha = 0,         // whole text, 8-bit alpha mask
    VQETextBitmapRGBA = 1,          // whole text, premultiplied RGBA
    VQETextBitmapNeon = 2,          // neon layout, grey, white on black
    VQETextBitmapAtlasAlpha = 3,    // glyph atlas, 8-bit alpha mask
    VQETextBitmapShake = 4,         // shake layout, grey, white on black
    VQETextBitmapAtlasRGBA = 5,     // glyph atlas, premultiplied RGBA
};

}  // namespace VQE
