#pragma once
// Items, face points and frames shared by the parametric distortion tests.

#include <cmath>
#include <memory>
#include <vector>

#include "effect/Features/FaceDistortionV2/DistortionPrimitives.h"
#include "effect/Features/FaceDistortionV2/FaceDistortionV2FilterGroup.h"
#include "effect/Features/FaceDistortionV2/FaceDistortionV2Types.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"

namespace fdv2_test {

// An item of `type` centred on landmark `c`, radii from true distances of
// landmark pairs, primitive defaults for the rest.
inline VQE::vqe_face_distortionV2_item_st item(int type, int c, int r1, int r2, float rs = 1.f) {
    VQE::vqe_face_distortionV2_item_st it;
    it.type = type;
    it.c_idx1 = it.c_idx2 = it.c_idx3 = c;
    it.rx_cood = it.ry_cood = 2;
    it.rx_idx1 = it.ry_idx1 = r1;
    it.rx_idx2 = it.ry_idx2 = r2;
    it.rx_scale = it.ry_scale = rs;
    it.scale_x = it.scale_y = 0.5f;
    it.range_min = -1.f;
    it.range_max = 1.f;
    it.ext_s0_x = it.ext_s0_y = 0.5f;
    it.ext_px = it.ext_py = 0.8f;
    it.ext_curve0_x = it.ext_curve0_y = it.ext_curve1_x = it.ext_curve1_y = 2.f;
    it.curve = 1.5f;
    it.t_scale = 0.4f;
    it.t_idx1 = it.t_idx2 = it.t_idx3 = c;
    return it;
}

// The face's points normalised by the frame size, 2 floats each.
inline std::vector<float> normalised(const VQE::FixedFace& face, int w, int h) {
    std::vector<float> p;
    for (const auto& q : face.points) {
        p.push_back(q.x / static_cast<float>(w));
        p.push_back(q.y / static_cast<float>(h));
    }
    return p;
}

// Colour ramps under slow waves (period 96 pixels): smooth enough that a
// half-size coordinate map and a direct pass agree closely.
inline std::vector<unsigned char> smooth(int w, int h) {
    std::vector<unsigned char> p(static_cast<size_t>(w * h * 4));
    const double k = 2.0 * 3.14159265358979 / 96.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* px = &p[static_cast<size_t>((y * w + x) * 4)];
            px[0] = static_cast<unsigned char>(std::lround(128.0 + 100.0 * std::sin(k * x) * std::cos(k * y)));
            px[1] = static_cast<unsigned char>(30 + (x * 190) / w);
            px[2] = static_cast<unsigned char>(30 + (y * 190) / h);
            px[3] = 255;
        }
    return p;
}

// Pixels whose largest channel difference exceeds `tol`.
inline long over(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int tol) {
    long n = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        for (int k = 0; k < 4; ++k)
            if (std::abs(int(a[i + k]) - int(b[i + k])) > tol) {
                ++n;
                break;
            }
    return n;
}

}  // namespace fdv2_test
