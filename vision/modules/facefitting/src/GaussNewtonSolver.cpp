#include "vision/modules/facefitting/src/GaussNewtonSolver.h"

#include <cassert>
#include <cfloat>
#include <cmath>

#include <opencv2/calib3d.hpp>

#include "vision/modules/facefitting/src/FittingMath.h"
#include "vision/modules/facefitting/src/LinearMorphableModel2.h"

namespace vorpa {
namespace fitting {

namespace {

constexpr int kPoseParams = 6;
constexpr int kInputLandmarks = 106;
constexpr int kContourOutputs = 33;
constexpr int kContourSteps = 2;
// The start pose of a face seen for the first time.
constexpr double kStartPose[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 50.0};
// Euler z angles live in [0, 6.283) (see toAngles).
constexpr float kAngleTurn = 6.283f;

// Blend factors of the smoothing; each pair sums to 1 in single precision.
constexpr float kAngleKeep = 0.98f;
constexpr float kTranslationKeep = 0.98f;
constexpr float kExpressionKeep = 0.95f;
constexpr float kIdentityKeep = 0.92f;
// Small angle changes are pulled back to the previous angles, large ones pass.
constexpr float kAnglePull = 38.198315f;

bool allFinite(const cv::Mat& m) { return m.empty() || cv::checkRange(m); }

cv::Mat rotationOf(const double* pose) {
    const cv::Mat rvec = (cv::Mat_<float>(3, 1) << static_cast<float>(pose[0]), static_cast<float>(pose[1]),
                          static_cast<float>(pose[2]));
    cv::Mat R;
    cv::Rodrigues(rvec, R);
    return R;
}

// The z angle of `h` on the branch of `reference`: toAngles moves negative
// z angles up by a turn, so a roll crossing 0 would otherwise blend values a
// turn apart.
cv::Vec3f onBranchOf(cv::Vec3f h, const cv::Vec3f& reference) {
    if (h[2] - reference[2] > 0.5f * kAngleTurn) h[2] -= kAngleTurn;
    else if (reference[2] - h[2] > 0.5f * kAngleTurn) h[2] += kAngleTurn;
    return h;
}

void blendRange(cv::Mat& param, const cv::Mat& stored, int from, int to, float keep) {
    const float other = 1.0f - keep;
    float* p = param.ptr<float>();
    const float* h = stored.ptr<float>();
    for (int i = from; i < to; ++i) p[i] = keep * p[i] + other * h[i];
}

}  // namespace

GaussNewtonSolver::GaussNewtonSolver(LinearMorphableModel2* model) : m_morphableModel(model) {
    assert(model != nullptr && model->isOk);
    m_maxIterations = 5;
    m_errorThreshold = 1.0f;
    m_relativeThreshold = 0.01f;
    m_lambda = 1000.0f;
    m_smoothWindow = 2;
    m_orthographic = false;
    initialize();
}

void GaussNewtonSolver::initialize() {
    const int L = m_morphableModel->m_landmarkNum;
    const int B = m_morphableModel->m_basisNum;
    m_observed = cv::Mat::zeros(L, 2, CV_32F);
    m_landmark3d = cv::Mat::zeros(L, 3, CV_32F);
    m_projected = cv::Mat::zeros(L, 2, CV_32F);
    m_residual = cv::Mat::zeros(B + 2 * L - 1, 1, CV_32F);
    m_jacobian = cv::Mat::zeros(B + 2 * L - 1, B + 5, CV_32F);
    m_normalMatrix = cv::Mat::zeros(B + 5, B + 5, CV_32F);
    // Regularisation rows: coefficient m alone, weighted by its row's weight.
    for (int m = 1; m < B; ++m) m_jacobian.at<float>(2 * L + m - 1, 5 + m) = m_morphableModel->m_coeffWeight[m];
}

bool GaussNewtonSolver::warmStateUsable(const TrackingObject& object) const {
    for (double v : object.m_pose) {
        if (!std::isfinite(v)) return false;
    }
    return object.m_coeffs.type() == CV_32F &&
           object.m_coeffs.total() == static_cast<size_t>(m_morphableModel->m_basisNum) && allFinite(object.m_coeffs);
}

void GaussNewtonSolver::coldStart(const TrackingInput* input, TrackingObject* object, bool centred) {
    LinearMorphableModel2& model = *m_morphableModel;
    object->m_coeffs = model.initCoeffs();
    object->m_vertex = model.m_basis.row(0).clone();
    object->m_normal = model.m_meanNormal;
    model.sampleUsedVertex3d(object, m_landmark3d);
    model.sampleUsedLandmark(input->landmarks, 0, m_imageHeight, m_observed, m_flipY);
    if (centred) centralizedLandmarks(m_observed, m_imageWidth, m_imageHeight, false);
    if (initPoseBySolvePnp(m_observed, m_landmark3d, &m_camera, object->m_pose) && centred)
        centralizedPose(object->m_pose, true);
    model.sampleUsedVertex3d(object, m_landmark3d);
}

void GaussNewtonSolver::prepare(const TrackingInput* input, TrackingObject* object, bool centred) {
    if (object->isValid() && warmStateUsable(*object)) {
        // The sliding columns of the shared landmark basis may hold another
        // face's silhouette; this face iterates with its own.
        m_morphableModel->applyEdgeCandidates(*object);
        return;
    }
    if (object->isValid()) {
        // A warm face whose state went non-finite starts over; its history
        // would carry the same values back in.
        std::copy(std::begin(kStartPose), std::end(kStartPose), object->m_pose);
        object->m_paramHistory.clear();
        object->m_lastEulerAngles = cv::Vec3f(0, 0, 0);
    }
    coldStart(input, object, centred);
}

float GaussNewtonSolver::fitting3dModel(const TrackingInput* input, TrackingObject* object) {
    if (object == nullptr || !isTrackingInputAvailable(input)) return 0.0f;
    m_currentObject = object;
    m_imageWidth = input->imageWidth;
    m_imageHeight = input->imageHeight;
    prepare(input, object, false);
    m_morphableModel->sampleUsedLandmark(input->landmarks, 0, m_imageHeight, m_observed, m_flipY);
    return GaussNewton(object);
}

float GaussNewtonSolver::fitting3dModelForSwapperMe(const TrackingInput* input, TrackingObject* object) {
    if (object == nullptr || !isTrackingInputAvailable(input)) return 0.0f;
    m_currentObject = object;
    m_imageWidth = input->imageWidth;
    m_imageHeight = input->imageHeight;
    prepare(input, object, true);
    m_morphableModel->sampleUsedLandmark(input->landmarks, 0, m_imageHeight, m_observed, m_flipY);
    // Pass one fits pose and shape to the face moved to the image centre.
    centralizedLandmarks(m_observed, m_imageWidth, m_imageHeight, false);
    centralizedState(object, false);
    const float error = GaussNewton(object);
    centralizedState(object, true);
    centralizedLandmarks(m_observed, m_imageWidth, m_imageHeight, true);
    // Pass two places it in the real frame with that rotation held.
    m_keepRotation = true;
    GaussNewton(object);
    m_keepRotation = false;
    return error;
}

float GaussNewtonSolver::GaussNewton(TrackingObject* object) {
    LinearMorphableModel2& model = *m_morphableModel;
    const int L = model.m_landmarkNum;
    const int B = model.m_basisNum;
    const int N = B + 5;  // unknowns: 6 pose values, coefficients 1 to B - 1
    const float F = m_camera.focalLength;
    const float cx = m_camera.cx, cy = m_camera.cy;
    const float* weight = model.m_landmarkWeight.data();
    const float* lambdas = model.m_coeffWeight.data();

    float previous = FLT_MAX;
    float error = 0.0f;
    cv::Mat row3d;
    std::vector<float> scale(N), damping(N);
    cv::Mat g(N, 1, CV_32F), y(N, 1, CV_32F);
    std::vector<cv::Vec3f> camera(L);
    for (int k = 0; k < m_maxIterations; ++k) {
        model.toMesh(object->m_coeffs, row3d, false);
        m_landmark3d = row3d.reshape(1, L);
        const cv::Mat R = rotationOf(object->m_pose);
        const cv::Matx33f Rm(R.ptr<float>());
        const cv::Vec3f t(static_cast<float>(object->m_pose[3]), static_cast<float>(object->m_pose[4]),
                          static_cast<float>(object->m_pose[5]));

        // Residuals of the weighted landmarks.
        float* r = m_residual.ptr<float>();
        double sum = 0.0;
        for (int i = 0; i < L; ++i) {
            const float* X = m_landmark3d.ptr<float>(i);
            const cv::Vec3f Pc = Rm * cv::Vec3f(X[0], X[1], X[2]) + t;
            camera[i] = Pc;
            const float u = F * Pc[0] / Pc[2] + cx;
            const float v = F * Pc[1] / Pc[2] + cy;
            m_projected.at<float>(i, 0) = u;
            m_projected.at<float>(i, 1) = v;
            r[2 * i] = weight[i] * (u - m_observed.at<float>(i, 0));
            r[2 * i + 1] = weight[i] * (v - m_observed.at<float>(i, 1));
        }
        for (int i = 0; i < 2 * L; ++i) sum += static_cast<double>(r[i]) * r[i];
        error = static_cast<float>(sum);
        if (error < m_errorThreshold || std::fabs(error - previous) / previous < m_relativeThreshold) break;

        // Landmark rows: pose columns unweighted, coefficient columns weighted.
        cv::transform(model.m_landmarkBasis.reshape(3, B), m_rotatedBasis, R);
        for (int i = 0; i < L; ++i) {
            const float X = camera[i][0], Y = camera[i][1], Z = camera[i][2];
            const float iz = 1.0f / Z, iz2 = iz * iz;
            float* ju = m_jacobian.ptr<float>(2 * i);
            float* jv = m_jacobian.ptr<float>(2 * i + 1);
            ju[0] = -F * X * Y * iz2;
            ju[1] = F * (1.0f + X * X * iz2);
            ju[2] = -F * Y * iz;
            ju[3] = F * iz;
            ju[4] = 0.0f;
            ju[5] = -F * X * iz2;
            jv[0] = -F * (1.0f + Y * Y * iz2);
            jv[1] = F * X * Y * iz2;
            jv[2] = F * X * iz;
            jv[3] = 0.0f;
            jv[4] = F * iz;
            jv[5] = -F * Y * iz2;
            for (int m = 1; m < B; ++m) {
                const cv::Vec3f& Q = m_rotatedBasis.at<cv::Vec3f>(m, i);
                ju[5 + m] = weight[i] * F * (Q[0] * iz - X * Q[2] * iz2);
                jv[5 + m] = weight[i] * F * (Q[1] * iz - Y * Q[2] * iz2);
            }
        }
        for (int m = 1; m < B; ++m) r[2 * L + m - 1] = lambdas[m] * object->m_coeffs.at<float>(m);

        // Column-normalised, iteration-damped normal equations.
        cv::transpose(m_jacobian, m_jacobianT);
        for (int l = 0; l < N; ++l) {
            const float n = static_cast<float>(cv::norm(m_jacobianT.row(l)));
            scale[l] = 1.0f / (n + 1.0f);
            m_jacobianT.row(l) *= scale[l];
            damping[l] = scale[l] * n / (m_lambda * static_cast<float>(k + 1));
        }
        const cv::Mat JT = m_jacobianT.colRange(0, 2 * L);
        cv::gemm(JT, m_residual.rowRange(0, 2 * L), 1.0, cv::noArray(), 0.0, g);
        cv::mulTransposed(JT, m_normalMatrix, false);
        for (int l = 0; l < N; ++l) {
            m_normalMatrix.at<float>(l, l) += damping[l];
            if (l >= kPoseParams) {
                const int reg = 2 * L + l - kPoseParams;
                const float entry = m_jacobianT.at<float>(l, reg);
                m_normalMatrix.at<float>(l, l) += entry * entry;
                g.at<float>(l) += r[reg] * entry;
            }
        }
        // A matrix Cholesky refuses gives no step, whatever the solve left.
        if (!cv::solve(m_normalMatrix, g, y, cv::DECOMP_CHOLESKY)) y.setTo(0.0f);
        for (int l = 0; l < N; ++l) y.at<float>(l) *= -scale[l];

        const double rotation[3] = {object->m_pose[0], object->m_pose[1], object->m_pose[2]};
        se3Plus2(y.rowRange(0, kPoseParams), R, object->m_pose);
        if (m_keepRotation) std::copy(rotation, rotation + 3, object->m_pose);
        float* c = object->m_coeffs.ptr<float>();
        for (int m = 1; m < B; ++m) c[m] += y.at<float>(5 + m);
        previous = error;
    }

    object->m_param.create(1, B + kPoseParams, CV_32F);
    float* p = object->m_param.ptr<float>();
    for (int i = 0; i < kPoseParams; ++i) p[i] = static_cast<float>(object->m_pose[i]);
    object->m_coeffs.reshape(1, 1).copyTo(object->m_param.colRange(kPoseParams, B + kPoseParams));
    smoothParams(object);
    return error;
}

void GaussNewtonSolver::smoothParams(TrackingObject* object) {
    std::deque<cv::Mat>& history = object->m_paramHistory;
    cv::Mat& param = object->m_param;
    if (history.empty()) {
        history.push_back(param.clone());
        object->m_lastEulerAngles = toAngles(param);
        return;
    }
    if (static_cast<int>(history.size()) > m_smoothWindow) {
        history.pop_front();
        if (history.empty()) return;
    }
    const int E = m_morphableModel->m_expressionNum;
    const int P = static_cast<int>(param.total());
    cv::Vec3f a = toAngles(param);
    for (const cv::Mat& stored : history) {
        const cv::Vec3f h = onBranchOf(toAngles(stored), a);
        a = kAngleKeep * a + (1.0f - kAngleKeep) * h;
        blendRange(param, stored, 3, 6, kTranslationKeep);
        blendRange(param, stored, 6, E + 6, kExpressionKeep);
        blendRange(param, stored, E + 6, P, kIdentityKeep);
    }
    if (!m_keepRotation) {
        const cv::Vec3f last = onBranchOf(object->m_lastEulerAngles, a);
        for (int k = 0; k < 3; ++k) {
            const float change = std::fabs(a[k] - last[k]);
            a[k] = a[k] + (last[k] - a[k]) * std::exp(-std::sqrt(change * kAnglePull));
        }
        cv::Mat rvec;
        cv::Rodrigues(eulerAnglesToRotationMatrix(a), rvec);
        for (int i = 0; i < 3; ++i) param.at<float>(i) = rvec.at<float>(i);
        object->m_lastEulerAngles = a;
    }
    // A held rotation stays as the iterations left it, bit for bit.
    history.push_back(param.clone());
    const float* p = param.ptr<float>();
    for (int i = 0; i < kPoseParams; ++i) object->m_pose[i] = p[i];
    param.colRange(kPoseParams, P).copyTo(object->m_coeffs);
}

void GaussNewtonSolver::get3dShapeAndLandmark(TrackingObject* object, bool computeTangents) {
    LinearMorphableModel2& model = *m_morphableModel;
    if (object == nullptr || !warmStateUsable(*object) || object->m_param.total() < kPoseParams) return;
    // 1-3: mesh, silhouette (with the previous normals), normals.
    model.toMesh(object->m_coeffs, object->m_vertex, true);
    model.sampleUsedVertex3d(object, m_landmark3d);
    if (computeTangents) {
        calBTNVector(object->m_vertex, model.m_triangles, model.m_uv, object->m_normal, object->m_tangent,
                     object->m_bitangent);
    } else {
        calVertexNormal(object->m_vertex, model.m_triangles, object->m_normal);
        object->m_tangent.resize(model.m_vertexNum);
        object->m_bitangent.resize(model.m_vertexNum);
    }

    // 4-6: the landmark layout.
    const float* shape = object->m_vertex.ptr<float>();
    auto vertex = [&](int v) { return cv::Point3f(shape[3 * v], shape[3 * v + 1], shape[3 * v + 2]); };
    std::vector<cv::Point3f>& lm = object->m_landmark;
    lm.assign(kInputLandmarks + model.m_extraVertex.size(), cv::Point3f(0, 0, 0));
    for (size_t i = 0; i < model.m_landmarkIndex.size(); ++i) lm[model.m_landmarkIndex[i]] = vertex(model.m_landmarkVertex[i]);
    for (size_t j = 0; j < model.m_extraVertex.size(); ++j) lm[kInputLandmarks + j] = vertex(model.m_extraVertex[j]);
    lm[78] = (lm[43] + lm[55]) * 0.5f;
    lm[79] = (lm[43] + lm[58]) * 0.5f;
    lm[74] = (lm[72] + lm[73]) * 0.5f;
    lm[77] = (lm[75] + lm[76]) * 0.5f;
    lm[104] = lm[74];
    lm[105] = lm[77];
    std::vector<cv::Point3f> contour;
    if (catmullromInterpolate(object->m_contourPoints3d, kContourSteps, contour) == 0 &&
        contour.size() == kContourOutputs)
        std::copy(contour.begin(), contour.end(), lm.begin());

    // 7: x and y projected, z kept in model space.
    std::vector<cv::Point2f> projected;
    projectTo2d(object, cv::Mat(lm).reshape(1, static_cast<int>(lm.size())), projected);
    for (size_t i = 0; i < lm.size(); ++i) {
        lm[i].x = projected[i].x;
        lm[i].y = projected[i].y;
    }

    // 8: matrices.
    float* p = object->m_param.ptr<float>();
    const cv::Mat rvec = (cv::Mat_<float>(3, 1) << p[0], p[1], p[2]);
    cv::Mat R;
    cv::Rodrigues(rvec, R);
    const float f = m_camera.focalLength;
    const float W = static_cast<float>(m_imageWidth), H = static_cast<float>(m_imageHeight);
    const cv::Mat flip = (cv::Mat_<float>(4, 4) << 1, 0, 0, 0, 0, -1, 0, H, 0, 0, 1, 0, 0, 0, 0, 1);
    cv::Mat rot = cv::Mat::eye(4, 4, CV_32F);
    R.copyTo(rot(cv::Rect(0, 0, 3, 3)));
    if (m_orthographic) {
        const float tx = p[3], ty = p[4], tz = p[5];
        const float s = f / tz;
        const float px = tx * s + m_camera.cx;
        const float py = ty * s + m_camera.cy;
        const cv::Mat S = cv::Mat::diag((cv::Mat_<float>(4, 1) << s, s, s, 1.0f));
        cv::Mat T = cv::Mat::eye(4, 4, CV_32F);
        T.at<float>(0, 3) = px;
        T.at<float>(1, 3) = py;
        const cv::Mat O = (cv::Mat_<float>(4, 4) << 2.0f / W, 0, 0, -1, 0, 2.0f / H, 0, -1, 0, 0, -0.00066666666f,
                           -0.0f, 0, 0, 0, 1);
        cv::Mat(T * S * rot).copyTo(object->m_model);
        cv::Mat(O * flip * object->m_model).copyTo(object->m_mvp);
        for (int i = 0; i < 3; ++i) object->m_rotation[i] = p[i];
        object->m_translation[0] = tx;
        object->m_translation[1] = ty;
        object->m_translation[2] = f / s;
        p[0] = s;
        p[1] = rvec.at<float>(0);
        p[2] = rvec.at<float>(1);
        p[3] = rvec.at<float>(2);
        p[4] = px;
        p[5] = py;
    } else {
        for (int i = 0; i < 3; ++i) {
            object->m_rotation[i] = p[i];
            object->m_translation[i] = p[3 + i];
        }
        pinholeRenderMatrices(R, p + 3, W, H, f, object->m_mvp, object->m_model);
    }
}

void GaussNewtonSolver::projectTo2d(TrackingObject* object, const cv::Mat& points, std::vector<cv::Point2f>& out) {
    cv::Mat rows;
    const cv::Mat flat = points.isContinuous() ? points : points.clone();
    flat.reshape(1, static_cast<int>(flat.total() * flat.channels() / 3)).convertTo(rows, CV_32F);
    const cv::Matx33f R(rotationOf(object->m_pose).ptr<float>());
    const cv::Vec3f t(static_cast<float>(object->m_pose[3]), static_cast<float>(object->m_pose[4]),
                      static_cast<float>(object->m_pose[5]));
    const float F = m_camera.focalLength;
    out.resize(rows.rows);
    for (int i = 0; i < rows.rows; ++i) {
        const float* X = rows.ptr<float>(i);
        const cv::Vec3f Pc = R * cv::Vec3f(X[0], X[1], X[2]) + t;
        cv::Point2f uv(F * Pc[0] / Pc[2] + m_camera.cx, F * Pc[1] / Pc[2] + m_camera.cy);
        if (m_flipY) uv.y = static_cast<float>(m_imageHeight) - uv.y;
        out[i] = uv;
    }
}

void GaussNewtonSolver::centralizedLandmarks(cv::Mat& points, int width, int height, bool undo) {
    if (undo) {
        points.col(0) -= m_centreOffset[0];
        points.col(1) -= m_centreOffset[1];
        m_centreOffset[0] = m_centreOffset[1] = 0.0f;
        return;
    }
    cv::Mat mean;
    cv::reduce(points, mean, 0, cv::REDUCE_AVG, CV_32F);
    m_centreOffset[0] = static_cast<float>(width / 2) - mean.at<float>(0);
    m_centreOffset[1] = static_cast<float>(height / 2) - mean.at<float>(1);
    points.col(0) += m_centreOffset[0];
    points.col(1) += m_centreOffset[1];
}

void GaussNewtonSolver::centralizedPose(double* pose, bool undo) {
    const float H = static_cast<float>(m_imageHeight);
    const double sign = undo ? -1.0 : 1.0;
    pose[3] += sign * pose[5] * (m_centreOffset[0] / H);
    pose[4] += sign * pose[5] * (m_centreOffset[1] / H);
}

void GaussNewtonSolver::centralizedState(TrackingObject* object, bool undo) {
    centralizedPose(object->m_pose, undo);
    for (cv::Mat& stored : object->m_paramHistory) {
        float* p = stored.ptr<float>();
        double pose[6] = {p[0], p[1], p[2], p[3], p[4], p[5]};
        centralizedPose(pose, undo);
        p[3] = static_cast<float>(pose[3]);
        p[4] = static_cast<float>(pose[4]);
    }
}

}  // namespace fitting
}  // namespace vorpa
