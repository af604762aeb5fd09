#pragma once
// Shared pieces of the distortion drawing tests: face results built from
// fixed faces, a checker frame, and the CPU reference of the keypoint mesh
// (the vertex stage's arithmetic at every grid vertex, then the mesh probe
// and a bilinear sample per pixel).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/FaceDistortion/FaceDistortionCoords.h"
#include "effect/Features/FaceDistortion/FaceDistortionMeshFilter.h"
#include "effect/Features/FaceDistortionV3/tests/FaceWarpTestSupport.h"
#include "effect/Features/FaceDistortionV3/tests/MeshProbe.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"

namespace fd_test {

// The checker frame every face-mesh filter test draws on.
using face_warp_test::checker;

// Smooth waves along both axes (period 24 pixels) over colour ramps.
inline std::vector<unsigned char> waves(int w, int h) {
    std::vector<unsigned char> p(static_cast<size_t>(w * h * 4));
    const double k = 2.0 * 3.14159265358979 / 24.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* px = &p[static_cast<size_t>((y * w + x) * 4)];
            px[0] = static_cast<unsigned char>(std::lround(128.0 + 90.0 * std::sin(k * x) * std::cos(k * y)));
            px[1] = static_cast<unsigned char>(30 + (x * 190) / w);
            px[2] = static_cast<unsigned char>(30 + (y * 190) / h);
            px[3] = 255;
        }
    return p;
}

// A face result holding `faces` (points in frame pixels), with their roll and actions.
inline std::unique_ptr<algorithm_result_face_st> faceResult(const std::vector<VQE::FixedFace>& faces, int w, int h,
                                                            uint32_t actions = 0) {
    std::unique_ptr<algorithm_result_face_st> r(new algorithm_result_face_st());
    r->image_width = w;
    r->image_height = h;
    const int n = std::min<int>(static_cast<int>(faces.size()), algorithm_result_face_st::kMaxFaces);
    r->face_info.face_count = n;
    for (int f = 0; f < n; ++f) {
        AIFaceInfoBase& info = r->face_info.base_infos[f];
        const VQE::FixedFace& face = faces[static_cast<size_t>(f)];
        for (int i = 0; i < 106; ++i) {
            info.points_array[i].x = face.points[static_cast<size_t>(i)].x;
            info.points_array[i].y = face.points[static_cast<size_t>(i)].y;
        }
        info.roll = face.roll;
        info.yaw = face.yaw;
        info.id = face.id;
        info.action = actions;
    }
    return r;
}

inline double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// The vertex stage: where the mesh vertex (x, y) in [0, 1] samples the frame.
inline void displace(const VQE::FaceDistortionUniforms& u, double& x, double& y) {
    const double a = u.aspectRatio;
    for (int f = 0; f < VQE::FaceDistortionUniforms::kMaxFaces; ++f) {
        const double cr = std::cos(u.faceRoll[f]), sr = std::sin(u.faceRoll[f]);
        for (int i = 0; i < VQE::FaceDistortionUniforms::kItemsPerFace && i < u.counts[f]; ++i) {
            const int k = i + VQE::FaceDistortionUniforms::kItemsPerFace * f;
            double s = u.scales[k];
            if (s == 0.0 || u.types[k] == 0) continue;
            const double cx = u.centers[k].x, cy = u.centers[k].y, rx = u.radius[k].x, ry = u.radius[k].y;
            const double vx = x - cx, vy = y - cy;
            const double x1 = vx * cr - vy * sr * a, y1 = vx * sr / a + vy * cr;
            const double e1 = x1 / rx, e2 = y1 / (ry / a);
            const double d = e1 * e1 + e2 * e2;
            if (!(d < 1.0)) continue;
            if (u.types[k] == 1) {
                const double dx = (rx - d * rx) / rx, dy = (ry - d * ry) / ry;
                if (s > 0.0) s = smoothstep(u.mins[k], u.maxs[k], s);
                x = cx + (x - cx) * (1.0 - dx * s * u.intensitys[k]);
                y = cy + (y - cy) * (1.0 - dy * s * u.intensitys[k]);
            } else if (u.types[k] == 2) {
                const double w = 1.0 - d;
                const double shift = s * w * u.intensitys[k];
                const double ds = smoothstep(u.mins[k], u.maxs[k], w);
                x -= shift * std::cos(u.angles[k]) * ds;
                y -= shift * std::sin(u.angles[k]) * ds / (3.0 / 4.0 * a);
            }
        }
    }
}

struct Expected {
    std::vector<unsigned char> rgba;
    std::vector<char> compare;  // 0: on a triangle edge, not compared
};

// The mesh drawn on the CPU over a w x h frame.
inline Expected meshReference(const std::vector<unsigned char>& input, int w, int h,
                              const VQE::FaceDistortionUniforms& u) {
    const int n = VQE::FaceDistortionCoords::kCells;
    // Displaced sampling positions of the (n + 1)^2 grid points.
    std::vector<double> gu(static_cast<size_t>((n + 1) * (n + 1))), gv(gu.size());
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            double x = static_cast<float>(i) / static_cast<float>(n), y = static_cast<float>(j) / static_cast<float>(n);
            displace(u, x, y);
            gu[static_cast<size_t>(i * (n + 1) + j)] = x;
            gv[static_cast<size_t>(i * (n + 1) + j)] = y;
        }
    Expected e{input, std::vector<char>(static_cast<size_t>(w * h), 0)};
    const std::vector<uint16_t> indices = {0, 1, 2, 1, 2, 3};
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            const double cx = px + 0.5, cy = py + 0.5;
            const int i = std::min(n - 1, static_cast<int>(cx / w * n));
            const int j = std::min(n - 1, static_cast<int>(cy / h * n));
            std::vector<mesh_probe::Vertex> cell;
            for (const auto& c : {std::make_pair(i, j), std::make_pair(i + 1, j), std::make_pair(i, j + 1),
                                  std::make_pair(i + 1, j + 1)}) {
                const size_t g = static_cast<size_t>(c.first * (n + 1) + c.second);
                const float gx = static_cast<float>(c.first) / static_cast<float>(n);
                const float gy = static_cast<float>(c.second) / static_cast<float>(n);
                cell.push_back({gx * w, gy * h, static_cast<float>(gu[g] * w), static_cast<float>(gv[g] * h)});
            }
            const mesh_probe::Probe p = mesh_probe::probe(cell, indices, 0, cx, cy);
            if (p.triangle < 0 || p.onEdge) continue;
            const size_t o = static_cast<size_t>(py * w + px);
            e.compare[o] = 1;
            for (int k = 0; k < 4; ++k)
                e.rgba[o * 4 + static_cast<size_t>(k)] = static_cast<unsigned char>(
                    std::lround(std::clamp(mesh_probe::samplePixel(input, w, h, p.u, p.v, k), 0.0, 1.0) * 255.0));
        }
    return e;
}

}  // namespace fd_test
