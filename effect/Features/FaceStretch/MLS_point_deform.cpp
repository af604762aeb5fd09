#include "effect/Features/FaceStretch/MLS_point_deform.h"

#include <cmath>
#include <cstring>

#include <opencv2/core.hpp>

#include "foundation/log/VQELog.h"

namespace {

// Four floats in one register: the per-frame pass over the linear map runs on
// whole groups (the rows are padded), which plain loops at -O2 do not become.
typedef float Lanes __attribute__((vector_size(16)));

// The 2 x 2 matrix of one control point for every deformed point: entry
// (0, 0) in a, (0, 1) in b, (1, 0) in c, (1, 1) in d; row i belongs to control i.
struct _typeA {
    cv::Mat a, b, c, d;
};

struct _typeRigid {
    _typeA A;
    cv::Mat dist;  // 1 x m: |v - p*|
};

// Rows of a 2 x k matrix from a point list.
cv::Mat toMat(const std::vector<VRC::Vec2>& points) {
    cv::Mat m(2, static_cast<int>(points.size()), CV_32F);
    for (size_t j = 0; j < points.size(); ++j) {
        m.at<float>(0, static_cast<int>(j)) = points[j].x;
        m.at<float>(1, static_cast<int>(j)) = points[j].y;
    }
    return m;
}

cv::Mat columnSums(const cv::Mat& m) {
    cv::Mat sums;
    cv::reduce(m, sums, 0, cv::REDUCE_SUM, CV_32F);
    return sums;
}

}  // namespace

struct MLS_point_deform::Cache {
    cv::Mat p;          // 2 x n
    cv::Mat v;          // 2 x m
    cv::Mat weights;    // n x m
    cv::Mat inverseWeightSum;  // 1 x m
    cv::Mat pStar;      // 2 x m
    // Affine: one scalar per control and deformed point, and its column sums;
    // a deformed point whose controls are collinear keeps its place.
    cv::Mat affine;
    cv::Mat affineSum;
    std::vector<unsigned char> singular;
    // With p and v fixed, the affine result is linear in the controls:
    // f(v_j) = sum_i K_ij q_i with K_ij = A_ij + (w_ij / sum_i w_ij) (1 - sum_i A_ij),
    // so a new placement costs one pass over K.
    // Rows padded with zeros to whole blocks of kBlock, so the per-frame pass
    // runs in fixed-size blocks that the compiler turns into vector code.
    static constexpr int kBlock = 8;
    std::vector<float> affineLinear;
    int paddedColumns = 0;
    // Similarity (divided by the moment) and rigid (undivided) matrices.
    _typeA similar;
    cv::Mat similarSum[4];
    _typeRigid rigid;
    cv::Mat rigidSum[4];

    void precomputeWeights(const std::vector<VRC::Vec2>& ref, const std::vector<VRC::Vec2>& src, float alpha) {
        const int n = static_cast<int>(ref.size()), m = static_cast<int>(src.size());
        weights.create(n, m, CV_32F);
        for (int i = 0; i < n; ++i) {
            float* row = weights.ptr<float>(i);
            for (int j = 0; j < m; ++j) {
                const double dx = double(ref[i].x) - src[j].x, dy = double(ref[i].y) - src[j].y;
                row[j] = static_cast<float>(1.0 / (std::pow(dx * dx + dy * dy, double(alpha)) + 0.00001));
            }
        }
    }

    void precomputeWCentroids() {
        cv::Mat sums = columnSums(weights);
        inverseWeightSum.create(1, sums.cols, CV_32F);
        for (int j = 0; j < sums.cols; ++j) inverseWeightSum.at<float>(0, j) = 1.f / sums.at<float>(0, j);
        pStar = p * weights;
        for (int j = 0; j < pStar.cols; ++j) {
            pStar.at<float>(0, j) *= inverseWeightSum.at<float>(0, j);
            pStar.at<float>(1, j) *= inverseWeightSum.at<float>(0, j);
        }
    }

