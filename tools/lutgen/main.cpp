// lutgen: writes the images of the built-in colour filters and the example
// beauty folders' tables (brightening, grey curve, 4 x 4 origin and skin).
//
//   lutgen <kind> <out.png>
//
// Lookup tables (identity, warm, mono, brighten) sample a colour transform on the
// 512 x 512 layout of 8 x 8 tiles (LookupTableLayout.h): the texel of levels
// (r, g, b) holds transform(r / 63, g / 63, b / 63).  "overlay" is the image of
// the two-colour filter: a 256 x 256 diagonal gradient between two colours with
// partial alpha.  "neutral" is a 4 x 4 grey picture for filters that load an
// image without reading it.  Output is deterministic, so the shipped images
// can be checked against a fresh run.

#include <stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "effect/Features/Beauty/filters/BeautyLookupTables.h"
#include "effect/Features/GlobalFilter/LookupTableLayout.h"

namespace {

struct Rgb {
    float r, g, b;
};

using Transform = std::function<Rgb(Rgb)>;

float clamp01(float v) { return std::min(1.f, std::max(0.f, v)); }
unsigned char toByte(float v) { return static_cast<unsigned char>(std::lround(clamp01(v) * 255.f)); }

Rgb identity(Rgb c) { return c; }

// Lifts red and the low mids, keeps green, pulls blue down: a warm grade.
Rgb warm(Rgb c) {
    return Rgb{clamp01(c.r + 0.15f * c.r * (1.f - c.r) + 0.03f), clamp01(c.g + 0.04f * c.g * (1.f - c.g)),
               clamp01(c.b * 0.82f + 0.02f)};
}

// Lifts the mids of every channel a little more than the ends, with a touch
// of warmth: the brightening table of the example beauty folder.
Rgb brighten(Rgb c) {
    auto lift = [](float v, float k) { return clamp01(v + k * v * (1.f - v) + 0.01f); };
    return Rgb{lift(c.r, 0.26f), lift(c.g, 0.22f), lift(c.b, 0.18f)};
}

// Rec. 601 luma on all three channels.
Rgb mono(Rgb c) {
    const float y = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    return Rgb{y, y, y};
}

bool writeTable(const Transform& transform, const char* out) {
    using namespace VQE::LookupTableLayout;
    std::vector<unsigned char> pixels(SIZE * SIZE * 3);
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            const Lattice l = latticeAt(x, y);
            const Rgb c = transform(Rgb{l.r / 63.f, l.g / 63.f, l.b / 63.f});
            unsigned char* p = &pixels[(y * SIZE + x) * 3];
            p[0] = toByte(c.r);
            p[1] = toByte(c.g);
            p[2] = toByte(c.b);
        }
    }
    return stbi_write_png(out, SIZE, SIZE, 3, pixels.data(), SIZE * 3) != 0;
}

// Straight (not premultiplied) RGBA: the image loader premultiplies.
bool writeOverlay(const char* out) {
    constexpr int n = 256;
    const Rgb from{1.0f, 0.55f, 0.2f};
    const Rgb to{0.35f, 0.25f, 0.85f};
    std::vector<unsigned char> pixels(n * n * 4);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const float t = (x + y) / float(2 * (n - 1));
            unsigned char* p = &pixels[(y * n + x) * 4];
            p[0] = toByte(from.r + (to.r - from.r) * t);
            p[1] = toByte(from.g + (to.g - from.g) * t);
            p[2] = toByte(from.b + (to.b - from.b) * t);
            p[3] = toByte(0.35f + 0.4f * y / float(n - 1));
        }
    }
    return stbi_write_png(out, n, n, 4, pixels.data(), n * 4) != 0;
}

// The Tolvane beauty tables (layouts in BeautyLookupTables.h), RGBA.
bool writeRgba(const std::vector<uint8_t>& pixels, int w, int h, const char* out) {
    return stbi_write_png(out, w, h, 4, pixels.data(), w * 4) != 0;
}

// A gentle S-curve that lifts the mids: the grey curve.
float grayCurve(float l) { return clamp01(l + 0.12f * std::sin(3.14159265f * l) * (1.f - l)); }

// The origin table: nearly neutral, a little more saturation.
VQE::BeautyLookupTables::Rgb origin(VQE::BeautyLookupTables::Rgb c) {
    const float y = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    return {clamp01(y + (c.r - y) * 1.08f), clamp01(y + (c.g - y) * 1.08f), clamp01(y + (c.b - y) * 1.08f)};
}

// The skin table: warms and lightens reddish colours.
VQE::BeautyLookupTables::Rgb skin(VQE::BeautyLookupTables::Rgb c) {
    const float reddish = clamp01((c.r - c.b) * 2.f);
    return {clamp01(c.r + 0.05f * reddish), clamp01(c.g + 0.03f * reddish), clamp01(c.b + 0.01f * reddish)};
}

bool writeNeutral(const char* out) {
    std::vector<unsigned char> pixels(4 * 4 * 3, 128);
    return stbi_write_png(out, 4, 4, 3, pixels.data(), 4 * 3) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: lutgen identity|warm|mono|brighten|gray|origin4x4|skin4x4|overlay|neutral <out.png>\n");
        return 2;
    }
    const std::string kind = argv[1];
    const char* out = argv[2];
    bool ok = false;
    if (kind == "identity") {
        ok = writeTable(identity, out);
    } else if (kind == "warm") {
        ok = writeTable(warm, out);
    } else if (kind == "mono") {
        ok = writeTable(mono, out);
    } else if (kind == "brighten") {
        ok = writeTable(brighten, out);
    } else if (kind == "gray") {
        ok = writeRgba(VQE::BeautyLookupTables::grayCurve(grayCurve), 256, 1, out);
    } else if (kind == "origin4x4") {
        ok = writeRgba(VQE::BeautyLookupTables::table4x4(origin), 256, 256, out);
    } else if (kind == "skin4x4") {
        ok = writeRgba(VQE::BeautyLookupTables::table4x4(skin), 256, 256, out);
    } else if (kind == "overlay") {
        ok = writeOverlay(out);
    } else if (kind == "neutral") {
        ok = writeNeutral(out);
    } else {
        std::fprintf(stderr, "lutgen: unknown kind %s\n", kind.c_str());
        return 2;
    }
    if (!ok) {
        std::fprintf(stderr, "lutgen: cannot write %s\n", out);
        return 1;
    }
    return 0;
}
