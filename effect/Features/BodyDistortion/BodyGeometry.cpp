#include "effect/Features/BodyDistortion/BodyGeometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace VQE {

namespace {

constexpr double kPi = 3.1415926;
constexpr double kHalfPi = 1.5707963;
constexpr double kQuarterPi = 0.78539815;
constexpr double kSixthPi = 0.5235987666666667;
constexpr double kThirdPi = 1.0471975333333334;
constexpr double kThreeQuarterPi = 2.35619445;

const SkeletonKeyPoint* keyPoint(const algorithm_result_skeleton_st& sk, int i) {
    if (i < 0 || i >= SkeletonBody::kKeyPoints) return nullptr;
    return &sk.bodies[0].key_points[i];
}

bool detected(const algorithm_result_skeleton_st& sk, int i) {
    const SkeletonKeyPoint* k = keyPoint(sk, i);
    return k != nullptr && k->is_detect;
}

VRC::Vec4 boxOf(const std::vector<VRC::Vec2>& pts) {
    if (pts.empty()) return VRC::Vec4(-1.0f, -1.0f, -1.0f, -1.0f);
    VRC::Vec4 box(pts[0].x, pts[0].x, pts[0].y, pts[0].y);
    for (const VRC::Vec2& p : pts) {
        box.x = std::min(box.x, p.x);
        box.y = std::max(box.y, p.x);
        box.z = std::min(box.z, p.y);
        box.w = std::max(box.w, p.y);
    }
    return box;
}

// Weights the points left and right of the box middle so that each side
// carries half of the total, however many points it has.
float balancedCentre(const std::vector<VRC::Vec2>& pts) {
    if (pts.empty()) return -1.0f;
    if (pts.size() == 1) return pts[0].x;
    VRC::Vec4 box = boxOf(pts);
    float mid = std::fabs(box.x + box.y) * 0.5f;
    float left = 0.0f;
    float right = 0.0f;
    for (const VRC::Vec2& p : pts) {
        float m = p.x - mid;
        if (m < 0.0f) left += -m;
        if (m > 0.0f) right += m;
    }
    // All points on one vertical line: no side to balance, the line is the centre.
    if (left <= 0.0f || right <= 0.0f) return mid;
    float sum = 0.0f;
    for (const VRC::Vec2& p : pts) {
        float m = p.x - mid;
        float w = 0.0f;
        if (m < 0.0f) w = right * -m / (left + right) / left;
        if (m > 0.0f) w = left * m / (left + right) / right;
        sum += w * p.x;
    }
    return sum;
}

bool valid(const VRC::Vec2& p) { return p.x != -1.0f && p.y != -1.0f; }

}  // namespace

std::vector<VRC::Vec2> get_kpts(const std::vector<int>& idx, algorithm_result_skeleton_st sk) {
    std::vector<VRC::Vec2> out;
    for (int i : idx) {
        if (detected(sk, i)) out.emplace_back(keyPoint(sk, i)->x, keyPoint(sk, i)->y);
    }
    return out;
}

bool must_have_kpts_fun(const std::vector<int>& idx, algorithm_result_skeleton_st sk) {
    for (int i : idx) {
        if (!detected(sk, i)) return false;
    }
    return true;
}

bool at_least_one_kpts_fun(const std::vector<std::vector<int>>& groups, algorithm_result_skeleton_st sk) {
    for (const std::vector<int>& g : groups) {
        bool any = false;
        for (int i : g) any = any || detected(sk, i);
        if (!any) return false;
    }
    return true;
}

bool at_least_first_num_kpts_fun(const std::vector<std::vector<int>>& groups, int n,
                                 algorithm_result_skeleton_st sk) {
    for (const std::vector<int>& g : groups) {
        if (n > static_cast<int>(g.size())) continue;
        bool all = true;
        for (int k = 0; k < n; ++k) all = all && detected(sk, g[k]);
        if (all) return true;
    }
    return false;
}

VRC::Vec4 get_box_param(const std::vector<int>& idx, algorithm_result_skeleton_st sk) {
    return boxOf(get_kpts(idx, sk));
}

float get_center_point_x(const std::vector<int>& idx, algorithm_result_skeleton_st sk) {
    float c = balancedCentre(get_kpts(idx, sk));
    if (detected(sk, 1)) c = 0.5f * c + 0.5f * sk.bodies[0].key_points[1].x;
    return c;
}

float get_lower_body_length(algorithm_result_skeleton_st sk) {
    if (!must_have_kpts_fun({8, 9, 10, 11, 12, 13}, sk)) return -1.0f;
    auto p = [&](int i) { return VRC::Vec2(sk.bodies[0].key_points[i].x, sk.bodies[0].key_points[i].y); };
    float a = p(8).distance(p(9)) + p(9).distance(p(10));
    float b = p(11).distance(p(12)) + p(12).distance(p(13));
    return std::max(a, b);
}

