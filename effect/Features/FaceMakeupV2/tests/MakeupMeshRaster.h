#pragma once
// A CPU stand-in for GL drawing a textured triangle mesh over the shared
// triangle scan: every pixel centre a triangle covers gets its barycentric
// weights, and the caller's shader turns them into the pixel.  Triangles are
// drawn in list order, so a later one covers an earlier one, as in one GL
// draw.  Pixels within `edge` pixels of a covering triangle's edge are marked
// undecided: GL's fill rule owns them, and tests take GL's value there.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "effect/Features/FaceDistortionV3/tests/TriangleRaster.h"
#include "render_core/core/Vec2.h"

namespace makeup_test {

struct Raster {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;  // starts as the frame the mesh is drawn over
    std::vector<char> undecided;
    long covered = 0;
};

// shade(a, b, c, wa, wb, wc, out): vertex indices, weights, the pixel to write.
using Shader = std::function<void(uint16_t, uint16_t, uint16_t, double, double, double, unsigned char*)>;

inline void rasterise(Raster& r, const std::vector<VRC::Vec2>& positions, const std::vector<uint16_t>& indices,
                      const Shader& shade, double edge = 0.02) {
    if (r.undecided.size() != static_cast<size_t>(r.width * r.height))
        r.undecided.assign(static_cast<size_t>(r.width * r.height), 0);
    mesh_probe::scanTriangles(positions, indices, r.width, r.height, edge,
                              [&](size_t i, int x, int y, const std::array<double, 3>& w, double distance) {
                                  const size_t at = static_cast<size_t>(y * r.width + x);
                                  if (distance < edge) r.undecided[at] = 1;
                                  if (distance < 0) return;
                                  shade(indices[i], indices[i + 1], indices[i + 2], w[0], w[1], w[2], &r.rgba[at * 4]);
                                  ++r.covered;
                              });
}

// GL's value where the reference cannot decide.
inline void takeUndecided(const Raster& r, const std::vector<unsigned char>& actual, std::vector<unsigned char>& want) {
    for (size_t i = 0; i < r.undecided.size(); ++i)
        if (r.undecided[i]) std::copy(&actual[i * 4], &actual[i * 4 + 4], &want[i * 4]);
}

inline unsigned char toByte(double v) {
    return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// Soft stripes (a full period over `period` pixels) in red along x and green
// along y: a displaced read shows as a changed colour.
inline std::vector<unsigned char> stripes(int w, int h, double period) {
    std::vector<unsigned char> out(static_cast<size_t>(w * h * 4));
    const double k = 2.0 * 3.14159265358979 / period;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &out[static_cast<size_t>((y * w + x) * 4)];
            p[0] = toByte(0.5 + 0.4 * std::sin(k * (x + 0.5)));
            p[1] = toByte(0.5 + 0.4 * std::sin(k * (y + 0.5)));
            p[2] = 90, p[3] = 255;
        }
    return out;
}

// An RGBA8 image of one colour.
inline std::vector<unsigned char> solid(int w, int h, std::array<unsigned char, 4> colour) {
    std::vector<unsigned char> out(static_cast<size_t>(w * h * 4));
    for (size_t i = 0; i < out.size(); i += 4) std::copy(colour.begin(), colour.end(), &out[i]);
    return out;
}

}  // namespace makeup_test
