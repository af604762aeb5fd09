#include "vision/modules/head3d/src/FittingSolver.h"

#include <algorithm>
#include <cmath>

#include <opencv2/calib3d.hpp>

#include "vision/modules/facefitting/src/FittingMath.h"

namespace vorpa {
namespace module {
namespace head3d {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kBlend = 0.9f;

cv::Mat rotationOf(const TrackingObject& obj) {
    cv::Mat R;
    cv::Rodrigues(cv::Mat(3, 1, CV_64F, const_cast<double*>(obj.rotation)), R);
    R.convertTo(R, CV_32F);
    return R;
}

}  // namespace

void FittingCamera::initialize(int32_t w, int32_t h) {
    width = w;
    height = h;
    cx = static_cast<float>(w) * 0.5f;
    cy = static_cast<float>(h) * 0.5f;
    focal = static_cast<float>(cy / std::tan(fov * kPi / 360.0));
    initialised = true;
}

float powFilter(float x, float previous, float power, float maximum, float threshold) {
    const float d = std::fabs(x - previous);
    float alpha = maximum;
    if (d < threshold) alpha = std::min(std::pow(d / threshold, power), maximum);
    return previous + alpha * (x - previous);
}

cv::Mat FittingSolver::skew(const float* w) { return fitting::skew(w); }

void FittingSolver::se3Plus2(const cv::Mat& step, const cv::Mat& R, TrackingObject& obj) {
    double pose[6];
    std::copy(obj.rotation, obj.rotation + 3, pose);
    std::copy(obj.translation, obj.translation + 3, pose + 3);
    fitting::se3Plus2(step, R, pose);
    std::copy(pose, pose + 3, obj.rotation);
    std::copy(pose + 3, pose + 6, obj.translation);
}

void FittingSolver::initialize(const FittingModelBase* model, const FittingCamera* camera) {
    m_model = model;
    m_camera = camera;
    m_L = model->L > 0 ? model->L : kLandmarks;
    m_P = model->P;
    m_r = cv::Mat::zeros(m_P + 2 * m_L, 1, CV_32F);
    m_J = cv::Mat::zeros(m_P + 2 * m_L, m_P + 6, CV_32F);
    m_weights = cv::Mat::ones(m_L, 1, CV_32F);
    for (int i : {37, 38, 40, 41, 43, 44, 46, 47}) m_weights.at<float>(i) = 5.0f;
    for (int i : {68, 73, 78}) m_weights.at<float>(i) = 10.0f;
    m_identityReg = 500.0f;
    m_expressionReg = 1000.0f;
}

TrackingObject& FittingSolver::fitting(const TrackingInput& input, HeadFitting& state) {
    m_state = &state;
    TrackingObject& obj = state.object();
    optimize(input, obj);
    reconstruct(obj);
    return obj;
}

cv::Mat FittingSolver::project(const TrackingObject& obj) const {
    const cv::Mat R = rotationOf(obj);
    cv::Mat out(m_L, 2, CV_32F);
    for (int l = 0; l < m_L; ++l) {
        const cv::Mat X = R * obj.landmarks3D.row(l).t();
        const double x = X.at<float>(0) + obj.translation[0], y = X.at<float>(1) + obj.translation[1],
                     z = X.at<float>(2) + obj.translation[2];
        out.at<float>(l, 0) = static_cast<float>(m_camera->cx - m_camera->focal * x / z);
        out.at<float>(l, 1) = static_cast<float>(m_camera->cy + m_camera->focal * y / z);
    }
    return out;
}

bool FittingSolver::init_RT(const TrackingInput& input, TrackingObject& obj) {
    m_state->forward(obj, true);
    cv::Mat image(m_L, 2, CV_32F);
    for (int l = 0; l < m_L; ++l) {
        image.at<float>(l, 0) = 2.0f * m_camera->cx - input.landmarks[2 * l];
        image.at<float>(l, 1) = input.landmarks[2 * l + 1];
    }
    fitting::CameraParamters camera;
    camera.focalLength = m_camera->focal;
    camera.cx = m_camera->cx;
    camera.cy = m_camera->cy;
    double pose[6];
    if (!fitting::initPoseBySolvePnp(image, obj.landmarks3D, &camera, pose)) return false;
    if (!(pose[5] < -0.1 * m_model->s)) return false;
    std::copy(pose, pose + 3, obj.rotation);
    std::copy(pose + 3, pose + 6, obj.translation);
    return true;
}

void FittingSolver::optimize(const TrackingInput& input, TrackingObject& obj) {
    m_passes = 0;
    if (input.landmarks == nullptr || m_state == nullptr) return;
    const int L = m_L, P = m_P;
    if (!obj.tracked) {
        obj.coefficients = cv::Mat::zeros(P, 1, CV_32F);
        m_state->get_cur_contours(obj);
        obj.tracked = init_RT(input, obj);
        if (!obj.tracked) return;
    }
    m_state->get_cur_contours(obj);
    const float focal = m_camera->focal, cx = m_camera->cx, cy = m_camera->cy;
    double previousCost = 1e30;
    for (int k = 1; k <= kMaxPasses; ++k) {
        m_state->forward(obj, true);
        const cv::Mat R = rotationOf(obj);
        cv::Mat X = obj.landmarks3D * R.t();  // L x 3
        for (int l = 0; l < L; ++l)
            for (int c = 0; c < 3; ++c) X.at<float>(l, c) += static_cast<float>(obj.translation[c]);

        float* r = m_r.ptr<float>();
        for (int l = 0; l < L; ++l) {
            const float x = X.at<float>(l, 0), y = X.at<float>(l, 1), z = X.at<float>(l, 2);
            const float sw = std::sqrt(m_weights.at<float>(l));
            r[l] = sw * ((cx - focal * x / z) - input.landmarks[2 * l]);
            r[L + l] = sw * ((cy + focal * y / z) - input.landmarks[2 * l + 1]);
        }
        for (int p = 0; p < P; ++p) {
            const float reg = p < kIdentityFitted ? m_identityReg : m_expressionReg;
            r[2 * L + p] = std::sqrt(reg) * obj.coefficients.at<float>(p);
        }
        float cost = 0.0f;
        for (int l = 0; l < L; ++l) {
            cost = static_cast<float>(static_cast<double>(cost) + 0.5 * double(r[l]) * r[l]);
            cost = static_cast<float>(static_cast<double>(cost) + 0.5 * double(r[L + l]) * r[L + l]);
        }
        for (int p = 0; p < P; ++p)
            cost = static_cast<float>(static_cast<double>(cost) + 0.5 * double(r[2 * L + p]) * r[2 * L + p]);
        if (std::fabs(cost - previousCost) / previousCost < kRelativeTolerance || cost < kMinCost) break;
        ++m_passes;

        m_state->backward(obj);
        for (int l = 0; l < L; ++l) {
            const float x = X.at<float>(l, 0), y = X.at<float>(l, 1), z = X.at<float>(l, 2);
            const double K = std::sqrt(m_weights.at<float>(l)) * focal;
            const float a = static_cast<float>(K / (z + 1e-8));
            const float b = static_cast<float>(K / (double(z) * z + 1e-8));
            const float Kf = static_cast<float>(K);
            float* ju = m_J.ptr<float>(l);
            float* jv = m_J.ptr<float>(L + l);
            ju[P] = x * y * b;
            jv[P] = -Kf - y * y * b;
            ju[P + 1] = -Kf - x * x * b;
            jv[P + 1] = x * y * b;
            ju[P + 2] = y * a;
            jv[P + 2] = x * a;
            ju[P + 3] = -a;
            jv[P + 3] = 0.0f;
            ju[P + 4] = 0.0f;
            jv[P + 4] = a;
            ju[P + 5] = x * b;
            jv[P + 5] = -y * b;
            const float* R0 = R.ptr<float>(0);
            const float* R1 = R.ptr<float>(1);
            const float* R2 = R.ptr<float>(2);
            float du[3], dv[3];
            for (int c = 0; c < 3; ++c) {
                du[c] = -a * R0[c] + x * b * R2[c];
                dv[c] = a * R1[c] - y * b * R2[c];
            }
            const float* jx = obj.Jx.ptr<float>(l);
            const float* jy = obj.Jy.ptr<float>(l);
            const float* jz = obj.Jz.ptr<float>(l);
            for (int p = 0; p < P; ++p) {
                ju[p] = jx[p] * du[0] + jy[p] * du[1] + jz[p] * du[2];
                jv[p] = jx[p] * dv[0] + jy[p] * dv[1] + jz[p] * dv[2];
            }
        }
        for (int p = 0; p < P; ++p)
            m_J.at<float>(2 * L + p, p) = std::sqrt(p < kIdentityFitted ? m_identityReg : m_expressionReg);

        const int cols = P + 6;
        cv::Mat Js = m_J.clone();
        std::vector<float> d(cols), lambda(cols);
        for (int c = 0; c < cols; ++c) {
            const float n = static_cast<float>(cv::norm(m_J.col(c)));
            d[c] = 1.0f / (n + 1.0f);
            Js.col(c) *= d[c];
            lambda[c] = d[c] * n / (kDampingDivisor * static_cast<float>(k));
        }
        const cv::Mat Jd = Js.rowRange(0, 2 * L);
        cv::Mat A = Jd.t() * Jd;
        for (int c = 0; c < cols; ++c) {
            A.at<float>(c, c) += lambda[c];
            if (c < P) {
                const float v = Js.at<float>(2 * L + c, c);
                A.at<float>(c, c) += v * v;
            }
        }
        const cv::Mat g = Js.t() * m_r;
        cv::Mat x;
        if (!cv::solve(A, g, x, cv::DECOMP_CHOLESKY)) x = cv::Mat::zeros(cols, 1, CV_32F);
        cv::Mat delta(cols, 1, CV_32F);
        for (int c = 0; c < cols; ++c) delta.at<float>(c) = -d[c] * x.at<float>(c);
        se3Plus2(delta.rowRange(P, P + 6), R, obj);
        obj.coefficients += delta.rowRange(0, P);
        previousCost = cost;
    }
    smoothParams(obj);
}

void FittingSolver::smoothParams(TrackingObject& obj) const {
    const int nId = kIdentityFitted, P = m_P;
    if (!obj.smoothStarted) {
        obj.smoothIdentity = obj.coefficients.rowRange(0, nId).clone();
        obj.smoothExpression = obj.coefficients.rowRange(nId, P).clone();
        std::copy(obj.rotation, obj.rotation + 3, obj.previousPose);
        std::copy(obj.translation, obj.translation + 3, obj.previousPose + 3);
        obj.smoothStarted = true;
        return;
    }
    const double keep = 1.0 - static_cast<double>(kBlend);
    auto blend = [&](cv::Mat& smoothed, int from) {
        for (int i = 0; i < smoothed.rows; ++i) {
            float& c = obj.coefficients.at<float>(from + i);
            float& s = smoothed.at<float>(i);
            s = static_cast<float>(static_cast<double>(kBlend) * c + keep * s);
            c = s;
        }
    };
    blend(obj.smoothIdentity, 0);
    blend(obj.smoothExpression, nId);
    const float s = m_model->s;
    const float thresholds[6] = {0.05f, 0.05f, 0.05f, 0.001f * s, 0.001f * s, 0.01f * s};
    for (int i = 0; i < 6; ++i) {
        double& current = i < 3 ? obj.rotation[i] : obj.translation[i - 3];
        const float v = powFilter(static_cast<float>(current), static_cast<float>(obj.previousPose[i]), 1.0f, 0.8f,
                                  thresholds[i]);
        current = v;
        obj.previousPose[i] = v;
    }
}

void FittingSolver::reconstruct(TrackingObject& obj) const {
    if (obj.coefficients.empty()) obj.coefficients = cv::Mat::zeros(m_P, 1, CV_32F);
    m_state->forward(obj, false);
    obj.projections = project(obj);
}

}  // namespace head3d
}  // namespace module
}  // namespace vorpa
