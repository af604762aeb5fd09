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
            c.m_a[static_cast<size_t>(i)] = static_cast<float>(a);
            c.m_b[static_cast<size_t>(i)] = static_cast<float>(b);
            c.m_c[static_cast<size_t>(i)] = static_cast<float>(cc);
        }
        c.m_valid = true;
    }
    // The only per-frame work besides the point sums: weights x targets.
    c.m_qStarSum.resize(rows, 2);
    for (int i = 0; i < rows; ++i) {
        const float* w = c.m_weights.row(i);
        float sx = 0.0f, sy = 0.0f;
        for (size_t j = 0; j < n; ++j) {
            sx += w[j] * Q[j].x;
            sy += w[j] * Q[j].y;
        }
        c.m_qStarSum.at(i, 0) = sx;
        c.m_qStarSum.at(i, 1) = sy;
    }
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
    const float* w = c.m_weights.row(r);
    float m00 = 0.0f, m01 = 0.0f, m10 = 0.0f, m11 = 0.0f;
    for (size_t j = 0; j < n; ++j) {
        const float px = P[j].x - psx, py = P[j].y - psy;
        const float qx = Q[j].x - qsx, qy = Q[j].y - qsy;
        m00 += w[j] * px * qx;
        m01 += w[j] * px * qy;
        m10 += w[j] * py * qx;
        m11 += w[j] * py * qy;
    }
    out[static_cast<size_t>(index)] = Vec2(qsx + (a * m00 + b * m10) * dx + (b * m00 + cc * m10) * dy,
                                           qsy + (a * m01 + b * m11) * dx + (b * m01 + cc * m11) * dy);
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
