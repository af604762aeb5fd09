#include "vision/modules/facefitting/src/Face3dFitting.h"

#include <cfloat>
#include <cmath>

#include <opencv2/calib3d.hpp>

#include "vision/modules/facefitting/src/FittingMath.h"
#include "vision/modules/facefitting/src/LinearMorphableModel.h"

namespace vorpa {
namespace fitting {

namespace {

constexpr int kPose = 6;
constexpr int kInputLandmarks = 106;
// Warm starts keep the pose and the first four coefficients; later
// coefficients decay so that a face drifting into an odd shape recovers.
constexpr int kFirstDecayed = 10;
constexpr float kDecay = 0.75f;
constexpr float kLongestRotation = 3.15f;
// Rotation rows of the Jacobian: forward differences.
constexpr float kRotationStep = 0.001f;
constexpr float kRotationStepInverse = 999.99994f;
// The shape damping grows with the frame width: lambda * width / 540.
constexpr float kDampingPerPixel = 0.0018518518f;
constexpr float kPoseKeep = 0.9f;
constexpr float kPoseOther = 0.100000024f;
constexpr float kShapeKeep = 0.85f;
constexpr float kShapeOther = 0.14999998f;

cv::Point3f rowPoint(const cv::Mat& rows, int v) {
    const float* r = rows.ptr<float>(v);
    return {r[0], r[1], r[2]};
}

}  // namespace

Face3dFitting::Face3dFitting(LinearMorphableModel* model) : m_morphableModel(model) {
    m_maxIterations = 5;
    m_errorThreshold = 1.0f;
    m_relativeThreshold = 0.01f;
    m_lambda = 1000.0f;
    m_smoothWindow = 2;
    m_orthographic = false;
}

void Face3dFitting::calCenterVariance(const cv::Mat& points, cv::Vec2f& centre, float& spread) {
    cv::Mat xy;
    points.colRange(0, 2).convertTo(xy, CV_32F);
    cv::Mat mean;
    cv::reduce(xy, mean, 0, cv::REDUCE_AVG);
    centre = cv::Vec2f(mean.at<float>(0), mean.at<float>(1));
    double sum = 0.0;
    for (int i = 0; i < xy.rows; ++i) {
        const float dx = xy.at<float>(i, 0) - centre[0];
        const float dy = xy.at<float>(i, 1) - centre[1];
        sum += dx * dx + dy * dy;
    }
    spread = static_cast<float>(sum);
}

void Face3dFitting::initialize() {
    const LinearMorphableModel& model = *m_morphableModel;
    m_maxIterations = 10;
    m_errorThreshold = 1.0f;
    m_relativeThreshold = 0.025f;
    m_lambda = 10000.0f;
    m_smoothWindow = 2;
    const int L = model.m_landmarkNum, B = model.m_basisNum, P = model.m_paramNum;
    m_landmarkMean.create(3 * L, 1, CV_32F);
    m_jacobianStore = cv::Mat::zeros(P, 2 * L, CV_32F);
    m_landmarkBasis.create(3 * L, B, CV_32F);
    m_observed.create(2 * L, 1, CV_32F);
    m_landmark3d = cv::Mat::zeros(3 * L, 1, CV_32F);
    m_regularizer = cv::Mat::eye(P, P, CV_32F);
    for (int j = 0; j < L; ++j) {
        const int v = model.m_landmarkVertex[j];
        model.m_mean.rowRange(3 * v, 3 * v + 3).copyTo(m_landmarkMean.rowRange(3 * j, 3 * j + 3));
        model.m_basis.rowRange(3 * v, 3 * v + 3).copyTo(m_landmarkBasis.rowRange(3 * j, 3 * j + 3));
    }
    m_landmarkBasisT = cv::Mat(m_landmarkBasis.t()).reshape(3, B);
    calCenterVariance(m_landmarkMean.reshape(1, L), m_modelCenter, m_modelSpread);
    for (int k = 0; k < L; ++k) {
        m_jacobianStore.at<float>(4, 2 * k) = 1.0f;
        m_jacobianStore.at<float>(5, 2 * k + 1) = 1.0f;
    }
    for (int i = 0; i < kPose; ++i) m_regularizer.at<float>(i, i) = 0.0f;
    calVertexNormal(model.m_mean, model.m_triangles, m_meanNormals);
}

void Face3dFitting::loadObserved(const TrackingInput* input) {
    m_imageWidth = input->imageWidth;
    m_imageHeight = input->imageHeight;
    const LinearMorphableModel& model = *m_morphableModel;
    float* obs = m_observed.ptr<float>();
    for (int j = 0; j < model.m_landmarkNum; ++j) {
        const int i = model.m_landmarkIndex[j];
        obs[2 * j] = input->landmarks[2 * i];
        obs[2 * j + 1] = static_cast<float>(m_imageHeight) - input->landmarks[2 * i + 1];
    }
}

float Face3dFitting::fitting3dModel(const TrackingInput* input, TrackingObject* object) {
    if (!isTrackingInputAvailable(input) || object == nullptr) return 0.0f;
    loadObserved(input);
    const int P = m_morphableModel->m_paramNum;
    cv::Mat& p = object->m_param;
    bool warm = !p.empty() && static_cast<int>(p.total()) == P && p.type() == CV_32F;
    if (warm) {
        const float* q = p.ptr<float>();
        const float length = std::sqrt(q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        warm = q[0] >= 0.0f && length <= kLongestRotation;
    }
    if (warm) {
        float* q = p.ptr<float>();
        for (int i = kFirstDecayed; i < P; ++i) q[i] *= kDecay;
    } else {
        p = cv::Mat::zeros(P, 1, CV_32F);
        object->m_paramHistory.clear();
        calInitialParameters(p, input->landmarks);
    }
    return GaussNewton(object);
}

void Face3dFitting::calInitialParameters(cv::Mat& params, const float* landmarks) {
    const int L = m_morphableModel->m_landmarkNum;
    cv::Vec2f centre;
    float spread = 0.0f;
    calCenterVariance(m_observed.reshape(1, L), centre, spread);
    params.setTo(0.0f);
    float* p = params.ptr<float>();
    p[0] = std::sqrt(spread) / std::sqrt(m_modelSpread);
    p[4] = centre[0] - m_modelCenter[0];
    p[5] = centre[1] - m_modelCenter[1];
    // In-plane angle of the line between the two eye centres (points 74, 77).
    const float dx = landmarks[2 * 77] - landmarks[2 * 74];
    const float dy = landmarks[2 * 74 + 1] - landmarks[2 * 77 + 1];
    const float n = std::sqrt(dx * dx + dy * dy);
    float theta = 0.0f;
    if (n > 0.0f) {
        theta = std::acos(std::max(-1.0f, std::min(1.0f, dx / n)));
        if (dy / n < 0.0f) theta = 6.283185f - theta;
    }
    cv::Mat rvec;
    cv::Rodrigues(euler2rot(0.0, theta, 0.0), rvec);
    for (int i = 0; i < 3; ++i) p[1 + i] = rvec.at<float>(i);
}

void Face3dFitting::updateLandmark3d(const cv::Mat& p) {
    const int P = m_morphableModel->m_paramNum;
    cv::Mat(m_landmarkMean + m_landmarkBasis * p.rowRange(kPose, P)).copyTo(m_landmark3d);
}

cv::Mat Face3dFitting::projectTo2d(const cv::Mat& params) {
    const float* p = params.ptr<float>();
    const cv::Mat rvec = (cv::Mat_<float>(3, 1) << p[1], p[2], p[3]);
    cv::Rodrigues(rvec, m_rotationMatrix);
    const int L = m_landmark3d.rows / 3;
    const cv::Mat A = p[0] * m_rotationMatrix.rowRange(0, 2).t();
    cv::Mat out = m_landmark3d.reshape(1, L) * A;
    out.col(0) += p[4];
    out.col(1) += p[5];
    return out.reshape(1, 2 * L);
}

cv::Mat Face3dFitting::jacobian(const cv::Mat& params) {
    const int L = m_landmark3d.rows / 3, B = m_morphableModel->m_basisNum;
    const float* p = params.ptr<float>();
    const cv::Mat rvec = (cv::Mat_<float>(3, 1) << p[1], p[2], p[3]);
    cv::Rodrigues(rvec, m_rotationMatrix);
    const cv::Mat R2 = m_rotationMatrix.rowRange(0, 2).clone();
    cv::Mat(m_landmark3d.reshape(1, L) * R2.t()).reshape(1, 1).copyTo(m_jacobianStore.row(0));
    for (int k = 1; k <= 3; ++k) {
        cv::Mat moved = params.clone();
        moved.at<float>(k) += kRotationStep;
        cv::Mat(projectTo2d(moved) - m_projected).reshape(1, 1).copyTo(m_jacobianStore.row(k));
        m_jacobianStore.row(k) *= kRotationStepInverse;
    }
    cv::transform(m_landmarkBasisT, m_projectedBasis, R2);
    m_projectedBasis.reshape(1, B).copyTo(m_jacobianStore.rowRange(kPose, kPose + B));
    cv::Rodrigues(rvec, m_rotationMatrix);
    return m_jacobianStore;
}

bool Face3dFitting::converged(float error, float previous) const {
    const float change = std::fabs(error - previous);
    return !(error >= m_errorThreshold && change >= m_errorThreshold && change / previous >= m_relativeThreshold);
}

void Face3dFitting::step(const cv::Mat& J, cv::Mat& p) {
    const cv::Mat g = J * m_residual;
    cv::Mat H;
    cv::mulTransposed(J, H, false);
    H += m_regularizer * (m_lambda * kDampingPerPixel * static_cast<float>(m_imageWidth));
    cv::solve(H, g, m_delta, cv::DECOMP_LU);
    p += m_delta;
}

float Face3dFitting::GaussNewton(TrackingObject* object) {
    const LinearMorphableModel& model = *m_morphableModel;
    const int V = model.m_vertexNum, B = model.m_basisNum, P = model.m_paramNum;
    cv::Mat& p = object->m_param;
    const cv::Mat meanRows = model.m_mean.reshape(1, V);
    float previous = FLT_MAX, error = 0.0f;
    std::vector<cv::Point3f> contour;
    for (int it = 0; it < m_maxIterations; ++it) {
        const float* q = p.ptr<float>();
        cv::Rodrigues(cv::Mat(cv::Vec3f(q[1], q[2], q[3])), m_rotationMatrix);
        calContourPoints2(meanRows, m_meanNormals, m_rotationMatrix.inv(cv::DECOMP_LU).t(), contour);
        for (int k = 0; k < kContourSlots; ++k) {
            const int v = m_contourVertex[2 * k];
            const int row = kContourSlotRow + 3 * k;
            model.m_mean.rowRange(3 * v, 3 * v + 3).copyTo(m_landmarkMean.rowRange(row, row + 3));
            model.m_basis.rowRange(3 * v, 3 * v + 3).copyTo(m_landmarkBasis.rowRange(row, row + 3));
        }
        m_landmarkBasisT = cv::Mat(m_landmarkBasis.t()).reshape(3, B);
        updateLandmark3d(p);
        m_projected = projectTo2d(p);
        m_residual = m_observed - m_projected;
        error = static_cast<float>(m_residual.dot(m_residual));
        if (converged(error, previous)) break;
        step(jacobian(p), p);
        previous = error;
    }
    (void)P;
    // Blend with the last frames' parameters: the pose follows faster than
    // the shape.
    std::deque<cv::Mat>& history = object->m_paramHistory;
    if (static_cast<int>(history.size()) > m_smoothWindow) history.pop_front();
    float* q = p.ptr<float>();
    for (const cv::Mat& stored : history) {
        const float* h = stored.ptr<float>();
        for (int i = 0; i < kPose; ++i) q[i] = kPoseKeep * q[i] + kPoseOther * h[i];
        for (int i = kPose; i < P; ++i) q[i] = kShapeKeep * q[i] + kShapeOther * h[i];
    }
    history.push_back(p.clone());
    return error;
}

void Face3dFitting::calContourPoints2(const cv::Mat& shape, const std::vector<cv::Point3f>& normals,
                                      cv::Mat normalMatrix, std::vector<cv::Point3f>& out) {
    const std::vector<std::vector<float>>& lines = m_morphableModel->m_contourLines;
    const size_t C = lines.size();
    out.resize(C);
    m_contourVertex.resize(C);
    m_contourGroup.resize(C);
    cv::Mat nm;
    normalMatrix.convertTo(nm, CV_32F);
    const float* z = nm.ptr<float>(2);
    auto facing = [&](const float* c) {
        float sum = 0.0f;
        for (int k = 0; k < 3; ++k) {
            const cv::Point3f& n = normals[static_cast<int>(c[k])];
            sum += c[3 + k] * (z[0] * n.x + z[1] * n.y + z[2] * n.z);
        }
        return sum;
    };
    for (size_t line = 0; line < C; ++line) {
        const std::vector<float>& cand = lines[line];
        const size_t count = cand.size() / 6;
        size_t taken = count - 1;
        for (size_t c = 0; c + 1 < count; ++c) {
            if (facing(&cand[6 * c]) >= 0.0f) {
                taken = c;
                break;
            }
        }
        const float* c = &cand[6 * taken];
        const int i0 = static_cast<int>(c[0]), i1 = static_cast<int>(c[1]), i2 = static_cast<int>(c[2]);
        const float w0 = c[3], w1 = c[4], w2 = c[5];
        out[line] = w0 * rowPoint(shape, i0) + w1 * rowPoint(shape, i1) + w2 * rowPoint(shape, i2);
        m_contourVertex[line] = (w2 <= std::min(w0, w1)) ? i2 : (w0 < w1 ? i0 : i1);
        m_contourGroup[line].assign(c, c + 6);
    }
}

void Face3dFitting::mergeLandmark(const std::vector<cv::Point3f>& contour, const cv::Mat& shape,
                                  std::vector<cv::Point3f>& out) {
    const LinearMorphableModel& model = *m_morphableModel;
    out.assign(kInputLandmarks + model.m_extraVertex.size(), cv::Point3f(0, 0, 0));
    for (size_t j = 0; j < model.m_landmarkIndex.size(); ++j)
        out[model.m_landmarkIndex[j]] = rowPoint(shape, model.m_landmarkVertex[j]);
    std::vector<cv::Point3f> dense;
    if (catmullromInterpolate(contour, 2, dense) == 0) std::copy(dense.begin(), dense.end(), out.begin());
    out[78] = (out[43] + out[55]) * 0.5f;
    out[79] = (out[43] + out[58]) * 0.5f;
    out[74] = (out[72] + out[73]) * 0.5f;
    out[77] = (out[75] + out[76]) * 0.5f;
    out[104] = out[74];
    out[105] = out[77];
    for (size_t k = 0; k < model.m_extraVertex.size(); ++k)
        out[kInputLandmarks + k] = rowPoint(shape, model.m_extraVertex[k]);
}

void Face3dFitting::get3dShapeAndLandmark(TrackingObject* object, bool computeTangents) {
    const LinearMorphableModel& model = *m_morphableModel;
    const int V = model.m_vertexNum, P = model.m_paramNum;
    if (object == nullptr || static_cast<int>(object->m_param.total()) != P) return;
    const float* p = object->m_param.ptr<float>();
    const float s = p[0], tx = p[4], ty = p[5];
    cv::Rodrigues(cv::Mat(cv::Vec3f(p[1], p[2], p[3])), m_rotationMatrix);
    object->m_vertex = model.m_mean + model.m_basis * object->m_param.rowRange(kPose, P);
    m_posedShape = object->m_vertex.reshape(1, V) * (s * m_rotationMatrix.t());
    if (computeTangents) {
        calBTNVector(object->m_vertex, model.m_triangles, model.m_uv, object->m_normal, object->m_tangent,
                     object->m_bitangent);
    } else {
        calVertexNormal(object->m_vertex, model.m_triangles, object->m_normal);
        object->m_tangent.resize(V);
        object->m_bitangent.resize(V);
    }
    const cv::Mat sR = s * m_rotationMatrix;
    calContourPoints2(m_posedShape, object->m_normal, sR.inv(cv::DECOMP_LU).t(), m_contourPoints);
    mergeLandmark(m_contourPoints, m_posedShape, object->m_landmark);
    const float H = static_cast<float>(m_imageHeight), W = static_cast<float>(m_imageWidth);
    for (cv::Point3f& q : object->m_landmark) q = cv::Point3f(q.x + tx, H - (q.y + ty), q.z);

    cv::Mat Rh = cv::Mat::eye(4, 4, CV_32F);
    m_rotationMatrix.copyTo(Rh(cv::Rect(0, 0, 3, 3)));
    const cv::Mat S = cv::Mat::diag((cv::Mat_<float>(4, 1) << s, s, s, 1.0f));
    cv::Mat T = cv::Mat::eye(4, 4, CV_32F);
    T.at<float>(0, 3) = tx;
    T.at<float>(1, 3) = ty;
    object->m_model = T * S * Rh;
    const cv::Mat O = (cv::Mat_<float>(4, 4) << 2.0f / W, 0, 0, -1, 0, 2.0f / H, 0, -1, 0, 0, -0.00066666666f, 0,
                       0, 0, 0, 1);
    const cv::Mat F = (cv::Mat_<float>(4, 4) << 1, 0, 0, 0, 0, -1, 0, H, 0, 0, 1, 0, 0, 0, 0, 1);
    if (object->m_mvp.rows != 4 || object->m_mvp.cols != 4 || object->m_mvp.type() != CV_32F)
        object->m_mvp = cv::Mat::eye(4, 4, CV_32F);
    cv::Mat(O * F * object->m_model).copyTo(object->m_mvp);
    for (int i = 0; i < 3; ++i) object->m_rotation[i] = p[1 + i];
    object->m_translation[0] = (tx - m_camera.cx) / s;
    object->m_translation[1] = (ty - m_camera.cy) / s;
    object->m_translation[2] = m_camera.focalLength / s;
}

void Face3dFitting::projectTo2d(TrackingObject* object, const cv::Mat& points, std::vector<cv::Point2f>& out) {
    out.clear();
    if (object == nullptr || object->m_param.total() < static_cast<size_t>(kPose)) return;
    cv::Mat rows;
    const cv::Mat flat = points.isContinuous() ? points : points.clone();
    if (flat.cols == 3 && flat.channels() == 1) flat.convertTo(rows, CV_32F);
    else flat.reshape(1, static_cast<int>(flat.total() * flat.channels() / 3)).convertTo(rows, CV_32F);
    const float* p = object->m_param.ptr<float>();
    cv::Rodrigues(cv::Mat(cv::Vec3f(p[1], p[2], p[3])), m_rotationMatrix);
    const cv::Mat q = rows * (p[0] * m_rotationMatrix.t());
    out.resize(q.rows);
    for (int i = 0; i < q.rows; ++i)
        out[i] = cv::Point2f(q.at<float>(i, 0) + p[4], static_cast<float>(m_imageHeight) - (q.at<float>(i, 1) + p[5]));
}

}  // namespace fitting
}  // namespace vorpa
