#pragma once
// A CPU rasteriser of textured triangles over the mesh probe: every pixel
// centre a triangle covers gets that triangle's barycentric weights, and a
// later triangle of the list covers an earlier one, as in one GL draw.
// Pixels within `edge` pixels of the covering triangle's edge are flagged, so
// tests can leave out the pixels where GL's fill rule decides.  Textures are
// sampled at a position in [0, 1] either nearest or bilinear (clamp to edge).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "effect/Features/FaceDistortionV3/tests/MeshProbe.h"

namespace mesh_probe {

struct Coverage {
    int width = 0, height = 0;
    std::vector<Probe> pixels;  // row y = face pixel row y; triangle -1 where nothing covers
    const Probe& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline Coverage rasterise(const std::vector<Vertex>& vertices, const std::vector<uint16_t>& indices, int width,
                          int height, double edge = 0.05) {
    Coverage out;
    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<size_t>(width) * height, Probe());
    std::vector<uint16_t> one(3);
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const Vertex& a = vertices[indices[i]];
        const Vertex& b = vertices[indices[i + 1]];
        const Vertex& c = vertices[indices[i + 2]];
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))) - 1);
        const int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))) + 1);
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))) - 1);
        const int y1 = std::min(height - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))) + 1);
        one = {indices[i], indices[i + 1], indices[i + 2]};
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                Probe p = probe(vertices, one, 0, x + 0.5, y + 0.5, edge);
                if (p.triangle < 0) continue;
                p.triangle = static_cast<int>(i);
                Probe& slot = out.pixels[static_cast<size_t>(y) * width + x];
                slot = p;
            }
    }
    return out;
}

// The weighted value of a per-vertex attribute of the covering triangle.
inline double interpolate(const Probe& p, const std::vector<uint16_t>& indices, const std::vector<double>& values) {
    const size_t t = static_cast<size_t>(p.triangle);
    return p.weights[0] * values[indices[t]] + p.weights[1] * values[indices[t + 1]] +
           p.weights[2] * values[indices[t + 2]];
}

enum class Sampling { Nearest, Bilinear };

// Channel c of an RGBA8 image (row 0 first) at (s, t) in [0, 1], in [0, 1].
inline double sample(const std::vector<unsigned char>& rgba, int w, int h, double s, double t, int c,
                     Sampling mode) {
    if (mode == Sampling::Bilinear) return bilinear(rgba, w, h, s, t, c);
    const int x = std::clamp(static_cast<int>(std::floor(s * w)), 0, w - 1);
    const int y = std::clamp(static_cast<int>(std::floor(t * h)), 0, h - 1);
    return rgba[(static_cast<size_t>(y) * w + x) * 4 + static_cast<size_t>(c)] / 255.0;
}

}  // namespace mesh_probe