VRC::Vec2 get_mean_point(const std::vector<VRC::Vec2>& pts) {
    if (pts.empty()) return VRC::Vec2(-1.0f, -1.0f);
    VRC::Vec2 s;
    for (const VRC::Vec2& p : pts) s += p;
    return s / static_cast<float>(pts.size());
}

VRC::Vec2 get_mean_point_normal(const std::vector<VRC::Vec2>& pts) {
    std::vector<VRC::Vec2> kept;
    for (const VRC::Vec2& p : pts) {
        if (p.x > 0.0f && p.y > 0.0f) kept.push_back(p);
    }
    return get_mean_point(kept);
}

VRC::Vec4 get_box_param_normal(const std::vector<VRC::Vec2>& pts) {
    std::vector<VRC::Vec2> kept;
    for (const VRC::Vec2& p : pts) {
        if (valid(p)) kept.push_back(p);
    }
    return boxOf(kept);
}

VRC::Vec4 get_box_params(const std::vector<VRC::Vec2>& pts, int skip) {
    int n = static_cast<int>(pts.size()) - std::max(skip, 0);
    if (n <= 0) return VRC::Vec4(-1.0f, -1.0f, -1.0f, -1.0f);
    return boxOf(std::vector<VRC::Vec2>(pts.begin(), pts.begin() + n));
}

float get_center_point_x_normal(const std::vector<VRC::Vec2>& pts) {
    std::vector<VRC::Vec2> kept;
    for (const VRC::Vec2& p : pts) {
        if (valid(p)) kept.push_back(p);
    }
    return balancedCentre(kept);
}

VRC::Vec4 get_enlarge_box_params(const std::vector<VRC::Vec2>& pts, float amount, int h, int w) {
    VRC::Vec4 box = boxOf(pts);
    if (amount == 0.0f) return box;
    VRC::Vec2 x0 = move_point_across_vec(VRC::Vec2(box.x, box.z), VRC::Vec2::UNIT_X, amount, h, w, 0, 0);
    VRC::Vec2 x1 = move_point_across_vec(VRC::Vec2(box.y, box.z), VRC::Vec2::UNIT_X, amount, h, w, 1, 0);
    VRC::Vec2 y0 = move_point_across_vec(VRC::Vec2(box.y, box.z), VRC::Vec2::UNIT_Y, amount, h, w, 0, 0);
    VRC::Vec2 y1 = move_point_across_vec(VRC::Vec2(box.y, box.w), VRC::Vec2::UNIT_Y, amount, h, w, 1, 0);
    return VRC::Vec4(x0.x, x1.x, y0.y, y1.y);
}

VRC::Vec2 get_face_kpt_point(const std::vector<int>& idx, const std::vector<VRC::Vec2>& face) {
    std::vector<VRC::Vec2> kept;
    for (int i : idx) {
        if (i < 0 || i >= static_cast<int>(face.size())) continue;
        if (face[i].x > 0.0f && face[i].y > 0.0f) kept.push_back(face[i]);
    }
    return get_mean_point(kept);
}

VRC::Vec2 get_face_at_least_one_point(const std::vector<int>& idx, const std::vector<VRC::Vec2>& face) {
    for (int i : idx) {
        if (i < 0 || i >= static_cast<int>(face.size())) continue;
        if (face[i].x > 0.0f && face[i].y > 0.0f) return face[i];
    }
    return VRC::Vec2(-1.0f, -1.0f);
}

std::vector<VRC::Vec2> get_face_bottom_point(const std::vector<VRC::Vec2>& face, float angle) {
    float c = std::cos(angle);
    float s = std::sin(angle);
    bool any = false;
    VRC::Vec2 uMin, uMax, vMin, vMax;  // rotated points holding each extreme
    for (const VRC::Vec2& p : face) {
        if (!(p.y > 0.0f)) continue;
        VRC::Vec2 r(c * p.x + s * p.y, c * p.y - s * p.x);
        if (!any) {
            uMin = uMax = vMin = vMax = r;
            any = true;
            continue;
        }
        if (r.x < uMin.x) uMin = r;
        if (r.x > uMax.x) uMax = r;
        if (r.y < vMin.y) vMin = r;
        if (r.y > vMax.y) vMax = r;
    }
    if (!any) return std::vector<VRC::Vec2>(4, VRC::Vec2(-1.0f, -1.0f));
    auto back = [&](float u, float v) { return VRC::Vec2(c * u - s * v, s * u + c * v); };
    return {back(uMin.x, vMax.y), back(uMax.x, vMax.y),
            VRC::Vec2(std::fabs(uMin.x - uMax.x), std::fabs(vMin.y - vMax.y)), back(vMax.x, vMax.y)};
}

