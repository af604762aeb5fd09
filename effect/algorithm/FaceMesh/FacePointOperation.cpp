#include "effect/algorithm/FaceMesh/FacePointOperation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace VQE {

using VRC::Vec2;
using VRC::Vec3;

Vec2 FacePointOperation::pointByScale(const Vec2& a, const Vec2& b, float s) {
    return Vec2(a.x * (1.0f - s) + b.x * s, a.y * (1.0f - s) + b.y * s);
}

Vec3 FacePointOperation::pointByScale(const Vec3& a, const Vec3& b, float s) {
    return Vec3(a.x * (1.0f - s) + b.x * s, a.y * (1.0f - s) + b.y * s, 0.0f);
}

Vec2 FacePointOperation::midPoint(const Vec2& a, const Vec2& b) { return pointByScale(a, b, 0.5f); }

Vec3 FacePointOperation::midPoint(const Vec3& a, const Vec3& b) { return pointByScale(a, b, 0.5f); }

Vec2 FacePointOperation::pointAsAxis(const Vec2& o, const Vec2& p, float sx, float sy) {
    const float dx = p.x - o.x;
    const float dy = p.y - o.y;
    return Vec2(o.x + sx * dx - sy * dy, o.y + sx * dy + sy * dx);
}

Vec3 FacePointOperation::pointAsAxis(const Vec3& o, const Vec3& p, float sx, float sy) {
    const Vec2 r = pointAsAxis(Vec2(o.x, o.y), Vec2(p.x, p.y), sx, sy);
    return Vec3(r.x, r.y, 0.0f);
}

Vec2 FacePointOperation::centroid(const std::vector<Vec2>& points) {
    Vec2 sum;
    for (const Vec2& p : points) sum += p;
    const float n = static_cast<float>(static_cast<int>(points.size()));
    return Vec2(sum.x / n, sum.y / n);
}

Vec3 FacePointOperation::centroid(const std::vector<Vec3>& points) {
    Vec3 sum;
    for (const Vec3& p : points) {
        sum.x += p.x;
        sum.y += p.y;
        sum.z += p.z;
    }
    const float n = static_cast<float>(static_cast<int>(points.size()));
    return Vec3(sum.x / n, sum.y / n, sum.z);
}

std::vector<Vec2> FacePointOperation::getSubArray(const std::vector<Vec2>& points, const std::vector<int>& indices) {
    std::vector<Vec2> out;
    out.reserve(indices.size());
    for (int i : indices) {
        if (i >= 0 && static_cast<size_t>(i) < points.size()) out.push_back(points[static_cast<size_t>(i)]);
    }
    return out;
}

namespace {
Vec3 angular(const Vec3& a, const Vec3& b, float r, int deg, bool flip, float m) {
    const float phi = static_cast<float>(deg) * FacePointOperation::DEG_TO_RAD;
    const float sy = std::sin(phi) * r * m;
    return FacePointOperation::pointAsAxis(a, b, std::cos(phi) * r * m, flip ? -sy : sy);
}
}  // namespace

Vec3 FacePointOperation::interPoint(const Vec3& a, const Vec3& b, float r, int deg, bool flip, float k) {
    return angular(a, b, r, deg, flip, 1.2f - 0.5f * k);
}

Vec3 FacePointOperation::interPoint2(const Vec3& a, const Vec3& b, float r, int deg, bool flip, float k) {
    return angular(a, b, r, deg, flip, 1.1f - 0.25f * k);
}

void FacePointOperation::getControlPoints(const std::vector<Vec2>& points, int segment, bool closed, float x[4],
                                          float y[4], float t[4]) {
    const int n = static_cast<int>(points.size());
    const int i = segment;
    Vec2 p[4];
    if (closed) {
        for (int j = 0; j < 4; ++j) p[j] = points[static_cast<size_t>(((n + i + j - 1) % n + n) % n)];
    } else if (i == 0) {
        p[0] = points[0] * 2.0f - points[1];
        for (int j = 1; j < 4; ++j) p[j] = points[static_cast<size_t>(j - 1)];
    } else if (i == n - 2) {
        for (int j = 0; j < 3; ++j) p[j] = points[static_cast<size_t>(i - 1 + j)];
        p[3] = points[static_cast<size_t>(n - 1)] * 2.0f - points[static_cast<size_t>(n - 2)];
    } else {
        for (int j = 0; j < 4; ++j) p[j] = points[static_cast<size_t>(i + j - 1)];
    }
    for (int j = 0; j < 4; ++j) {
        x[j] = p[j].x;
        y[j] = p[j].y;
        t[j] = static_cast<float>(j);
    }
}

