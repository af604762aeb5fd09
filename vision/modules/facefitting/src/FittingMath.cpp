#include "vision/modules/facefitting/src/FittingMath.h"

#include <cmath>

#include <opencv2/calib3d.hpp>

namespace vorpa {
namespace fitting {

namespace {

// Tiny terms that keep degenerate triangles and unused vertices from
// dividing by zero.
constexpr float kEps = 1e-8f;

cv::Point3f vertexAt(const float* shape, int v) { return {shape[3 * v], shape[3 * v + 1], shape[3 * v + 2]}; }

cv::Point3f unit(const cv::Point3f& p) { return p / (static_cast<float>(cv::norm(p)) + kEps); }

int vertexCount(const cv::Mat& shape) { return std::max(shape.rows / 3, shape.cols / 3); }

// Accumulates the unit face normal of every triangle at its three corners;
// calls perTriangle(i0, i1, i2, e1, e2) for anything else to gather.
template <class F>
void accumulateFaceNormals(const cv::Mat& shape, const std::vector<uint16_t>& triangles,
                           std::vector<cv::Point3f>& normals, std::vector<float>& counts, F&& perTriangle) {
    const int V = vertexCount(shape);
    const cv::Mat continuous = shape.isContinuous() ? shape : shape.clone();
    const float* p = continuous.ptr<float>();
    normals.assign(V, cv::Point3f(0, 0, 0));
    counts.assign(V, 0.0f);
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const int i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
        if (i0 >= V || i1 >= V || i2 >= V) continue;
        const cv::Point3f e1 = vertexAt(p, i1) - vertexAt(p, i0);
        const cv::Point3f e2 = vertexAt(p, i2) - vertexAt(p, i0);
        const cv::Point3f n = unit(e1.cross(e2));
        for (int i : {i0, i1, i2}) {
            normals[i] += n;
            counts[i] += 1.0f;
        }
        perTriangle(i0, i1, i2, e1, e2);
    }
}

}  // namespace

cv::Mat skew(const float* w) {
    return (cv::Mat_<float>(3, 3) << 0.0f, -w[2], w[1], w[2], 0.0f, -w[0], -w[1], w[0], 0.0f);
}

void se3Plus2(const cv::Mat& step, const cv::Mat& R, double* pose) {
    cv::Mat xi;
    step.reshape(1, 6).convertTo(xi, CV_32F);
    const cv::Mat omega = xi.rowRange(0, 3).clone();
    const cv::Mat v = xi.rowRange(3, 6);
    const cv::Mat t = (cv::Mat_<float>(3, 1) << static_cast<float>(pose[3]), static_cast<float>(pose[4]),
                       static_cast<float>(pose[5]));
    cv::Mat dR;
    cv::Rodrigues(omega, dR);
    const double theta = cv::norm(omega);
    cv::Mat Vm;
    if (theta >= 1e-6) {
        const cv::Mat W = skew(omega.ptr<float>());
        const double a = (1.0 - std::cos(theta)) / (theta * theta);
        const double b = (theta - std::sin(theta)) / (theta * theta * theta);
        Vm = cv::Mat::eye(3, 3, CV_32F) + static_cast<float>(a) * W + static_cast<float>(b) * (W * W);
    } else {
        Vm = dR;
    }
    const cv::Mat tNew = dR * t + Vm * v;
    cv::Mat Rf;
    R.convertTo(Rf, CV_32F);
    const cv::Mat RNew = dR * Rf;
    cv::Mat rvec;
    cv::Rodrigues(RNew, rvec);
    for (int i = 0; i < 3; ++i) {
        pose[i] = rvec.at<float>(i);
        pose[3 + i] = tNew.at<float>(i);
    }
}

bool initPoseBySolvePnp(const cv::Mat& observed, const cv::Mat& modelPoints, const CameraParamters* camera,
                        double* pose) {
    if (camera == nullptr || observed.rows < 4 || observed.rows != modelPoints.rows) return false;
    const cv::Mat K = (cv::Mat_<float>(3, 3) << camera->focalLength, 0.0f, camera->cx, 0.0f, camera->focalLength,
                       camera->cy, 0.0f, 0.0f, 1.0f);
    cv::Mat objectPoints, imagePoints;
    modelPoints.reshape(1, modelPoints.rows).convertTo(objectPoints, CV_32F);
    observed.reshape(1, observed.rows).convertTo(imagePoints, CV_32F);
    cv::Mat rvec, tvec;
    bool ok = false;
    try {
        ok = cv::solvePnP(objectPoints, imagePoints, K, cv::noArray(), rvec, tvec, false, cv::SOLVEPNP_ITERATIVE);
    } catch (const cv::Exception&) {
        // A degenerate camera (focal length 0) or point set: keep the pose.
        ok = false;
    }
    if (!ok) return false;
    cv::Mat r, t;
    rvec.convertTo(r, CV_32F);
    tvec.convertTo(t, CV_32F);
    if (!cv::checkRange(r) || !cv::checkRange(t)) return false;
    for (int i = 0; i < 3; ++i) {
        pose[i] = r.at<float>(i);
        pose[3 + i] = t.at<float>(i);
    }
    return true;
}

void calVertexNormal(const cv::Mat& shape, const std::vector<uint16_t>& triangles, std::vector<cv::Point3f>& out) {
    std::vector<float> counts;
    accumulateFaceNormals(shape, triangles, out, counts, [](int, int, int, const cv::Point3f&, const cv::Point3f&) {});
    for (size_t i = 0; i < out.size(); ++i) out[i] = unit(out[i] / (counts[i] + kEps));
}

void calBTNVector(const cv::Mat& shape, const std::vector<uint16_t>& triangles, const std::vector<float>& uv,
                  std::vector<cv::Point3f>& normals, std::vector<cv::Point3f>& tangents,
                  std::vector<cv::Point3f>& bitangents) {
    const int V = vertexCount(shape);
    tangents.assign(V, cv::Point3f(0, 0, 0));
    bitangents.assign(V, cv::Point3f(0, 0, 0));
    const bool hasUv = uv.size() >= 2 * static_cast<size_t>(V);
    std::vector<float> counts;
    accumulateFaceNormals(shape, triangles, normals, counts,
                          [&](int i0, int i1, int i2, const cv::Point3f& e1, const cv::Point3f& e2) {
                              if (!hasUv) return;
                              // Only the second texture coordinate orients the tangent.
                              const float dv1 = uv[2 * i1 + 1] - uv[2 * i0 + 1];
                              const float dv2 = uv[2 * i2 + 1] - uv[2 * i0 + 1];
                              const cv::Point3f T = unit(e1 * dv2 - e2 * dv1);
                              for (int i : {i0, i1, i2}) tangents[i] += T;
                          });
    for (int i = 0; i < V; ++i) {
        const cv::Point3f n = normals[i] / (counts[i] + kEps);
        const cv::Point3f t = tangents[i] / (counts[i] + kEps);
        normals[i] = unit(n);
        tangents[i] = unit(t);
        bitangents[i] = unit(n.cross(t));
    }
}

int32_t catmullromInterpolate(const std::vector<cv::Point3f>& points, int k, std::vector<cv::Point3f>& out) {
    const int n = static_cast<int>(points.size());
    if (n < 3) return -1;
    k = std::max(k, 1);
    out.clear();
    out.reserve(static_cast<size_t>(n - 1) * k + 1);
    for (int s = 0; s + 1 < n; ++s) {
        const cv::Point3f c0 = s == 0 ? 2.0f * points[0] - points[1] : points[s - 1];
        const cv::Point3f c1 = points[s];
        const cv::Point3f c2 = points[s + 1];
        const cv::Point3f c3 = s + 2 == n ? 2.0f * points[n - 1] - points[n - 2] : points[s + 2];
        out.push_back(c1);
        for (int j = 1; j < k; ++j) {
            // Barry-Goldman evaluation with knots 0, 1, 2, 3.
            const float tau = 1.0f + static_cast<float>(j) / static_cast<float>(k);
            const cv::Point3f a1 = (1.0f - tau) * c0 + tau * c1;
            const cv::Point3f a2 = (2.0f - tau) * c1 + (tau - 1.0f) * c2;
            const cv::Point3f a3 = (3.0f - tau) * c2 + (tau - 2.0f) * c3;
            const cv::Point3f b1 = ((2.0f - tau) * a1 + tau * a2) * 0.5f;
            const cv::Point3f b2 = ((3.0f - tau) * a2 + (tau - 1.0f) * a3) * 0.5f;
            out.push_back((2.0f - tau) * b1 + (tau - 1.0f) * b2);
        }
    }
    out.push_back(points[n - 1]);
    return 0;
}

void pinholeRenderMatrices(const cv::Mat& R, const float* t, float W, float H, float focal, cv::Mat& mvp,
                           cv::Mat& model) {
    cv::Mat M = cv::Mat::eye(4, 4, CV_32F);
    R.copyTo(M(cv::Rect(0, 0, 3, 3)));
    for (int i = 0; i < 3; ++i) M.at<float>(i, 3) = t[i];
    // The solvers' frame has y up and looks along +z; the eye space of the
    // projection looks along -z, so y and z change sign.  With x negated
    // instead (and w = -depth) x and y would land alike, but every vertex
    // would have a negative w and a depth past the far plane, and the
    // rasteriser would clip the whole mesh.
    const cv::Mat eye = cv::Mat::diag((cv::Mat_<float>(4, 1) << 1.0f, -1.0f, -1.0f, 1.0f)) * M;
    const cv::Mat Q = (cv::Mat_<float>(4, 4) << 2.0f * focal / W, 0, 0, 0,  //
                       0, 2.0f * focal / H, 0, 0,                           //
                       0, 0, -1.002002f, -2.002002f,                        //
                       0, 0, -1.0f, 0);
    cv::Mat(Q * eye).copyTo(mvp);
    M.row(0) *= -1.0f;
    cv::Mat(cv::Mat::diag((cv::Mat_<float>(4, 1) << 1.0f, -1.0f, 1.0f, 1.0f)) * M).copyTo(model);
}

cv::Mat euler2rot(double a, double b, double c) {
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    const double cc = std::cos(c), sc = std::sin(c);
    const cv::Mat R = (cv::Mat_<double>(3, 3) << cc * cb, sc * sa - cc * sb * ca, cc * sb * sa + sc * ca,  //
                       sb, cb * ca, -cb * sa,                                                          //
                       -cb * sc, sc * ca * sb + cc * sa, cc * ca - sc * sb * sa);
    cv::Mat out;
    R.convertTo(out, CV_32F);
    return out;
}

cv::Mat eulerAnglesToRotationMatrix(const cv::Vec3f& angles) {
    const float cx = std::cos(angles[0]), sx = std::sin(angles[0]);
    const float cy = std::cos(angles[1]), sy = std::sin(angles[1]);
    const float cz = std::cos(angles[2]), sz = std::sin(angles[2]);
    const cv::Mat Rx = (cv::Mat_<float>(3, 3) << 1, 0, 0, 0, cx, -sx, 0, sx, cx);
    const cv::Mat Ry = (cv::Mat_<float>(3, 3) << cy, 0, sy, 0, 1, 0, -sy, 0, cy);
    const cv::Mat Rz = (cv::Mat_<float>(3, 3) << cz, -sz, 0, sz, cz, 0, 0, 0, 1);
    return Rz * Ry * Rx;
}

cv::Vec3f rotationMatrixToEulerAngles(const cv::Mat& Rin) {
    cv::Mat R;
    Rin.convertTo(R, CV_32F);
    const float sy = std::sqrt(R.at<float>(0, 0) * R.at<float>(0, 0) + R.at<float>(1, 0) * R.at<float>(1, 0));
    if (sy >= 1e-6f) {
        return {std::atan2(R.at<float>(2, 1), R.at<float>(2, 2)), std::atan2(-R.at<float>(2, 0), sy),
                std::atan2(R.at<float>(1, 0), R.at<float>(0, 0))};
    }
    return {std::atan2(-R.at<float>(1, 2), R.at<float>(1, 1)), std::atan2(-R.at<float>(2, 0), sy), 0.0f};
}

cv::Vec3f toAngles(const cv::Mat& row) {
    cv::Mat values;
    row.reshape(1, 1).colRange(0, 3).convertTo(values, CV_32F);
    cv::Mat R;
    cv::Rodrigues(values.reshape(1, 3), R);
    cv::Vec3f angles = rotationMatrixToEulerAngles(R);
    if (!(angles[2] >= 0.0f)) angles[2] = static_cast<float>(angles[2] + 6.283);
    return angles;
}

}  // namespace fitting
}  // namespace vorpa
