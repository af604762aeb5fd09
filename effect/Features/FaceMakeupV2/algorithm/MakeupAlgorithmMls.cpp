// Moving-least-squares affine warp: each point moves by the affine map that
// best carries the source anchors onto the target anchors, anchor j weighted
// by 1 / |v - p_j|^2 (times its own weight).
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "effect/Features/FaceMakeupV2/algorithm/MakeupAlgorithm.h"
#include "effect/Features/FaceMakeupV2/param/FaceParamV2CV240.h"
#include "foundation/log/VQELog.h"

namespace VQE {

using VRC::Vec2;

namespace {

constexpr double kCoincident = 1e-6;
constexpr double kCoincidentWeight = 1000.0;

double weightOf(const Vec2& v, const Vec2& p) {
    const double dx = static_cast<double>(v.x) - p.x;
    const double dy = static_cast<double>(v.y) - p.y;
    const double d2 = dx * dx + dy * dy;
    return std::sqrt(d2) < kCoincident ? kCoincidentWeight : 1.0 / d2;
}

// Inverse of [[sxx, sxy], [sxy, syy]]; false when the anchors are collinear
// (the moment matrix is singular and the affine part undefined).
bool invertMoments(double sxx, double sxy, double syy, double& a, double& b, double& c) {
    const double det = sxx * syy - sxy * sxy;
    if (!(det >= 1e-12 * std::max(1.0, sxx * syy))) {
        a = b = c = 0.0;
        return false;
    }
    a = syy / det;
    b = -sxy / det;
    c = sxx / det;
    return true;
}

// sx = sum k_j q_j.x, sy = sum k_j q_j.y, in four independent partial sums
// per component so the additions overlap instead of waiting on each other.
void dotTargets(const float* k, const Vec2* q, size_t n, float& sx, float& sy) {
    float ax[4] = {0, 0, 0, 0}, ay[4] = {0, 0, 0, 0};
    size_t j = 0;
    for (; j + 4 <= n; j += 4)
        for (size_t u = 0; u < 4; ++u) {
            ax[u] += k[j + u] * q[j + u].x;
            ay[u] += k[j + u] * q[j + u].y;
        }
    for (; j < n; ++j) {
        ax[0] += k[j] * q[j].x;
        ay[0] += k[j] * q[j].y;
    }
    sx = (ax[0] + ax[1]) + (ax[2] + ax[3]);
    sy = (ay[0] + ay[1]) + (ay[2] + ay[3]);
}

// out (rows x 2) = w (rows x anchors) x Q (anchors x 2), four rows at a time
// so that each target is loaded once for four rows and eight sums run side
// by side.
void weightsTimesTargets(const MlsMatrix& w, const std::vector<Vec2>& Q, MlsMatrix& out) {
    const int rows = w.rows();
    const size_t n = static_cast<size_t>(w.cols());
    int i = 0;
    for (; i + 4 <= rows; i += 4) {
        const float* r0 = w.row(i);
        const float* r1 = w.row(i + 1);
        const float* r2 = w.row(i + 2);
        const float* r3 = w.row(i + 3);
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
        for (size_t j = 0; j < n; ++j) {
            const float qx = Q[j].x, qy = Q[j].y;
            x0 += r0[j] * qx;
            y0 += r0[j] * qy;
            x1 += r1[j] * qx;
            y1 += r1[j] * qy;
            x2 += r2[j] * qx;
            y2 += r2[j] * qy;
            x3 += r3[j] * qx;
            y3 += r3[j] * qy;
        }
        out.at(i, 0) = x0;
        out.at(i, 1) = y0;
        out.at(i + 1, 0) = x1;
        out.at(i + 1, 1) = y1;
        out.at(i + 2, 0) = x2;
        out.at(i + 2, 1) = y2;
        out.at(i + 3, 0) = x3;
        out.at(i + 3, 1) = y3;
    }
    for (; i < rows; ++i) dotTargets(w.row(i), Q.data(), n, out.at(i, 0), out.at(i, 1));
}

}  // namespace

void MakeupAlgorithm::initMlsCache2(const std::vector<Vec2>& P, const std::vector<Vec2>& Q,
                                    const std::vector<float>& W, const std::vector<Vec2>& V, int first, int last) {
    const int rows = last - first + 1;
    if (rows <= 0) {
        VQE_LOG(7, "MakeupAlgorithm::initMlsCache2 negative row number: %d", rows);
        return;
    }
    const size_t n = P.size();
    if (n == 0 || Q.size() != n || W.size() < n || first < 0 || static_cast<size_t>(last) >= V.size()) {
        VQE_LOG(6, "MakeupAlgorithm::initMlsCache2 bad input: %d source, %d target, %d weights, points %d..%d of %d",
                static_cast<int>(n), static_cast<int>(Q.size()), static_cast<int>(W.size()), first, last,
                static_cast<int>(V.size()));
        return;
    }
    MlsCache2& c = m_cache;
    // A cache of another shape belongs to another standard face.
    if (c.m_valid && (c.m_first != first || c.m_weights.rows() != rows || c.m_weights.cols() != static_cast<int>(n)))
        c.m_valid = false;
    if (!c.m_valid) {
        c.m_first = first;
        c.m_weights.resize(rows, static_cast<int>(n));
        c.m_inverseWeightSum.resize(rows, 2);
        c.m_pStar.resize(rows, 2);
        c.m_affine.resize(rows, static_cast<int>(n));
        c.m_affineSum.assign(static_cast<size_t>(rows), 0.0f);
        c.m_a.assign(static_cast<size_t>(rows), 0.0f);
        c.m_b.assign(static_cast<size_t>(rows), 0.0f);
        c.m_c.assign(static_cast<size_t>(rows), 0.0f);
        std::vector<double> w(n);
        for (int i = 0; i < rows; ++i) {
            const Vec2& v = V[static_cast<size_t>(first + i)];
            double sum = 0.0, px = 0.0, py = 0.0;
            for (size_t j = 0; j < n; ++j) {
                w[j] = weightOf(v, P[j]) * W[j];
                sum += w[j];
                px += w[j] * P[j].x;
                py += w[j] * P[j].y;
                c.m_weights.at(i, static_cast<int>(j)) = static_cast<float>(w[j]);
            }
            px /= sum;
            py /= sum;
            c.m_inverseWeightSum.at(i, 0) = c.m_inverseWeightSum.at(i, 1) = static_cast<float>(1.0 / sum);
            c.m_pStar.at(i, 0) = static_cast<float>(px);
            c.m_pStar.at(i, 1) = static_cast<float>(py);
            double sxx = 0.0, sxy = 0.0, syy = 0.0;
            for (size_t j = 0; j < n; ++j) {
                const double dx = P[j].x - px, dy = P[j].y - py;
                sxx += w[j] * dx * dx;
                sxy += w[j] * dx * dy;
                syy += w[j] * dy * dy;
            }
            double a, b, cc;
            invertMoments(sxx, sxy, syy, a, b, cc);
            const double dx = v.x - px, dy = v.y - py;
            const double kx = a * dx + b * dy, ky = b * dx + cc * dy;
            double ksum = 0.0;
            for (size_t j = 0; j < n; ++j) {
                const double k = w[j] * (kx * (P[j].x - px) + ky * (P[j].y - py));
                c.m_affine.at(i, static_cast<int>(j)) = static_cast<float>(k);
                ksum += k;
            }
            c.m_affineSum[static_cast<size_t>(i)] = static_cast<float>(ksum);
            c.m_a[static_cast<size_t>(i)] = static_cast<float>(a);
            c.m_b[static_cast<size_t>(i)] = static_cast<float>(b);
            c.m_c[static_cast<size_t>(i)] = static_cast<float>(cc);
        }
        c.m_valid = true;
    }
    // The only per-frame work besides the point sums: weights x targets.
    c.m_qStarSum.resize(rows, 2);
    weightsTimesTargets(c.m_weights, Q, c.m_qStarSum);
}

void MakeupAlgorithm::MlsAffineWithCache2(const std::vector<Vec2>& P, const std::vector<Vec2>& Q,
                                          const std::vector<Vec2>& V, std::vector<Vec2>& out, int index) const {
    const MlsCache2& c = m_cache;
    const int r = index - c.m_first;
    const size_t n = P.size();
    if (!c.m_valid || r < 0 || r >= c.m_weights.rows() || static_cast<int>(n) != c.m_weights.cols() ||
        Q.size() != n || static_cast<size_t>(index) >= V.size() || static_cast<size_t>(index) >= out.size()) {
        VQE_LOG(6, "MakeupAlgorithm::MlsAffineWithCache2 point %d outside the cache", index);
        return;
    }
    const float psx = c.m_pStar.at(r, 0), psy = c.m_pStar.at(r, 1);
    const float qsx = c.m_qStarSum.at(r, 0) * c.m_inverseWeightSum.at(r, 0);
    const float qsy = c.m_qStarSum.at(r, 1) * c.m_inverseWeightSum.at(r, 1);
    const Vec2& v = V[static_cast<size_t>(index)];
    const float dx = v.x - psx, dy = v.y - psy;
    const float a = c.m_a[static_cast<size_t>(r)], b = c.m_b[static_cast<size_t>(r)], cc = c.m_c[static_cast<size_t>(r)];
    if (a == 0.0f && b == 0.0f && cc == 0.0f) {
        out[static_cast<size_t>(index)] = Vec2(qsx + dx, qsy + dy);
        return;
    }
    // The moments and the 2 x 2 products folded into one weight per anchor
    // (built with the cache from the fixed point V[index]).
    float sx = 0.0f, sy = 0.0f;
    dotTargets(c.m_affine.row(r), Q.data(), n, sx, sy);
    const float keep = 1.0f - c.m_affineSum[static_cast<size_t>(r)];
    out[static_cast<size_t>(index)] = Vec2(qsx * keep + sx, qsy * keep + sy);
}

Vec2 MakeupAlgorithm::runMLSAffineOne(const std::vector<Vec2>& P, const std::vector<Vec2>& Q, const Vec2& v) {
    const size_t n = std::min(P.size(), Q.size());
    if (n == 0 || P.size() != Q.size()) {
        VQE_LOG(6, "MakeupAlgorithm::runMLSAffineOne: %d source and %d target anchors", static_cast<int>(P.size()),
                static_cast<int>(Q.size()));
        return v;
    }
    for (size_t i = 0; i < n; ++i) {
        const double dx = static_cast<double>(v.x) - P[i].x, dy = static_cast<double>(v.y) - P[i].y;
        if (std::sqrt(dx * dx + dy * dy) < kCoincident) return Q[i];
    }
    double sum = 0.0, px = 0.0, py = 0.0, qx = 0.0, qy = 0.0;
    std::vector<double> w(n);
    for (size_t j = 0; j < n; ++j) {
        w[j] = weightOf(v, P[j]);
        sum += w[j];
        px += w[j] * P[j].x;
        py += w[j] * P[j].y;
        qx += w[j] * Q[j].x;
        qy += w[j] * Q[j].y;
    }
    px /= sum;
    py /= sum;
    qx /= sum;
    qy /= sum;
    double sxx = 0.0, sxy = 0.0, syy = 0.0, m00 = 0.0, m01 = 0.0, m10 = 0.0, m11 = 0.0;
    for (size_t j = 0; j < n; ++j) {
        const double ax = P[j].x - px, ay = P[j].y - py;
        const double bx = Q[j].x - qx, by = Q[j].y - qy;
        sxx += w[j] * ax * ax;
        sxy += w[j] * ax * ay;
        syy += w[j] * ay * ay;
        m00 += w[j] * ax * bx;
        m01 += w[j] * ax * by;
        m10 += w[j] * ay * bx;
        m11 += w[j] * ay * by;
    }
    const double dx = v.x - px, dy = v.y - py;
    double a, b, c;
    if (!invertMoments(sxx, sxy, syy, a, b, c)) return Vec2(static_cast<float>(qx + dx), static_cast<float>(qy + dy));
    return Vec2(static_cast<float>(qx + (a * m00 + b * m10) * dx + (b * m00 + c * m10) * dy),
                static_cast<float>(qy + (a * m01 + b * m11) * dx + (b * m01 + c * m11) * dy));
}

void MakeupAlgorithm::runMlsAffine(FaceParamV2CV240* face, FaceParamV2CV240* standard) {
    if (!face || !standard) {
        VQE_LOG(6, "MakeupAlgorithm::runMlsAffine: no face model");
        return;
    }
    const std::vector<Vec2>& P = standard->getMLsAchor(0);
    const std::vector<Vec2>& Q = face->getMLsAchor(0);
    const std::vector<float>& W = standard->getMLsAchorWeight(0);
    const std::vector<Vec2>& V = standard->getLandmarkWholeFace();
    std::vector<Vec2>& out = face->getLandmarkWholeFace();
    const int last = static_cast<int>(V.size()) - 1;
    if (out.size() != V.size()) {
        VQE_LOG(6, "MakeupAlgorithm::runMlsAffine: %d face points, %d standard points", static_cast<int>(out.size()),
                static_cast<int>(V.size()));
        return;
    }
    initMlsCache2(P, Q, W, V, 180, last);
    // The cheek, chin and glabella points follow the package's template;
    // the others keep their interpolated places.
    for (int k = 191; k <= 203 && k <= last; ++k) MlsAffineWithCache2(P, Q, V, out, k);
    for (int k = 232; k <= last; ++k) MlsAffineWithCache2(P, Q, V, out, k);
}

}  // namespace VQE