    void precomputeAffine() {
        const int n = p.cols, m = v.cols;
        affine = cv::Mat::zeros(n, m, CV_32F);
        singular.assign(static_cast<size_t>(m), 0);
        for (int j = 0; j < m; ++j) {
            const double psx = pStar.at<float>(0, j), psy = pStar.at<float>(1, j);
            double sxx = 0, sxy = 0, syy = 0;
            for (int i = 0; i < n; ++i) {
                const double w = weights.at<float>(i, j);
                const double hx = p.at<float>(0, i) - psx, hy = p.at<float>(1, i) - psy;
                sxx += w * hx * hx;
                sxy += w * hx * hy;
                syy += w * hy * hy;
            }
            const double det = sxx * syy - sxy * sxy;
            // Collinear controls have no affine fit: the point stays.
            if (!(std::fabs(det) > 1e-9 * (sxx * syy)) || !(sxx * syy > 0)) {
                singular[static_cast<size_t>(j)] = 1;
                continue;
            }
            const double ia = syy / det, ib = -sxy / det, ic = sxx / det;
            const double dx = v.at<float>(0, j) - psx, dy = v.at<float>(1, j) - psy;
            const double ex = dx * ia + dy * ib, ey = dx * ib + dy * ic;  // d M^-1
            for (int i = 0; i < n; ++i) {
                const double hx = p.at<float>(0, i) - psx, hy = p.at<float>(1, i) - psy;
                affine.at<float>(i, j) = static_cast<float>(weights.at<float>(i, j) * (ex * hx + ey * hy));
            }
        }
        affineSum = columnSums(affine);
        paddedColumns = (m + kBlock - 1) / kBlock * kBlock;
        affineLinear.assign(static_cast<size_t>(n) * static_cast<size_t>(paddedColumns), 0.f);
        for (int i = 0; i < n; ++i) {
            const float* a = affine.ptr<float>(i);
            const float* w = weights.ptr<float>(i);
            float* k = affineLinear.data() + static_cast<size_t>(i) * static_cast<size_t>(paddedColumns);
            for (int j = 0; j < m; ++j)
                k[j] = static_cast<float>(double(a[j]) + double(w[j]) * inverseWeightSum.at<float>(0, j) *
                                                             (1.0 - double(affineSum.at<float>(0, j))));
        }
    }

    // A_ij = w_ij [p^ ; -p^perp] [d ; -d perp]^T, optionally divided by
    // mu_j = sum_i w_ij |p^_ij|^2.
    void precomputeA(_typeA& out, bool divide) {
        const int n = p.cols, m = v.cols;
        out.a.create(n, m, CV_32F);
        out.b.create(n, m, CV_32F);
        out.c.create(n, m, CV_32F);
        out.d.create(n, m, CV_32F);
        for (int j = 0; j < m; ++j) {
            const double psx = pStar.at<float>(0, j), psy = pStar.at<float>(1, j);
            const double dx = v.at<float>(0, j) - psx, dy = v.at<float>(1, j) - psy;
            double mu = 0;
            if (divide) {
                for (int i = 0; i < n; ++i) {
                    const double hx = p.at<float>(0, i) - psx, hy = p.at<float>(1, i) - psy;
                    mu += weights.at<float>(i, j) * (hx * hx + hy * hy);
                }
            }
            const double scale = divide ? (mu > 0 ? 1.0 / mu : 0.0) : 1.0;
            for (int i = 0; i < n; ++i) {
                const double w = weights.at<float>(i, j) * scale;
                const double hx = p.at<float>(0, i) - psx, hy = p.at<float>(1, i) - psy;
                out.a.at<float>(i, j) = static_cast<float>(w * (hx * dx + hy * dy));
                out.b.at<float>(i, j) = static_cast<float>(w * (hx * dy - hy * dx));
                out.c.at<float>(i, j) = static_cast<float>(w * (hy * dx - hx * dy));
                out.d.at<float>(i, j) = static_cast<float>(w * (hy * dy + hx * dx));
            }
        }
    }

    void precomputeSimilar() {
        precomputeA(similar, true);
        similarSum[0] = columnSums(similar.a);
        similarSum[1] = columnSums(similar.b);
        similarSum[2] = columnSums(similar.c);
        similarSum[3] = columnSums(similar.d);
    }

    void precomputeRigid() {
        precomputeA(rigid.A, false);
        rigidSum[0] = columnSums(rigid.A.a);
        rigidSum[1] = columnSums(rigid.A.b);
        rigidSum[2] = columnSums(rigid.A.c);
        rigidSum[3] = columnSums(rigid.A.d);
        rigid.dist.create(1, v.cols, CV_32F);
        for (int j = 0; j < v.cols; ++j) {
            const double dx = v.at<float>(0, j) - pStar.at<float>(0, j), dy = v.at<float>(1, j) - pStar.at<float>(1, j);
            rigid.dist.at<float>(0, j) = static_cast<float>(std::sqrt(dx * dx + dy * dy));
        }
    }

    // q* for every deformed point (2 x m).
    cv::Mat qStar(const cv::Mat& q) const {
        cv::Mat out = q * weights;
        for (int j = 0; j < out.cols; ++j) {
            out.at<float>(0, j) *= inverseWeightSum.at<float>(0, j);
            out.at<float>(1, j) *= inverseWeightSum.at<float>(0, j);
        }
        return out;
    }

    // sum_i q^_ij A_ij as a 2 x m matrix, from the cached matrices and their sums.
    static cv::Mat sumQA(const cv::Mat& q, const cv::Mat& qs, const _typeA& A, const cv::Mat* sums) {
        const cv::Mat qx = q.row(0), qy = q.row(1);
        cv::Mat xa = qx * A.a, yc = qy * A.c, xb = qx * A.b, yd = qy * A.d;
        cv::Mat out(2, qs.cols, CV_32F);
        for (int j = 0; j < qs.cols; ++j) {
            const float sx = qs.at<float>(0, j), sy = qs.at<float>(1, j);
            out.at<float>(0, j) = xa.at<float>(0, j) - sx * sums[0].at<float>(0, j) + yc.at<float>(0, j) -
                                  sy * sums[2].at<float>(0, j);
            out.at<float>(1, j) = xb.at<float>(0, j) - sx * sums[1].at<float>(0, j) + yd.at<float>(0, j) -
                                  sy * sums[3].at<float>(0, j);
        }
        return out;
    }
};