VRC::Vec2 get_orthogonal_vec(VRC::Vec2 v) {
    float len = v.length();
    if (len == 0.0f) return VRC::Vec2(0.0f, 0.0f);
    return VRC::Vec2(v.y / len, -v.x / len);
}

float get_degree_of_vec(VRC::Vec2 v) {
    if (v.x == 0.0f) return v.y != 0.0f ? static_cast<float>(kHalfPi) : 0.0f;
    return std::atan2(v.y, v.x);
}

VRC::Vec2 get_vec_of_degree(float a) {
    VRC::Vec2 v(1.0f, std::tan(a));
    v.normalize();
    return v;
}

float get_angel_between_vec(VRC::Vec2 a, VRC::Vec2 b) {
    a.normalize();
    b.normalize();
    // Rounding can push the dot product of parallel vectors past 1.
    return std::acos(std::clamp(a.dotProduct(b), -1.0f, 1.0f));
}

VRC::Vec3 get_line_param(VRC::Vec2 a, VRC::Vec2 b) {
    return VRC::Vec3(a.y - b.y, b.x - a.x, b.y * a.x - a.y * b.x);
}

VRC::Vec4 get_vertical_cross_point_param(VRC::Vec2 p, VRC::Vec2 d) {
    VRC::Vec3 l = get_line_param(p, p + d);
    float n = l.x * l.x + l.y * l.y;
    if (n == 0.0f) return VRC::Vec4(-1.0f, -1.0f, -1.0f, -1.0f);
    return VRC::Vec4(l.x * l.x / n, l.x * l.y / n, l.x * l.z / n, l.y * l.z / n);
}

VRC::Vec2 get_vertical_cross_point_by_vec(VRC::Vec2 p, VRC::Vec2 d, VRC::Vec2 q) {
    VRC::Vec3 l = get_line_param(p, p + d);
    float A = l.x, B = l.y, C = l.z;
    float n = A * A + B * B;
    if (n == 0.0f) return VRC::Vec2(-1.0f, -1.0f);
    return VRC::Vec2((B * B * q.x - A * B * q.y - A * C) / n, (A * A * q.y - A * B * q.x - B * C) / n);
}

VRC::Vec2 get_cross_point(VRC::Vec4 s1, VRC::Vec4 s2) {
    VRC::Vec3 l1 = get_line_param(VRC::Vec2(s1.x, s1.y), VRC::Vec2(s1.z, s1.w));
    VRC::Vec3 l2 = get_line_param(VRC::Vec2(s2.x, s2.y), VRC::Vec2(s2.z, s2.w));
    float det = l1.x * l2.y - l2.x * l1.y;
    if (det == 0.0f) return VRC::Vec2(-1.0f, -1.0f);
    return VRC::Vec2((l1.y * l2.z - l2.y * l1.z) / det, (l2.x * l1.z - l1.x * l2.z) / det);
}

bool is_intersect(VRC::Vec4 a, VRC::Vec4 b) {
    if (std::max(a.y, a.w) < std::min(b.y, b.w) || std::max(b.y, b.w) < std::min(a.y, a.w)) return false;
    if (std::max(a.x, a.z) < std::min(b.x, b.z) || std::max(b.x, b.z) < std::min(a.x, a.z)) return false;
    VRC::Vec2 a0(a.x, a.y), a1(a.z, a.w), b0(b.x, b.y), b1(b.z, b.w);
    VRC::Vec2 r = a1 - a0;
    auto cross = [](VRC::Vec2 u, VRC::Vec2 v) { return u.x * v.y - u.y * v.x; };
    return cross(r, b0 - a0) * cross(r, b1 - a0) < 0.0f;
}

float check_point(VRC::Vec2 p, VRC::Vec2 d, float s, int h, int w, int dir) {
    float sign = dir == 1 ? 1.0f : -1.0f;
    auto limit = [&](float pos, float comp, int size) {
        float move = comp * sign;
        if (move > 0.0f && pos < static_cast<float>(size)) {
            s = std::min(s, (static_cast<float>(size) - 1.0f - pos) / std::fabs(comp));
        } else if (move < 0.0f && pos > 0.0f) {
            s = std::min(s, pos / std::fabs(comp));
        }
    };
    limit(p.x, d.x, w);
    limit(p.y, d.y, h);
    return s;
}

