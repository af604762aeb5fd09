#pragma once
// A CPU reference for drawing tests of deformation meshes: which drawn
// triangle holds a pixel, its barycentric weights there and the source
// position the mesh samples at that pixel; and a bilinear sample of an RGBA8
// image as GL's linear filter with clamp-to-edge takes it.
//
// Positions are pixels; a pixel is probed at its centre (x + 0.5, y + 0.5).
// Triangles are tried in list order and the last that holds the point wins,
// as a later triangle of one draw covers an earlier one.  A point within
// `edge` pixels of a holding triangle's edge is reported as on the edge, so
// tests can leave out the pixels where GL's fill rule decides.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace mesh_probe {

struct Vertex {
    float x, y;  // drawn
    float u, v;  // sampled
};

struct Probe {
    int triangle = -1;                 // index of the first vertex of the triangle in the index list, or -1
    std::array<double, 3> weights{};  // barycentric weights of the triangle's three vertices
    double u = 0, v = 0;              // sampled position
    bool onEdge = false;
};

inline Probe probe(const std::vector<Vertex>& vertices, const std::vector<uint16_t>& indices, size_t first,
                   double px, double py, double edge = 0.01) {
    Probe out;
    for (size_t i = first; i + 2 < indices.size(); i += 3) {
        const Vertex& a = vertices[indices[i]];
        const Vertex& b = vertices[indices[i + 1]];
        const Vertex& c = vertices[indices[i + 2]];
        const double area = (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
        if (std::fabs(area) < 1e-12) continue;
        const auto w = [&](const Vertex& p, const Vertex& q) {
            return ((double(q.x) - p.x) * (py - p.y) - (double(q.y) - p.y) * (px - p.x)) / area;
        };
        const double wa = w(b, c), wb = w(c, a), wc = w(a, b);
        // The weight of a vertex over a pixel distance: area / opposite edge length.
        const double la = std::hypot(double(c.x) - b.x, double(c.y) - b.y);
        const double lb = std::hypot(double(a.x) - c.x, double(a.y) - c.y);
        const double lc = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
        const double da = wa * std::fabs(area) / la, db = wb * std::fabs(area) / lb, dc = wc * std::fabs(area) / lc;
        const double m = std::min({da, db, dc});
        if (m < -edge) continue;
        out.triangle = static_cast<int>(i);
        out.weights = {wa, wb, wc};
        out.u = wa * a.u + wb * b.u + wc * c.u;
        out.v = wa * a.v + wb * b.v + wc * c.v;
        out.onEdge = m < edge;
    }
    return out;
}

// Channel c (0..3) of an RGBA8 image (row 0 first) at the texture position
// (s, t) in [0, 1], linear with clamp to edge, in [0, 1].
inline double bilinear(const std::vector<unsigned char>& rgba, int w, int h, double s, double t, int c) {
    const double x = s * w - 0.5, y = t * h - 0.5;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    const auto at = [&](int xi, int yi) {
        xi = std::clamp(xi, 0, w - 1);
        yi = std::clamp(yi, 0, h - 1);
        return rgba[(static_cast<size_t>(yi) * w + xi) * 4 + static_cast<size_t>(c)] / 255.0;
    };
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
           (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

// Channel c of the image at the pixel position (x, y) that a mesh samples.
inline double samplePixel(const std::vector<unsigned char>& rgba, int w, int h, double x, double y, int c) {
    return bilinear(rgba, w, h, x / w, y / h, c);
}

}  // namespace mesh_probe
