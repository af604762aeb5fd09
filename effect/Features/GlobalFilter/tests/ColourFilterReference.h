#pragma once
// CPU reference of the colour filter passes, the oracle of the drawing tests.
// Textures are sampled as GL samples them with linear filtering and
// clamp-to-edge wrapping; results are rounded to 8 bits as GL stores them.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace calv_test {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

// An RGBA image with float channels in [0, 1]; row 0 is texture y 0.
struct FloatImage {
    int width = 0;
    int height = 0;
    std::vector<float> data;  // 4 floats a pixel

    static FloatImage fromRgba8(const unsigned char* rgba, int width, int height);
    // Loads a PNG the way the engine's texture loader does (alpha
    // premultiplied, grey and RGB expanded to opaque RGBA).
    static FloatImage load(const std::string& path);
    Rgba texel(int x, int y) const;
    Rgba sample(float u, float v) const;  // linear, clamp to edge
};

struct ColourFilterParams {
    int leftKind = 1;
    int rightKind = 1;
    bool pair = false;  // the pair pass: no active area, no un-premultiply
    float leftIntensity = 1.f;
    float rightIntensity = 1.f;
    int leftMode = 1;
    int rightMode = 1;
    float position = 1.f;
    std::array<float, 4> activeArea{0.f, 1.f, 0.f, 1.f};
};

// The 3D lookup of one colour in a 512 x 512 table (u: colour in [0, 1]).
Rgba lookup(const FloatImage& table, float r, float g, float b);

// The filtered frame as RGBA8, row 0 first.
std::vector<unsigned char> renderReference(const ColourFilterParams& p, const FloatImage& frame,
                                           const FloatImage& left, const FloatImage& right);

}  // namespace calv_test