float FacePointOperation::interpolate(const float p[4], const float t[4], float at) {
    const float a1 = ((t[1] - at) * p[0] + (at - t[0]) * p[1]) / (t[1] - t[0]);
    const float a2 = ((t[2] - at) * p[1] + (at - t[1]) * p[2]) / (t[2] - t[1]);
    const float a3 = ((t[3] - at) * p[2] + (at - t[2]) * p[3]) / (t[3] - t[2]);
    const float b1 = ((t[2] - at) * a1 + (at - t[0]) * a2) / (t[2] - t[0]);
    const float b2 = ((t[3] - at) * a2 + (at - t[1]) * a3) / (t[3] - t[1]);
    return ((t[2] - at) * b1 + (at - t[1]) * b2) / (t[2] - t[1]);
}

std::vector<Vec2> FacePointOperation::catmullromInterpolate(const std::vector<Vec2>& points,
                                                            const std::vector<int>& counts, int type, bool closed) {
    std::vector<Vec2> out;
    catmullromInterpolate(points, counts, type, closed, out);
    return out;
}

void FacePointOperation::catmullromInterpolate(const std::vector<Vec2>& points, const std::vector<int>& counts,
                                               int type, bool closed, std::vector<Vec2>& out) {
    if (&out == &points) {
        // Written in place the curve would overwrite its own control points.
        out = catmullromInterpolate(points, counts, type, closed);
        return;
    }
    const size_t n = points.size();
    if (n < 3) {
        out.assign(points.begin(), points.end());
        return;
    }
    // One count per segment; a shorter list would be read past its end.
    if (counts.size() < n - 1) {
        out.assign(points.begin(), points.end());
        return;
    }
    size_t total = 1;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (counts[i] < 1) {
            out.assign(points.begin(), points.end());
            return;
        }
        total += static_cast<size_t>(counts[i]);
    }
    out.clear();
    out.reserve(total);
    for (size_t i = 0; i + 1 < n; ++i) {
        float x[4];
        float y[4];
        float t[4];
        getControlPoints(points, static_cast<int>(i), closed, x, y, t);
        if (type != UNIFORM) {
            for (int j = 1; j < 4; ++j) {
                const float dx = x[j] - x[j - 1];
                const float dy = y[j] - y[j - 1];
                const float sq = dx * dx + dy * dy;
                const float step = type == CENTRIPETAL ? std::sqrt(std::sqrt(sq)) : std::sqrt(sq);
                // Coinciding control points would give equal knots and 0/0.
                t[j] = t[j - 1] + std::max(step, MIN_KNOT_STEP);
            }
        }
        out.push_back(Vec2(x[1], y[1]));
        const int count = counts[i];
        for (int j = 1; j < count; ++j) {
            const float at = t[1] + (t[2] - t[1]) * static_cast<float>(j) / static_cast<float>(count);
            out.push_back(Vec2(interpolate(x, t, at), interpolate(y, t, at)));
        }
    }
    out.push_back(points[n - 1]);
}

std::vector<Vec2> FacePointOperation::calcForeheadPoints(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d) {
    static constexpr float kSx[11] = {1.16f, 1.08f, 0.97f, 0.83f, 0.67f, 0.5f, 0.33f, 0.17f, 0.03f, -0.08f, -0.16f};
    static constexpr float kSy[11] = {-0.3825f, -0.527f, -0.663f,  -0.765f, -0.8245f, -0.85f,
                                      -0.8245f, -0.765f, -0.663f, -0.527f, -0.3825f};
    const Vec2 o = midPoint(a, c);
    const Vec2 p = midPoint(b, d);
    std::vector<Vec2> out;
    out.reserve(11);
    for (int k = 0; k < 11; ++k) out.push_back(pointAsAxis(o, p, kSx[k], kSy[k]));
    return out;
}

