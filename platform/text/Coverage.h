#pragma once
// Coverage planes of the platform text layout and their composition into the
// output bitmaps: glyph images stamped into an 8-bit plane, the Gaussian
// shadow over a plane, and painting a plane in a colour into 8-bit alpha or
// premultiplied RGBA (bytes R, G, B, A).  Colours are 0xRRGGBBAA.

#include <cstdint>

namespace platform::text {

struct GlyphImage;

// The largest shadow blur radius, in pixels: wider blurs cost much and show nothing new.
constexpr float kMaxShadowRadius = 64.0f;

// A width x height 8-bit plane, rows packed.
struct CoveragePlane {
    uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
};

// Stamps a glyph image with its pen at (x, baseline y), y down, keeping the
// larger coverage where images overlap; parts outside the plane are clipped.
void stampGlyph(CoveragePlane plane, const GlyphImage& image, int x, int baselineY);

// Blurs the plane in place with a Gaussian of standard deviation radius / 2
// (the radius clamped to [0, kMaxShadowRadius]); a radius below 0.5 leaves it.
void blurCoverage(CoveragePlane plane, float radius);

// The blur's kernel set: an AVX2+FMA form where the processor has it (chosen
// at load), else the portable one; tests may force the portable form.
const char* blurKernelSet();
bool blurAvx2Available();
void forcePortableBlur(bool portable);

// Shifts the plane's contents by (dx, dy) whole pixels (y down); what moves in is empty.
void shiftCoverage(CoveragePlane plane, int dx, int dy);

// Sets every pixel of a 1-byte alpha bitmap to the colour's alpha.
void fillAlpha(uint8_t* alpha, int width, int height, uint32_t rgba);
// Sets every pixel of an RGBA bitmap to the colour, premultiplied.
void fillPremultiplied(uint8_t* pixels, int width, int height, uint32_t rgba);

// Paints the colour through the coverage over the bitmap (source over).
void paintAlpha(uint8_t* alpha, const uint8_t* coverage, int width, int height, uint32_t rgba);
void paintPremultiplied(uint8_t* pixels, const uint8_t* coverage, int width, int height, uint32_t rgba);

}  // namespace platform::text
