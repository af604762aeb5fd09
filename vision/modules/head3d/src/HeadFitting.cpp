#include "vision/modules/head3d/src/HeadFitting.h"

#include <cmath>

#include <opencv2/calib3d.hpp>

namespace vorpa {
namespace module {
namespace head3d {

namespace {

// v / |v|, or zero for a zero-length v, so that a degenerate face or a
// vertex whose normals cancel counts as not front-facing instead of
// spreading NaN.
cv::Vec3f unitOrZero(const cv::Vec3f& v) {
    const float n = static_cast<float>(cv::norm(v));
    if (!(n > 0.0f) || !std::isfinite(n)) return cv::Vec3f(0, 0, 0);
    return v / n;
}

}  // namespace

HeadFitting::HeadFitting(const FittingModelBase* model) : m_model(model) {
    const int L = kLandmarks, P = kParams, F = FIT_FACE_EDGE_LMK_NUM;
    triIndex = cv::Mat::zeros(L, 3, CV_32S);
    vertMean = cv::Mat::zeros(3 * L, 3, CV_32F);
    vertBasis = cv::Mat::zeros(9 * L, P, CV_32F);
    weights = cv::Mat::zeros(L, 3, CV_32F);
    lmkBasis = cv::Mat::zeros(3 * L, P, CV_32F);
    if (model == nullptr || !model->fittingLoaded()) return;
    model->fit.lmkTriIndex.copyTo(triIndex.rowRange(F, L));
    model->lmkTriMeanS.copyTo(vertMean.rowRange(3 * F, 3 * L));
    model->lmkTriBasisS.copyTo(vertBasis.rowRange(9 * F, 9 * L));
    model->fit.lmkWeights.copyTo(weights.rowRange(F, L));
    model->lmkBasisS.copyTo(lmkBasis.rowRange(3 * F, 3 * L));
}

void HeadFitting::forward(TrackingObject& obj, bool landmarksOnly) const {
    const int L = kLandmarks;
    cv::Mat d = vertBasis * obj.coefficients;  // 9L x 1
    cv::Mat pos = vertMean + d.reshape(1, 3 * L);
    obj.landmarks3D.create(L, 3, CV_32F);
    for (int l = 0; l < L; ++l) {
        const float* w = weights.ptr<float>(l);
        float* out = obj.landmarks3D.ptr<float>(l);
        for (int c = 0; c < 3; ++c) {
            out[c] = w[0] * pos.at<float>(3 * l, c) + w[1] * pos.at<float>(3 * l + 1, c) +
                     w[2] * pos.at<float>(3 * l + 2, c);
        }
    }
    if (!landmarksOnly) {
        cv::Mat delta = m_model->fullSubBasisS * obj.coefficients;  // 3V x 1
        obj.mesh = m_model->scaledMean + delta.reshape(1, kHeadVertices);
    }
}

void HeadFitting::backward(TrackingObject& obj) const {
    const int L = kLandmarks, P = kParams;
    obj.Jx.create(L, P, CV_32F);
    obj.Jy.create(L, P, CV_32F);
    obj.Jz.create(L, P, CV_32F);
    for (int l = 0; l < L; ++l) {
        lmkBasis.row(3 * l).copyTo(obj.Jx.row(l));
        lmkBasis.row(3 * l + 1).copyTo(obj.Jy.row(l));
        lmkBasis.row(3 * l + 2).copyTo(obj.Jz.row(l));
    }
}

const cv::Vec3f& HeadFitting::contour_get_vert(int u) {
    if (!m_vertDone[u]) {
        const cv::Mat& basis = m_model->meshBasisS;
        const float* mean = m_model->meshMeanS.ptr<float>(u);
        cv::Vec3f q(mean[0], mean[1], mean[2]);
        for (int c = 0; c < 3; ++c) {
            const float* row = basis.ptr<float>(3 * u + c);
            float acc = 0.0f;
            for (int p = 0; p < kParams; ++p) acc += row[p] * m_coeffs[p];
            q[c] += acc;
        }
        m_vert[u] = m_R * q + m_t;
        m_vertDone[u] = 1;
    }
    return m_vert[u];
}

const cv::Vec3f& HeadFitting::contour_get_fnormal(int f) {
    if (!m_fnormalDone[f]) {
        const int32_t* face = m_model->fit.meshFaces.ptr<int32_t>(f);
        const cv::Vec3f a = contour_get_vert(face[0]);
        const cv::Vec3f b = contour_get_vert(face[1]);
        const cv::Vec3f c = contour_get_vert(face[2]);
        m_fnormal[f] = unitOrZero((b - a).cross(c - a));
        m_fnormalDone[f] = 1;
    }
    return m_fnormal[f];
}

const cv::Vec3f& HeadFitting::contour_get_vnormal(int u) {
    if (!m_vnormalDone[u]) {
        const int32_t* row = m_model->fit.adjacency.ptr<int32_t>(u);
        cv::Vec3f sum(0, 0, 0);
        for (int k = 0; k < kAdjacencyWidth && row[k] >= 0; ++k) sum += contour_get_fnormal(row[k]);
        m_vnormal[u] = unitOrZero(sum);
        m_vnormalDone[u] = 1;
    }
    return m_vnormal[u];
}

void HeadFitting::get_cur_contours(const TrackingObject& obj) {
    const FittingTables& fit = m_model->fit;
    cv::Mat R;
    cv::Rodrigues(cv::Mat(3, 1, CV_64F, const_cast<double*>(obj.rotation)), R);
    m_R = cv::Matx33f(R);
    m_t = cv::Vec3f(static_cast<float>(obj.translation[0]), static_cast<float>(obj.translation[1]),
                    static_cast<float>(obj.translation[2]));
    cv::Mat coeffs;
    obj.coefficients.convertTo(coeffs, CV_32F);
    if (coeffs.total() != static_cast<size_t>(kParams)) coeffs = cv::Mat::zeros(kParams, 1, CV_32F);
    coeffs = coeffs.reshape(1, kParams);
    m_coeffs = coeffs.ptr<float>();
    m_vert.assign(fit.M, cv::Vec3f());
    m_vnormal.assign(fit.M, cv::Vec3f());
    m_fnormal.assign(fit.F, cv::Vec3f());
    m_vertDone.assign(fit.M, 0);
    m_vnormalDone.assign(fit.M, 0);
    m_fnormalDone.assign(fit.F, 0);

    for (int i = 0; i < FIT_FACE_EDGE_LMK_NUM; ++i) {
        const std::vector<int32_t>& faces = fit.contourFaces[i];
        const cv::Mat& w = fit.contourWeights[i];
        int j0 = kContourRun - 1;
        int run = 0;
        int runStart = 0;
        for (int j = 0; j < static_cast<int>(faces.size()); ++j) {
            const int32_t* face = fit.meshFaces.ptr<int32_t>(faces[j]);
            const float* wj = w.ptr<float>(j);
            cv::Vec3f p(0, 0, 0), n(0, 0, 0);
            for (int k = 0; k < 3; ++k) {
                p += wj[k] * contour_get_vert(face[k]);
                n += wj[k] * contour_get_vnormal(face[k]);
            }
            const float len = static_cast<float>(cv::norm(p));
            const float facing = len > 0.0f ? p.dot(n) / len : 0.0f;
            if (facing < 0.0f) {
                if (run == 0) runStart = j;
                if (++run == kContourRun) {
                    j0 = runStart;
                    break;
                }
            } else {
                run = 0;
            }
        }
        const int t0 = faces[j0];
        fit.faceTriIndex.row(t0).copyTo(triIndex.row(i));
        m_model->faceMeanS.rowRange(3 * t0, 3 * t0 + 3).copyTo(vertMean.rowRange(3 * i, 3 * i + 3));
        m_model->faceBasisS.rowRange(9 * t0, 9 * t0 + 9).copyTo(vertBasis.rowRange(9 * i, 9 * i + 9));
        w.row(j0).copyTo(weights.row(i));
        const float* wi = weights.ptr<float>(i);
        for (int c = 0; c < 3; ++c) {
            const cv::Mat sum = wi[0] * vertBasis.row(9 * i + c) + wi[1] * vertBasis.row(9 * i + 3 + c) +
                  wi[2] * vertBasis.row(9 * i + 6 + c);
            sum.copyTo(lmkBasis.row(3 * i + c));
        }
    }
    m_coeffs = nullptr;
}

}  // namespace head3d
}  // namespace module
}  // namespace vorpa