std::vector<Vec2> FacePointOperation::addAnchorPoints(const std::vector<Vec2>& P, const std::vector<Vec2>& F) {
    std::vector<Vec2> out;
    out.reserve(13);
    out.push_back(midPoint(P[57], P[33]));
    out.push_back(midPoint(P[79], P[33]));
    out.push_back(midPoint(P[0], P[46]));
    out.push_back(midPoint(P[32], P[68]));
    const Vec2 t = midPoint(P[96], P[109]);
    out.push_back(t);
    out.push_back(midPoint(t, P[33]));
    const Vec2 u = midPoint(t, F[5]);
    out.push_back(u);
    out.push_back(midPoint(u, F[5]));
    out.push_back(midPoint(u, t));
    const Vec2 v = midPoint(u, F[8]);
    out.push_back(v);
    out.push_back(midPoint(v, P[93]));
    const Vec2 w = midPoint(u, F[2]);
    out.push_back(w);
    out.push_back(midPoint(w, P[106]));
    return out;
}

std::vector<Vec2> FacePointOperation::addBorderPoints(const std::vector<Vec2>& P, const std::vector<Vec2>& F) {
    const Vec2 c = midPoint(P[33], P[36]);
    std::vector<Vec2> out;
    out.reserve(28);
    for (size_t k = 0; k <= 16; ++k) out.push_back(pointByScale(P[2 * k], c, -0.4f));
    for (size_t m = 0; m <= 10; ++m) out.push_back(pointByScale(F[m], P[33], -0.4f));
    return out;
}

std::vector<Vec2> FacePointOperation::addFacePoints(const std::vector<Vec2>& P) {
    const auto lerp = [](const Vec2& a, const Vec2& b, float s) { return pointByScale(a, b, s); };
    const auto cr = [](const std::vector<Vec2>& pts, const std::vector<int>& counts) {
        return catmullromInterpolate(pts, counts, UNIFORM, false);
    };
    std::vector<Vec2> out;
    out.reserve(61);
    // One cheek: the curve from the jaw towards the nose, the lines from the
    // nose to the contour, and the points around the mouth corner.
    const auto cheek = [&](int contour, int noseSide, int eyePoint, int jaw, int noseBottom, int mouthCorner,
                           int nextContour, int lowerContour, Vec2& e) {
        const Vec2 g = midPoint(P[33], P[noseSide]);
        const Vec2 h = midPoint(P[eyePoint], midPoint(P[noseSide], P[jaw]));
        const std::vector<Vec2> curve = cr({P[contour], h, g}, {4, 4});
        out.insert(out.end(), curve.begin() + 1, curve.end());
        for (float s : {0.2f, 0.4f, 0.6f, 0.8f}) out.push_back(lerp(P[noseSide], P[jaw], s));
        for (float s : {0.25f, 0.5f, 0.75f}) out.push_back(lerp(P[noseBottom], P[nextContour], s));
        e = lerp(P[noseBottom], P[mouthCorner], 0.6f);
        out.push_back(e);
        out.push_back(P[mouthCorner]);
        out.push_back(lerp(e, P[lowerContour], 0.3333f));
        out.push_back(lerp(e, P[lowerContour], 0.6667f));
    };
    Vec2 e1;
    Vec2 e2;
    cheek(1, 42, 62, 3, 44, 176, 4, 5, e1);
    out.push_back(midPoint(P[176], P[6]));
    cheek(31, 43, 84, 29, 45, 177, 28, 27, e2);
    out.push_back(midPoint(P[177], P[26]));
    const Vec2 q = midPoint(P[39], P[123]);
    out.push_back(q);
    out.push_back(lerp(e1, q, 0.33333f));
    out.push_back(lerp(e1, q, 0.66667f));
    out.push_back(lerp(e2, q, 0.33333f));
    out.push_back(lerp(e2, q, 0.66667f));
    out.push_back(midPoint(lerp(P[9], P[176], 0.66667f), P[8]));
    out.push_back(midPoint(lerp(P[23], P[177], 0.66667f), P[24]));
    const std::vector<Vec2> chinOuter =
        cr({lerp(P[9], P[176], 0.66667f), lerp(P[12], P[163], 0.66667f), lerp(P[16], P[168], 0.66667f),
            lerp(P[20], P[173], 0.66667f), lerp(P[23], P[177], 0.66667f)},
           {1, 2, 2, 1});
    out.insert(out.end(), chinOuter.begin(), chinOuter.end());
    const std::vector<Vec2> chinInner =
        cr({lerp(P[10], P[176], 0.33333f), lerp(P[12], P[163], 0.33333f), lerp(P[16], P[168], 0.33333f),
            lerp(P[20], P[173], 0.33333f), lerp(P[22], P[177], 0.33333f)},
           {1, 2, 2, 1});
    out.insert(out.end(), chinInner.begin(), chinInner.end());
    return out;
}

}  // namespace VQE
