#pragma once
// CPU copy of the generated distortion shader: each primitive's code block
// applied to the stretched working coordinate of every pixel centre, in
// shader order, from the primitives' own parameter buffers; then a linear
// clamp-to-edge sample of the frame.

#include <algorithm>
#include <cmath>
#include <vector>

#include "effect/Features/FaceDistortionV2/DistortionPrimitives.h"
#include "effect/Features/FaceDistortionV2/FaceDistortionV2Types.h"
#include "effect/Features/FaceDistortionV3/tests/MeshProbe.h"

namespace fdv2_test {

inline double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}
inline double sgn(double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }

// Moves the stretched coordinate (x, y) by one primitive of `kind` (its item type).
inline void applyOne(int kind, const float* P, double a, double& x, double& y) {
    const bool stretch = kind == 8;
    const double ang = stretch ? P[6] : P[10];
    const double enable = stretch ? P[7] : P[11];
    if (enable == 0.0) return;
    const double c = std::cos(ang), s = std::sin(ang);
    const double cx = P[0], cy = P[1] * a + 0.5 - 0.5 * a;
    const double px = x - cx, py = y - cy;
    double dx = px * c + py * s, dy = -px * s + py * c;  // v * mat2(c, s, -s, c)
    const double rx = P[2], ry = P[3];
    const double dist = dx * dx / (rx * rx) + dy * dy / (ry * ry);
    if (!(dist < 1.0)) return;
    const double sx = P[4], sy = P[5], uMin = P[6], uMax = P[7];
    const auto flagOf = [&](double& fx, double& fy) {
        fx = sgn(P[8] * dx);
        fy = sgn(P[9] * dy);
        const double l = std::hypot(sgn(P[8]), sgn(P[9]));
        fx = 1.0 - l + fx * (fx + 1.0) * 0.5;
        fy = 1.0 - l + fy * (fy + 1.0) * 0.5;
    };
    switch (kind) {
        case 1:
        case 2: {
            const double mid = (uMin + uMax) * 0.5;
            double qx = 1.0 - sx * smoothstep(uMin, mid, dist) + sx * smoothstep(mid, uMax, dist);
            double qy = 1.0 - sy * smoothstep(uMin, mid, dist) + sy * smoothstep(mid, uMax, dist);
            double fx, fy;
            flagOf(fx, fy);
            qx = (qx - 1.0) * fx + 1.0;
            qy = (qy - 1.0) * fy + 1.0;
            if (kind == 1) {
                dx *= qx * qx;
                dy *= qy * qy;
            } else {
                dx /= qx;
                dy /= qy;
            }
            break;
        }
        case 3: {
            const double tx = P[6], ty = P[7] * a + 0.5 - 0.5 * a;
            const double q = std::pow(1.0 - dist, sx);
            x -= q * sy * (tx - cx);
            y -= q * sy * (ty - cy);
            return;
        }
        case 4: {
            const double mid = (uMin + uMax) * 0.5;
            const double t = (sx * smoothstep(mid, uMax, dist) - sx * smoothstep(uMin, mid, dist)) / (2.0 * M_PI);
            const double tx = dx * std::cos(t) + dy * std::sin(t), ty = -dx * std::sin(t) + dy * std::cos(t);
            const double d2 = tx * tx / (rx * rx) + ty * ty / (ry * ry);
            dx = d2 > 0 ? tx * dist / d2 : tx;
            dy = d2 > 0 ? ty * dist / d2 : ty;
            break;
        }
        case 5: {
            double fx, fy;
            flagOf(fx, fy);
            double nx = 0, ny = 0;
            if (uMin > 0 && dist > 0) {
                nx = dx * uMin / std::sqrt(dist);
                ny = dy * uMin / std::sqrt(dist);
                dx -= nx;
                dy -= ny;
            }
            double d = smoothstep(uMin, uMax, std::sqrt(dist));
            d = d * d;
            double qx = 1, qy = 1;
            if (d > 0) {
                const double inv[4] = {1.0 / P[16], 1.0 / P[17], 1.0 / P[18], 1.0 / P[19]};
                const double sp[4] = {1 - std::pow(1 - sx, inv[0]), 1 - std::pow(1 - sy, inv[1]),
                                      1 - std::pow(1 - sx, inv[2]), 1 - std::pow(1 - sy, inv[3])};
                const double s0x = 1 - std::pow(1 - P[12], inv[0]), s0y = 1 - std::pow(1 - P[13], inv[1]);
                qx = d >= P[14] ? std::pow(1 - sp[2] + sp[2] * (d - P[14]) / (1 - P[14]), P[18])
                                : std::pow(1 - s0x + d * (s0x - sp[0]) / P[14], P[16]);
                qy = d >= P[15] ? std::pow(1 - sp[3] + sp[3] * (d - P[15]) / (1 - P[15]), P[19])
                                : std::pow(1 - s0y + d * (s0y - sp[1]) / P[15], P[17]);
                qx = (qx - 1) * fx + 1;
                qy = (qy - 1) * fy + 1;
            }
            dx = dx * qx + nx;
            dy = dy * qy + ny;
            break;
        }
        case 8: {
            const double tx0 = P[4] - P[0], ty0 = (P[5] * a + 0.5 - 0.5 * a) - cy;
            const double tvx = tx0 * c + ty0 * s, tvy = -tx0 * s + ty0 * c;
            const double vtx = tvx / rx, vty = tvy / ry;
            const double vkx = (dx - tvx) / rx, vky = (dy - tvy) / ry;
            const double A = vkx * vkx + vky * vky, B = 2 * (vtx * vkx + vty * vky), C = vtx * vtx + vty * vty - 1;
            const double disc = B * B - 4 * A * C;
            if (A > 0 && disc >= 0) {
                const double k = (-B + std::sqrt(disc)) / (2 * A);
                if (k > 0) {
                    dx = (tvx + (dx - tvx) * k) / k;
                    dy = (tvy + (dy - tvy) * k) / k;
                }
            }
            break;
        }
        default:
            return;
    }
    x = dx * c - dy * s + cx;
    y = dx * s + dy * c + cy;
}

// Where the pass samples for the pixel centre (u, v) in [0, 1].
inline void samplePoint(const std::vector<VQE::DistortionBase*>& list, double aspect, double u, double v, double& su,
                        double& sv) {
    double x = u, y = v * aspect + 0.5 - 0.5 * aspect;
    for (VQE::DistortionBase* d : list) applyOne(d->m_item->type, d->GetParams().buffer.get(), aspect, x, y);
    su = x;
    sv = 0.5 + (y - 0.5) / aspect;
}

inline std::vector<unsigned char> reference(const std::vector<unsigned char>& frame, int w, int h,
                                            const std::vector<VQE::DistortionBase*>& list) {
    std::vector<unsigned char> out(frame.size());
    const double aspect = static_cast<double>(h) / w;
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            double su, sv;
            samplePoint(list, aspect, (px + 0.5) / w, (py + 0.5) / h, su, sv);
            for (int k = 0; k < 4; ++k)
                out[(static_cast<size_t>(py) * w + px) * 4 + k] = static_cast<unsigned char>(
                    std::lround(std::clamp(mesh_probe::bilinear(frame, w, h, su, sv, k), 0.0, 1.0) * 255.0));
        }
    return out;
}

}  // namespace fdv2_test
