#include "vision/modules/facefitting/src/Face3dFittingPersp.h"

#include <cfloat>
#include <cmath>

#include <opencv2/calib3d.hpp>

#include "vision/modules/facefitting/src/FittingMath.h"
#include "vision/modules/facefitting/src/LinearMorphableModel.h"

namespace vorpa {
namespace fitting {

namespace {

constexpr int kPose = 6;
constexpr float kDecay = 0.75f;
constexpr float kRotationStep = 0.001f;
constexpr float kRotationStepInverse = 999.99994f;
constexpr float kResidualWeight = 1.5f;
constexpr int kWeightedResiduals[] = {68, 69, 70, 71, 72, 73, 74, 75, 120, 121};

// Typical per-frame change of each parameter; the adaptive step holds a
// change that is small against it.  Entries 0 to 2 are not used.
constexpr int kSigmaCount = 36;
constexpr float kSigma[kSigmaCount] = {
    0.15687484f, 0.13646875f, 0.11056929f, 0.8314329f,  0.8720493f,  1.5176426f,  0.01429532f, 0.02510272f,
    0.02757593f, 0.02523149f, 0.02494411f, 0.02833073f, 0.0317606f,  0.02866945f, 0.03179449f, 0.02838952f,
    0.02464481f, 0.03419461f, 0.02039087f, 0.02649285f, 0.02502412f, 0.02144597f, 0.01174622f, 0.01631201f,
    0.01825394f, 0.02252135f, 0.02710469f, 0.01423866f, 0.01094816f, 0.01372442f, 0.02090786f, 0.02389695f,
    0.01232467f, 0.01221152f, 0.02596048f, 0.01694308f};
constexpr int kFastShapeEnd = 22;  // parameters 6 to 21 follow faster
constexpr float kSlowKeep = 0.98f;
constexpr float kSlowOther = 0.01999998f;
constexpr float kFastKeep = 0.9f;
constexpr float kFastOther = 0.100000024f;
constexpr float kAnglePull = 38.198315f;
constexpr float kTranslationPull = 10.0f;
constexpr float kShapePull = 0.5f;

cv::Mat rotationOf(const cv::Mat& params) {
    const float* p = params.ptr<float>();
    cv::Mat R;
    cv::Rodrigues(cv::Mat(cv::Vec3f(p[0], p[1], p[2])), R);
    return R;
}

}  // namespace

float Face3dFittingPersp::fitting3dModel(const TrackingInput* input, TrackingObject* object) {
    if (!isTrackingInputAvailable(input) || object == nullptr) return 0.0f;
    loadObserved(input);
    const int P = m_morphableModel->m_paramNum;
    cv::Mat& p = object->m_param;
    // A vector with a non-finite element would stay non-finite for as long
    // as the face is tracked: it starts cold like a new face.
    const bool warm = !p.empty() && static_cast<int>(p.total()) == P && p.type() == CV_32F && cv::checkRange(p);
    if (warm) {
        p.rowRange(kPose, P) *= kDecay;
    } else {
        p = cv::Mat::zeros(P, 1, CV_32F);
        object->m_paramHistory.clear();
        calInitialParameters(p, input->landmarks);
    }
    return GaussNewton(object);
}

void Face3dFittingPersp::calInitialParameters(cv::Mat& params, const float*) {
    const int L = m_morphableModel->m_landmarkNum;
    cv::Mat objectPoints, imagePoints;
    m_landmarkMean.reshape(1, L).convertTo(objectPoints, CV_64F);
    m_observed.reshape(1, L).convertTo(imagePoints, CV_64F);
    const cv::Mat K = (cv::Mat_<double>(3, 3) << m_camera.focalLength, 0, m_camera.cx, 0, m_camera.focalLength,
                       m_camera.cy, 0, 0, 1);
    cv::Mat rvec, tvec;
    cv::solvePnP(objectPoints, imagePoints, K, cv::Mat(), rvec, tvec, false, cv::SOLVEPNP_ITERATIVE);
    float* p = params.ptr<float>();
    for (int i = 0; i < 3; ++i) {
        p[i] = static_cast<float>(rvec.at<double>(i));
        p[3 + i] = static_cast<float>(tvec.at<double>(i));
    }
}

cv::Mat Face3dFittingPersp::projectTo2d(const cv::Mat& params) {
    m_rotationMatrix = rotationOf(params);
    const float* p = params.ptr<float>();
    const int L = m_landmark3d.rows / 3;
    const cv::Mat Y = m_landmark3d.reshape(1, L) * m_rotationMatrix.t();
    cv::Mat out(L, 2, CV_32F);
    const float f = m_camera.focalLength;
    for (int i = 0; i < L; ++i) {
        const float* y = Y.ptr<float>(i);
        const float Z = y[2] + p[5];
        out.at<float>(i, 0) = (y[0] + p[3]) * f / Z + m_camera.cx;
        out.at<float>(i, 1) = (y[1] + p[4]) * f / Z + m_camera.cy;
    }
    return out.reshape(1, 2 * L);
}

cv::Mat Face3dFittingPersp::jacobian(const cv::Mat& params) {
    const int L = m_landmark3d.rows / 3, B = m_morphableModel->m_basisNum;
    const float f = m_camera.focalLength;
    const cv::Mat R = rotationOf(params);
    const cv::Mat t = cv::repeat(params.rowRange(3, 6).t(), L, 1);
    const cv::Mat camera = m_landmark3d.reshape(1, L) * R.t() + t;
    for (int i = 0; i < L; ++i) {
        const float* c = camera.ptr<float>(i);
        const float iz = 1.0f / c[2];
        m_jacobianStore.at<float>(3, 2 * i) = iz;
        m_jacobianStore.at<float>(3, 2 * i + 1) = 0.0f;
        m_jacobianStore.at<float>(4, 2 * i) = 0.0f;
        m_jacobianStore.at<float>(4, 2 * i + 1) = iz;
        m_jacobianStore.at<float>(5, 2 * i) = -c[0] * iz * iz;
        m_jacobianStore.at<float>(5, 2 * i + 1) = -c[1] * iz * iz;
    }
    m_jacobianStore.rowRange(3, 6) *= f;
    for (int k = 0; k < 3; ++k) {
        cv::Mat moved = params.clone();
        moved.at<float>(k) += kRotationStep;
        cv::Mat(projectTo2d(moved) - m_projected).reshape(1, 1).copyTo(m_jacobianStore.row(k));
        m_jacobianStore.row(k) *= kRotationStepInverse;
    }
    cv::transform(m_landmarkBasisT, m_projectedBasis, R);
    for (int k = 0; k < B; ++k) {
        const cv::Vec3f* d = m_projectedBasis.ptr<cv::Vec3f>(k);
        float* row = m_jacobianStore.ptr<float>(kPose + k);
        for (int i = 0; i < L; ++i) {
            const float* c = camera.ptr<float>(i);
            const float iz = 1.0f / c[2];
            row[2 * i] = f * (d[i][0] * iz - d[i][2] * c[0] * iz * iz);
            row[2 * i + 1] = f * (d[i][1] * iz - d[i][2] * c[1] * iz * iz);
        }
    }
    m_rotationMatrix = R;
    return m_jacobianStore;
}

void Face3dFittingPersp::refineResidual(cv::Mat& residual, cv::Mat&) {
    for (int i : kWeightedResiduals) {
        if (i < residual.rows) residual.at<float>(i) *= kResidualWeight;
    }
}

float Face3dFittingPersp::GaussNewton(TrackingObject* object) {
    const LinearMorphableModel& model = *m_morphableModel;
    const int V = model.m_vertexNum, B = model.m_basisNum;
    cv::Mat& p = object->m_param;
    const cv::Mat meanRows = model.m_mean.reshape(1, V);
    float previous = FLT_MAX, error = 0.0f;
    std::vector<cv::Point3f> contour;
    cv::Mat unused;
    for (int it = 0; it < m_maxIterations; ++it) {
        m_rotationMatrix = rotationOf(p);
        calContourPoints2(meanRows, m_meanNormals, m_rotationMatrix.inv(cv::DECOMP_LU).t(), contour);
        // Jaw slots at the chosen point inside its triangle, not at a vertex.
        for (int k = 0; k < kContourSlots; ++k) {
            const std::vector<float>& g = m_contourGroup[2 * k];
            const int row = kContourSlotRow + 3 * k;
            cv::Mat mean = cv::Mat::zeros(3, 1, CV_32F), basis = cv::Mat::zeros(3, B, CV_32F);
            for (int c = 0; c < 3; ++c) {
                const int v = static_cast<int>(g[c]);
                mean += g[3 + c] * model.m_mean.rowRange(3 * v, 3 * v + 3);
                basis += g[3 + c] * model.m_basis.rowRange(3 * v, 3 * v + 3);
            }
            mean.copyTo(m_landmarkMean.rowRange(row, row + 3));
            basis.copyTo(m_landmarkBasis.rowRange(row, row + 3));
        }
        m_landmarkBasisT = cv::Mat(m_landmarkBasis.t()).reshape(3, B);
        updateLandmark3d(p);
        m_projected = projectTo2d(p);
        m_residual = m_observed - m_projected;
        error = static_cast<float>(m_residual.dot(m_residual));
        if (converged(error, previous)) break;
        refineResidual(m_residual, unused);
        step(jacobian(p), p);
        previous = error;
    }
    smoothParams(object);
    return error;
}

void Face3dFittingPersp::smoothParams(TrackingObject* object) {
    cv::Mat& p = object->m_param;
    const int P = static_cast<int>(p.total());
    float* q = p.ptr<float>();
    // First call (or a record from another model, or one a bad frame left
    // non-finite): record only.
    if (object->m_lastParam.empty() || static_cast<int>(object->m_lastParam.total()) != P ||
        static_cast<int>(object->m_paramVelocity.size()) != P || !cv::checkRange(object->m_lastParam)) {
        object->m_lastParam = p.clone();
        object->m_paramVelocity.assign(P, 0.0f);
        object->m_lastEulerAngles = toAngles(p);
        return;
    }
    const float* last = object->m_lastParam.ptr<float>();
    std::vector<float>& velocity = object->m_paramVelocity;
    for (int i = 0; i < P; ++i) velocity[i] = 0.2f * velocity[i] + 0.8f * (q[i] - last[i]);
    std::deque<cv::Mat>& history = object->m_paramHistory;
    if (static_cast<int>(history.size()) > m_smoothWindow) history.pop_front();
    cv::Vec3f a = toAngles(p);
    const int fastEnd = std::min(P, kFastShapeEnd);
    for (const cv::Mat& stored : history) {
        const float* h = stored.ptr<float>();
        a = kSlowKeep * a + kSlowOther * toAngles(stored);
        for (int i = 3; i < kPose; ++i) q[i] = kSlowKeep * q[i] + kSlowOther * h[i];
        for (int i = kPose; i < fastEnd; ++i) q[i] = kFastKeep * q[i] + kFastOther * h[i];
        for (int i = fastEnd; i < P; ++i) q[i] = kSlowKeep * q[i] + kSlowOther * h[i];
    }
    const cv::Vec3f& lastAngles = object->m_lastEulerAngles;
    for (int k = 0; k < 3; ++k) {
        const float w = std::exp(-std::sqrt(std::fabs(a[k] - lastAngles[k]) * kAnglePull));
        a[k] = a[k] + w * (lastAngles[k] - a[k]);
    }
    for (int i = 3; i < kPose; ++i) {
        const float w = std::exp(-std::sqrt(kTranslationPull * std::fabs(velocity[i]) / kSigma[i]));
        q[i] = q[i] + w * (last[i] - q[i]);
    }
    // Parameters past the table have no typical change: only the blend above.
    for (int i = kPose; i < std::min(P, kSigmaCount); ++i) {
        const float w = std::exp(-std::sqrt(kShapePull * std::fabs(velocity[i]) / kSigma[i]));
        q[i] = q[i] + w * (last[i] - q[i]);
    }
    m_rotationMatrix = eulerAnglesToRotationMatrix(a);
    cv::Mat rvec;
    cv::Rodrigues(m_rotationMatrix, rvec);
    for (int i = 0; i < 3; ++i) q[i] = rvec.at<float>(i);
    history.push_back(p.clone());
    object->m_lastParam = p.clone();
    object->m_lastEulerAngles = a;
}

void Face3dFittingPersp::get3dShapeAndLandmark(TrackingObject* object, bool computeTangents) {
    const LinearMorphableModel& model = *m_morphableModel;
    const int V = model.m_vertexNum, P = model.m_paramNum;
    if (object == nullptr || static_cast<int>(object->m_param.total()) != P) return;
    const float* p = object->m_param.ptr<float>();
    const cv::Mat R = rotationOf(object->m_param);
    m_rotationMatrix = R;
    object->m_vertex = model.m_mean + model.m_basis * object->m_param.rowRange(kPose, P);
    m_posedShape = object->m_vertex.reshape(1, V) * R.t();
    if (computeTangents) {
        calBTNVector(object->m_vertex, model.m_triangles, model.m_uv, object->m_normal, object->m_tangent,
                     object->m_bitangent);
    } else {
        calVertexNormal(object->m_vertex, model.m_triangles, object->m_normal);
        object->m_tangent.resize(V);
        object->m_bitangent.resize(V);
    }
    calContourPoints2(m_posedShape, object->m_normal, R.inv(cv::DECOMP_LU).t(), m_contourPoints);
    mergeLandmark(m_contourPoints, m_posedShape, object->m_landmark);
    const float f = m_camera.focalLength, H = static_cast<float>(m_imageHeight);
    const float W = static_cast<float>(m_imageWidth);
    for (cv::Point3f& q : object->m_landmark) {
        const float Z = q.z + p[5];
        q = cv::Point3f(f * (q.x + p[3]) / Z + m_camera.cx, H - (f * (q.y + p[4]) / Z + m_camera.cy), 1.0f);
    }
    // The fixed projection assumes the graph node's camera (focal length = height).
    pinholeRenderMatrices(R, p + 3, W, H, H, object->m_mvp, object->m_model);
    for (int i = 0; i < 3; ++i) {
        object->m_rotation[i] = p[i];
        object->m_translation[i] = p[3 + i];
    }
}

void Face3dFittingPersp::projectTo2d(TrackingObject* object, const cv::Mat& points, std::vector<cv::Point2f>& out) {
    out.clear();
    if (object == nullptr || object->m_param.total() < static_cast<size_t>(kPose)) return;
    cv::Mat rows;
    const cv::Mat flat = points.isContinuous() ? points : points.clone();
    if (flat.cols == 3 && flat.channels() == 1) flat.convertTo(rows, CV_32F);
    else flat.reshape(1, static_cast<int>(flat.total() * flat.channels() / 3)).convertTo(rows, CV_32F);
    const float* p = object->m_param.ptr<float>();
    m_rotationMatrix = rotationOf(object->m_param);
    const cv::Mat q = rows * m_rotationMatrix.t();
    const float f = m_camera.focalLength, H = static_cast<float>(m_imageHeight);
    out.resize(q.rows);
    for (int i = 0; i < q.rows; ++i) {
        const float* r = q.ptr<float>(i);
        const float Z = r[2] + p[5];
        out[i] = cv::Point2f(f * (r[0] + p[3]) / Z + m_camera.cx, H - (f * (r[1] + p[4]) / Z + m_camera.cy));
    }
}

}  // namespace fitting
}  // namespace vorpa