MLS_point_deform::MLS_point_deform() : m_cache(new Cache()) {}
MLS_point_deform::~MLS_point_deform() = default;

void MLS_point_deform::set_ref_points(const std::vector<VRC::Vec2>& points) {
    m_ref = points;
    m_cached = false;
}

void MLS_point_deform::set_src_points(const std::vector<VRC::Vec2>& points) {
    m_src = points;
    m_cached = false;
}

void MLS_point_deform::calc_cache(float alpha, int mode) {
    m_mode = mode;
    Cache& c = *m_cache;
    c = Cache();
    c.p = toMat(m_ref);
    c.v = toMat(m_src);
    m_cached = true;
    if (m_ref.empty() || m_src.empty()) return;
    c.precomputeWeights(m_ref, m_src, alpha);
    c.precomputeWCentroids();
    switch (mode) {
        case MLS_AFFINE: c.precomputeAffine(); break;
        case MLS_SIMILARITY: c.precomputeSimilar(); break;
        case MLS_RIGID: c.precomputeRigid(); break;
        default: break;
    }
}

std::vector<VRC::Vec2> MLS_point_deform::calc_with_ctrl_points(const std::vector<VRC::Vec2>& q) {
    m_result.clear();
    if (!m_cached) {
        VQE_LOGE("MLS_point_deform: no cache for %zu control positions", q.size());
        return m_result;
    }
    if (q.size() != m_ref.size()) {
        VQE_LOGE("MLS_point_deform: %zu control positions for %zu control points", q.size(), m_ref.size());
        return m_result;
    }
    if (m_mode < MLS_AFFINE || m_mode > MLS_SIMPLE) return m_result;
    m_ctrl = q;
    // Without controls there is nothing to follow: the points stay.
    if (m_ref.empty()) {
        m_result = m_src;
        return m_result;
    }
    const Cache& c = *m_cache;
    const int m = static_cast<int>(m_src.size());
    m_result.resize(static_cast<size_t>(m));
    if (m_mode == MLS_AFFINE) {
        const int columns = c.paddedColumns;
        std::vector<float> xs(static_cast<size_t>(columns), 0.f), ys(static_cast<size_t>(columns), 0.f);
        for (size_t i = 0; i < q.size(); ++i) {
            const float* __restrict k = c.affineLinear.data() + i * static_cast<size_t>(columns);
            float* __restrict xo = xs.data();
            float* __restrict yo = ys.data();
            const float qx = q[i].x, qy = q[i].y;
            const Lanes vx = {qx, qx, qx, qx}, vy = {qy, qy, qy, qy};
            for (int j = 0; j < columns; j += 4) {
                Lanes kk, x, y;
                std::memcpy(&kk, k + j, sizeof kk);
                std::memcpy(&x, xo + j, sizeof x);
                std::memcpy(&y, yo + j, sizeof y);
                x += vx * kk;
                y += vy * kk;
                std::memcpy(xo + j, &x, sizeof x);
                std::memcpy(yo + j, &y, sizeof y);
            }
        }
        for (int j = 0; j < m; ++j)
            m_result[static_cast<size_t>(j)] = c.singular[static_cast<size_t>(j)]
                                                   ? m_src[static_cast<size_t>(j)]
                                                   : VRC::Vec2(xs[static_cast<size_t>(j)], ys[static_cast<size_t>(j)]);
        return m_result;
    }
    const cv::Mat qm = toMat(q);
    const cv::Mat qs = c.qStar(qm);
    switch (m_mode) {
        case MLS_SIMILARITY: {
            const cv::Mat r = Cache::sumQA(qm, qs, c.similar, c.similarSum);
            for (int j = 0; j < m; ++j)
                m_result[static_cast<size_t>(j)] =
                    VRC::Vec2(r.at<float>(0, j) + qs.at<float>(0, j), r.at<float>(1, j) + qs.at<float>(1, j));
            break;
        }
        case MLS_RIGID: {
            const cv::Mat r = Cache::sumQA(qm, qs, c.rigid.A, c.rigidSum);
            for (int j = 0; j < m; ++j) {
                const double rx = r.at<float>(0, j), ry = r.at<float>(1, j);
                const double len = std::sqrt(rx * rx + ry * ry);
                const double k = len > 0 ? c.rigid.dist.at<float>(0, j) / len : 0.0;
                m_result[static_cast<size_t>(j)] = VRC::Vec2(static_cast<float>(rx * k + qs.at<float>(0, j)),
                                                             static_cast<float>(ry * k + qs.at<float>(1, j)));
            }
            break;
        }
        default:
            for (int j = 0; j < m; ++j) m_result[static_cast<size_t>(j)] = VRC::Vec2(qs.at<float>(0, j), qs.at<float>(1, j));
            break;
    }
    return m_result;
}
