#pragma once
// A CPU rasteriser of textured triangles over the mesh probe: every pixel
// centre a triangle covers gets that triangle's barycentric weights, and a
// later triangle of the list covers an earlier one, as in one GL draw.  Its
// triangle scan is shared with the references that shade triangle by
// triangle (the makeup parts' tests).
// Pixels within `edge` pixels of the covering triangle's edge are flagged, so
// tests can leave out the pixels where GL's fill rule decides.  Textures are
// sampled at a position in [0, 1] either nearest or bilinear (clamp to edge).

#include <algorithm>
#include <array>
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

// The one scan of the CPU references: every pixel centre within `edge`
// pixels of a triangle, triangle by triangle in list order, is handed to
// visit(first, x, y, weights, distance): first indexes the triangle's first
// vertex in the index list, weights are its barycentric weights at the pixel
// centre and distance the signed pixel distance to its nearest edge
// (negative outside).  Point is any type with float members x and y.
template <class Point, class Visit>
void scanTriangles(const std::vector<Point>& points, const std::vector<uint16_t>& indices, int width, int height,
                   double edge, Visit&& visit) {
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const Point& a = points[indices[i]];
        const Point& b = points[indices[i + 1]];
        const Point& c = points[indices[i + 2]];
        const double area = (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
        if (std::fabs(area) < 1e-12) continue;
        // The weight of a vertex over a pixel distance: area / opposite edge length.
        const double la = std::hypot(double(c.x) - b.x, double(c.y) - b.y);
        const double lb = std::hypot(double(a.x) - c.x, double(a.y) - c.y);
        const double lc = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))) - 1);
        const int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))) + 1);
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))) - 1);
        const int y1 = std::min(height - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))) + 1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const auto w = [&](const Point& p, const Point& q) {
                    return ((double(q.x) - p.x) * (py - p.y) - (double(q.y) - p.y) * (px - p.x)) / area;
                };
                const std::array<double, 3> weights = {w(b, c), w(c, a), w(a, b)};
                const double m = std::min({weights[0] * std::fabs(area) / la, weights[1] * std::fabs(area) / lb,
                                           weights[2] * std::fabs(area) / lc});
                if (m < -edge) continue;
                visit(i, x, y, weights, m);
            }
    }
}

inline Coverage rasterise(const std::vector<Vertex>& vertices, const std::vector<uint16_t>& indices, int width,
                          int height, double edge = 0.05) {
    Coverage out;
    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<size_t>(width) * height, Probe());
    scanTriangles(vertices, indices, width, height, edge,
                  [&](size_t i, int x, int y, const std::array<double, 3>& w, double distance) {
                      const Vertex& a = vertices[indices[i]];
                      const Vertex& b = vertices[indices[i + 1]];
                      const Vertex& c = vertices[indices[i + 2]];
                      Probe& slot = out.pixels[static_cast<size_t>(y) * width + x];
                      slot.triangle = static_cast<int>(i);
                      slot.weights = w;
                      slot.u = w[0] * a.u + w[1] * b.u + w[2] * c.u;
                      slot.v = w[0] * a.v + w[1] * b.v + w[2] * c.v;
                      slot.onEdge = distance < edge;
                  });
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