VRC::Vec2 move_point_across_vec(VRC::Vec2 p, VRC::Vec2 d, float s, int h, int w, int dir, int) {
    float t = check_point(p, d, s, h, w, dir);
    return dir == 1 ? p + d * t : p - d * t;
}

std::vector<VRC::Vec2> get_param_points(VRC::Vec2 c, float a, float b, float e, float f, VRC::Vec2 A,
                                        VRC::Vec2 B, int h, int w) {
    float a2 = check_point(c, A, a, h, w, 0);
    float b2 = check_point(c, A, b, h, w, 1);
    VRC::Vec2 p1 = c - A * a2;
    VRC::Vec2 p2 = c + A * b2;
    float e2 = check_point(p1, B, e, h, w, 0);
    float f2 = check_point(p1, B, f, h, w, 1);
    return {p1 - B * e2, p2 - B * e2, p1 + B * f2, p2 + B * f2, VRC::Vec2(a2, b2), VRC::Vec2(e2, f2)};
}

VRC::Vec2 get_arm_param(VRC::Vec2 p, VRC::Vec2 q, int side) {
    if (p.x == -1.0f || q.x == -1.0f) return VRC::Vec2(0.0f, 0.0f);
    double t = get_degree_of_vec(q - p);
    if (side == 1) t = (t >= 0.0 ? kPi : -kPi) - t;
    double u = 0.0, v = 0.0;
    if (t >= kThreeQuarterPi) {
        u = 1.0; v = 1.0;
    } else if (t >= kHalfPi) {
        u = 1.0 - 4.0 * (kThreeQuarterPi - t) / kPi; v = 1.0;
    } else if (t >= kQuarterPi) {
        u = 1.0 - 4.0 * (t - kQuarterPi) / kPi; v = 1.0;
    } else if (t > 0.0) {
        u = 1.0 - 4.0 * (kQuarterPi - t) / kPi; v = 1.0;
    } else if (t > -kSixthPi) {
        u = 0.0; v = (t + kSixthPi) * 6.0 / kPi;
    } else if (t >= -kThirdPi) {
        u = 0.0; v = 0.0;
    } else if (t > -kHalfPi) {
        u = 1.0 - 6.0 * (t + kHalfPi) / kPi; v = 0.0;
    } else if (t > -kThreeQuarterPi) {
        u = 1.0; v = 1.0 - 4.0 * (t + kThreeQuarterPi) / kPi;
    } else {
        u = 1.0; v = 1.0;
    }
    return VRC::Vec2(static_cast<float>(u), static_cast<float>(v));
}

float smooth_fun(float prev, float cur, float k) {
    if (prev == -1.0f) return cur;
    return prev * k + cur * (1.0f - k);
}

float smooth_variance(float prev, float old_v, float new_v, float k) {
    float v = std::fabs(new_v - old_v);
    if (prev == -1.0f) return v;
    return prev * k + v * (1.0f - k);
}

float record_kpt_variance(float flag, const std::vector<float>& values, const std::vector<int>& idx, float) {
    if (flag == -1.0f) return 0.0f;
    float sum = 0.0f;
    int n = 0;
    for (int i : idx) {
        if (i < 0 || i >= static_cast<int>(values.size())) continue;
        sum += values[i];
        ++n;
    }
    return n > 0 ? sum / static_cast<float>(n) : 0.0f;
}

float update_scale(bool detected, float s, float lo, float hi, float step, float decay) {
    float base = (!detected && step != decay) ? decay : step;
    float value = 1.0f;
    if (!detected) {
        if (s > 1.0f) value = s * base;
        else if (s < 1.0f) value = s / base;
    } else {
        if (hi > 1.0f) value = s / base;
        else if (lo < 1.0f) value = s * base;
    }
    return std::max(std::min(value, hi), lo);
}

float update_tmp_scale(float t, float b, float c, float d, float f, float g, float h) {
    // Piecewise linear: 0..g maps c..d and g..1 maps d..f.  A split at either
    // end leaves one piece empty; its end value stands instead of a division
    // by zero.
    double r;
    if (t > g) r = g >= 1.0f ? double(f) : (double(f) - d) * (double(t) - g) / (1.0 - g) + d;
    else r = g <= 0.0f ? double(c) : double(t) * (double(d) - c) / g + c;
    return static_cast<float>(r + double(b) * h);
}

VRC::Vec4 get_stretch_region_gap_param(float s, float u, float l, float k) {
    float r = k / (k + 1.0f);
    float g = (u + l) * (s - 1.0f);
    float x = g * r + u;
    float y = (1.0f - r) * g + l;
    return VRC::Vec4(x, y, x != 0.0f ? u / x : 0.0f, y != 0.0f ? l / y : 0.0f);
}

}  // namespace VQE
