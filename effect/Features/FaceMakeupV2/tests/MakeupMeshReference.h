#pragma once
// CPU references of the parts that lay a material on a face mesh, evaluated
// in double precision over the triangle rasteriser: the frame is read at the
// pixel centre, the material bilinear at the interpolated material position,
// and the blend of premultiplied colours (normal unless a mode's formula is
// given) is applied as the parts' shaders do.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "effect/Features/FaceDistortionV3/tests/TriangleRaster.h"
#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"

namespace makeup_test {

// One mesh draw: face-pixel positions, material positions, per-vertex opacity.
struct MeshLayer {
    std::vector<mesh_probe::Vertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<double> opacity;

    // Appends a face: its positions (scaled), the standard-face points mapped
    // to material coordinates by (u - x)/w, (v - y)/h (flipped v on request).
    void add(const VQE::FaceBaseV2Param::Points& positions, const VQE::FaceBaseV2Param::Points& uvs,
             const VQE::FaceBaseV2Param::Indices& triangles, double faceOpacity, double rx = 0, double ry = 0,
             double rw = 1, double rh = 1, bool flipV = false, double sx = 1, double sy = 1) {
        const size_t base = vertices.size();
        for (size_t i = 0; i < positions.size() && i < uvs.size(); ++i) {
            double v = (uvs[i].y - ry) / rh;
            if (flipV) v = 1.0 - v;
            vertices.push_back({static_cast<float>(positions[i].x * sx), static_cast<float>(positions[i].y * sy),
                                static_cast<float>((uvs[i].x - rx) / rw), static_cast<float>(v)});
            opacity.push_back(faceOpacity);
        }
        for (uint16_t t : triangles) indices.push_back(static_cast<uint16_t>(t + base));
    }
};

enum class FrameRule { OpaqueOnly, Everywhere, SkipEmpty };

// A blend mode's formula on one unpremultiplied channel: the frame's value
// (base) and the material's (blend) to the blended value.
using ChannelBlend = double (*)(double base, double blend);
inline double normalChannel(double, double blend) { return blend; }
inline double multiplyChannel(double base, double blend) { return base * blend; }

// The loader's premultiplication of an RGBA8 image.
inline std::vector<unsigned char> premultiplied(std::vector<unsigned char> rgba) {
    for (size_t i = 0; i < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3] + 1u;
        for (int c = 0; c < 3; ++c) rgba[i + c] = static_cast<unsigned char>((rgba[i + c] * a) >> 8);
    }
    return rgba;
}

// The blend (normal unless `mode` says otherwise) of a premultiplied frame
// texel and a premultiplied material texel already weighted by intensity
// times opacity.
inline std::array<double, 4> blendNormal(const std::array<double, 4>& src, const std::array<double, 4>& m,
                                         FrameRule rule, ChannelBlend mode = normalChannel) {
    const double sa = src[3] <= 0 ? src[3] + 1e-6 : src[3];
    const double ma = m[3] <= 0 ? m[3] + 1e-6 : m[3];
    std::array<double, 4> out{};
    const double alpha = src[3] + m[3] * (1 - src[3]);
    for (int c = 0; c < 3; ++c) {
        const double S = std::clamp(src[c] / sa, 0.0, 1.0);
        const double M = std::clamp(m[c] / ma, 0.0, 1.0);
        const double B = rule == FrameRule::SkipEmpty && m[3] <= 0.0001 ? src[c] : mode(S, M);
        out[c] = (S + (B - S) * m[3]) * alpha;
    }
    out[3] = alpha;
    if (rule == FrameRule::OpaqueOnly && !(src[3] > 0.99)) return src;
    return out;
}

// The frame with the layer drawn over it; `undecided` marks the pixels on a
// triangle edge, which the comparison takes from `actual`.
inline std::vector<unsigned char> drawLayer(const std::vector<unsigned char>& frame, int w, int h,
                                            const std::vector<unsigned char>& material, int mw, int mh,
                                            const MeshLayer& layer, double intensity, FrameRule rule,
                                            const std::vector<unsigned char>& actual, long* covered = nullptr,
                                            ChannelBlend mode = normalChannel) {
    std::vector<unsigned char> out = frame;
    const mesh_probe::Coverage cover = mesh_probe::rasterise(layer.vertices, layer.indices, w, h);
    long n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const mesh_probe::Probe& p = cover.at(x, y);
            if (p.triangle < 0) continue;
            const size_t i = (static_cast<size_t>(y) * w + x) * 4;
            if (p.onEdge) {
                std::copy(&actual[i], &actual[i + 4], &out[i]);
                continue;
            }
            ++n;
            const double weight = std::clamp(intensity * mesh_probe::interpolate(p, layer.indices, layer.opacity), 0.0, 1.0);
            std::array<double, 4> src{}, m{};
            for (int c = 0; c < 4; ++c) {
                src[c] = frame[i + c] / 255.0;
                m[c] = mesh_probe::sample(material, mw, mh, p.u, p.v, c, mesh_probe::Sampling::Bilinear) * weight;
            }
            const std::array<double, 4> r = blendNormal(src, m, rule, mode);
            for (int c = 0; c < 4; ++c)
                out[i + c] = static_cast<unsigned char>(std::lround(std::clamp(r[c], 0.0, 1.0) * 255.0));
        }
    if (covered) *covered = n;
    return out;
}

// A smooth opaque material (no sharp edges, so bilinear rounding stays small).
inline std::vector<unsigned char> gradientMaterial(int w, int h, unsigned char alpha = 255) {
    std::vector<unsigned char> p(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* px = &p[static_cast<size_t>((y * w + x) * 4)];
            px[0] = static_cast<unsigned char>(40 + (x * 200) / w);
            px[1] = static_cast<unsigned char>(200 - (y * 160) / h);
            px[2] = static_cast<unsigned char>(90 + ((x + y) * 60) / (w + h));
            px[3] = alpha;
        }
    return p;
}

}  // namespace makeup_test
