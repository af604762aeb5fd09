#include "effect/Features/FaceDistortionV6/DeformationV6.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "effect/Features/FaceDistortionV6/FaceDeformationIndices.h"

namespace VQE {
namespace namespace_pomelold {

namespace {

constexpr float kDegree = 3.1415f / 180.f;

float yawFactor(float absYaw) { return std::min(1.f / (std::cos(absYaw * kDegree) + 0.001f), 10.f); }
VPoint2f_ mid(VPoint2f_ a, VPoint2f_ b) { return (a + b) * 0.5f; }

}  // namespace

float ringReach(int ring, float eyeDistance) {
    if (ring >= kRings - 1) return 1.4142135f;  // beyond the frame's diagonal
    return eyeDistance * 3.5f * static_cast<float>(std::pow((ring + 1) * 0.125, 1.35));
}

void calcDeformationV6(const std::vector<LmRepresentParam_st>& actions, const VPoint2f_* p, float yaw,
                       std::vector<LmAction_st>& out) {
    out.clear();
    if (!p) return;
    const float a = std::fabs(yaw);
    const float angle = a * kDegree;
    const float g = yawFactor(a);
    // A turned face reaches further: the radii grow with it.
    const float f = a < 57.f ? 1.f + std::sin(angle) + 0.001f : g;
    const VPoint2f_ l = p[74], r = p[77];
    const VPoint2f_ axis = (r - l) * 0.25f * g;
    const VPoint2f_ normal{axis.y, -axis.x};
    const float e = Distance(r, l);
    for (const LmRepresentParam_st& in : actions) {
        if (in.anchor < 0 || in.anchor >= kLandmarks) continue;
        LmAction_st o;
        o.start = p[in.anchor] + in.startAlong * axis + in.startAcross * normal;
        o.end = o.start + in.endAlong * axis + in.endAcross * normal;
        o.radius = f * e * in.radiusFactor;
        o.intensity = in.intensity;
        o.type = static_cast<LMActionType>(in.actionType);
        out.push_back(o);
    }
    if (a < 20.f || out.empty()) return;
    // The side turned away is damped: which side an action lies on is read
    // from a line down the nose to the chin.
    const float s = static_cast<float>(std::pow((a - 20.f) / 70.f, 0.3));
    const float u = yaw > 20.f ? 1.f : (yaw < -20.f ? 1.f - s : 1.f);
    const float v = yaw > 20.f ? 1.f - s : 1.f;
    std::vector<cv::Point2f> line = {{p[43].x, p[43].y}, {p[49].x, p[49].y}, {p[87].x, p[87].y},
                                     {p[93].x, p[93].y}, {p[16].x, p[16].y}};
    cv::Vec4f fit;
    cv::fitLine(line, fit, cv::DIST_L2, 0, 0.001, 0.001);
    float vx = fit[0], vy = fit[1];
    const float x0 = fit[2], y0 = fit[3];
    // The line's direction taken pointing down the image (or right when it
    // is level): the cross product then tells the sides apart for any slope,
    // a vertical line included, where the slope form divides by zero.
    if (vy < 0.f || (vy == 0.f && vx < 0.f)) {
        vx = -vx;
        vy = -vy;
    }
    const auto side = [&](VPoint2f_ q) { return vy * (q.x - x0) - vx * (q.y - y0); };
    for (LmAction_st& o : out) {
        const float sum = side(o.start) + side(o.end);
        const bool second = sum < 0.f || (sum == 0.f && vy > 0.f && vx < 0.f);
        o.intensity *= second ? v : u;
    }
}

void lm_compute_interpolation_points(const VPoint2f_* points, VPoint2f_* mesh, float yaw) {
    lm_compute_interpolation_points(points, mesh, yaw, LustrinEngine::indices_inner.data(),
                                    static_cast<int>(LustrinEngine::indices_inner.size() / 3));
}

void lm_compute_interpolation_points(const VPoint2f_* points, VPoint2f_* mesh, float yaw, const uint16_t* inner,
                                     int innerCount) {
    if (!points || !mesh) return;
    VPoint2f_ p[kLandmarks];
    std::memcpy(p, points, sizeof p);
    // 1. The centre of the nose bottom stands in for the nose tip.
    const VPoint2f_ c = (p[45] + p[49] + p[80] + p[81] + p[82] + p[83]) / 6.f;
    p[46] = c;
    // 2. The contour of a turned face is widened on the far side.
    const float ay = std::fabs(yaw);
    const VPoint2f_ u = (p[77] - p[74]) * 0.25f * yawFactor(ay);
    const VPoint2f_ n{u.y, -u.x};
    const float dA = Distance(p[45], p[4]), dB = Distance(p[45], p[28]);
    if (dA < 0.4f * dB) {
        const VPoint2f_ m = -(1.f + 5.f * (0.4f * dB - dA)) * (0.534452f * u + 0.294038f * n);
        for (int i = 0; i <= 15; ++i) p[i] = p[i] + m;
    }
    if (dB < 0.4f * dA) {
        const VPoint2f_ m = -(1.f + 5.f * (0.4f * dA - dB)) * (-0.534452f * u + 0.294038f * n);
        for (int i = 17; i <= 32; ++i) p[i] = p[i] + m;
    }
    p[16] = p[16] - (33.f * 0.023f * std::sin(ay * kDegree)) * n;
    // 3. Landmarks, contour thirds, cheeks, forehead, eye and brow midpoints.
    for (int i = 0; i <= 103; ++i) mesh[i] = p[i];
    for (int k = 0; k <= 31; ++k) {
        mesh[104 + 2 * k] = (2.f / 3.f) * p[k] + (1.f / 3.f) * p[k + 1];
        mesh[105 + 2 * k] = (1.f / 3.f) * p[k] + (2.f / 3.f) * p[k + 1];
    }
    mesh[168] = (p[4] + p[57] + p[82]) / 3.f;
    mesh[169] = (p[28] + p[62] + p[83]) / 3.f;
    mesh[170] = c + 1.8f * (p[66] - c);
    mesh[171] = c + 1.8f * (p[69] - c);
    mesh[172] = c + 2.9f * (p[43] - c);
    mesh[173] = c + 1.4f * (p[64] - c);
    mesh[174] = c + 1.4f * (p[71] - c);
    static const int kRingsOfParts[4][10] = {{52, 53, 72, 54, 55, 56, 73, 57, 52, -1},
                                             {58, 59, 75, 60, 61, 62, 76, 63, 58, -1},
                                             {33, 34, 35, 36, 37, 67, 66, 65, 64, 33},
                                             {38, 39, 40, 41, 42, 71, 70, 69, 68, 38}};
    int next = 175;
    for (const auto& ring : kRingsOfParts)
        for (int k = 0; k + 1 < 10 && ring[k + 1] >= 0; ++k) mesh[next++] = mid(p[ring[k]], p[ring[k + 1]]);
    // 4. Centroids of earlier points.
    const int count = inner ? std::min(innerCount, kInnerCount) : 0;
    for (int t = 0; t < kInnerCount; ++t) {
        VPoint2f_& q = mesh[kInnerFirst + t];
        q = c;
        if (t >= count) continue;
        const uint16_t* tri = inner + 3 * t;
        // A triple may only name points already made.
        if (tri[0] >= kInnerFirst + t || tri[1] >= kInnerFirst + t || tri[2] >= kInnerFirst + t) continue;
        q = (mesh[tri[0]] + mesh[tri[1]] + mesh[tri[2]]) / 3.f;
    }
    // 5. Eight rings pushed away from the centre, the last past the frame.
    const float eyes = Distance(p[74], p[77]);
    for (int r = 0; r < kRings; ++r) {
        const float reach = ringReach(r, eyes);
        VPoint2f_* out = mesh + kRingFirst + r * kRingPoints;
        int k = 0;
        const auto push = [&](VPoint2f_ q) {
            const float len = Distance(q, c);
            out[k++] = len > 0.f ? q + reach * ((q - c) / len) : q;
        };
        for (int i = 0; i <= 32; ++i) push(p[i]);
        for (int i = 104; i <= 167; ++i) push(mesh[i]);
        for (int i = 170; i <= 174; ++i) push(mesh[i]);
    }
}

}  // namespace namespace_pomelold
}  // namespace VQE
