#include "vision/modules/facefitting/src/LinearMorphableModel2.h"

#include <cmath>
#include <cstring>

#include <opencv2/calib3d.hpp>

#include "vision/core/VisionCommon.h"
#include "vision/modules/facefitting/src/FittingMath.h"

namespace vorpa {
namespace fitting {

namespace {

constexpr size_t kNameBytes = 50;
constexpr int kCandidateFloats = 6;
constexpr int kSilhouetteLines = 17;

struct Bound {
    const int32_t* value;
    int32_t high;
};

// The position of a candidate (a, b, c, wa, wb, wc) on a shape of x, y, z
// per vertex.
cv::Point3f candidatePoint(const float* candidate, const float* shape) {
    cv::Point3f p(0, 0, 0);
    for (int k = 0; k < 3; ++k) {
        const int v = static_cast<int>(candidate[k]);
        p += candidate[3 + k] * cv::Point3f(shape[3 * v], shape[3 * v + 1], shape[3 * v + 2]);
    }
    return p;
}

}  // namespace

float expressionWeightForName(const std::string& name) {
    auto has = [&](const char* word) { return name.find(word) != std::string::npos; };
    if (has("mouth")) return 30.0f;
    if (has("cheek") || has("nose")) return 22.5f;
    if (has("brow")) return 15.0f;
    if (has("eye")) return 12.0f;
    return 15.0f;
}

bool LinearMorphableModel2::headerInBounds() const {
    const Bound bounds[] = {{&m_vertexNum, 9999},     {&m_identityNum, 99},      {&m_expressionNum, 99},
                            {&m_triangleIndexNum, 10000}, {&m_contourLandmarkNum, 99}, {&m_landmarkNum, 999},
                            {&m_basisNum, 999},        {&m_outputLandmarkNum, 999}, {&m_landmarkTriangleIndexNum, 9999}};
    for (const Bound& b : bounds) {
        if (*b.value < 1 || *b.value > b.high) return false;
    }
    return true;
}

bool LinearMorphableModel2::loadModelFromBuf(const char* buffer, int64_t length, int64_t) {
    isOk = false;
    if (buffer == nullptr || length <= 0) return refuse("empty model buffer");
    ModelBufferReader reader(buffer, static_cast<size_t>(length));
    int32_t header[10];
    if (!reader.readRaw(header, sizeof(int32_t), 10) || !reader.read(m_scale)) return refuse("model header truncated");
    m_versionCode = header[0];
    m_vertexNum = header[1];
    m_identityNum = header[2];
    m_expressionNum = header[3];
    m_triangleIndexNum = header[4];
    m_contourLandmarkNum = header[5];
    m_landmarkNum = header[6];
    m_basisNum = header[7];
    m_outputLandmarkNum = header[8];
    m_landmarkTriangleIndexNum = header[9];
    if (!headerInBounds()) return refuse("model header out of bounds");
    if (m_basisNum != 1 + m_expressionNum + m_identityNum) return refuse("basis count is not 1 + expressions + identities");
    if (!(m_scale != 0.0f && std::isfinite(m_scale))) return refuse("basis scale is zero or not finite");

    const int64_t values = 3 * static_cast<int64_t>(m_vertexNum);
    std::vector<int16_t> stored;
    if (!reader.readArray(stored, values * m_basisNum)) return refuse("basis past the end");
    m_basis.create(m_basisNum, static_cast<int>(values), CV_32F);
    float* basis = m_basis.ptr<float>();
    for (size_t i = 0; i < stored.size(); ++i) basis[i] = static_cast<float>(stored[i]) / m_scale;

    int32_t K = 0;
    if (!reader.read(K) || !reader.fits(K, 3 * sizeof(int32_t))) return refuse("landmark table count out of range");
    reader.readArray(m_landmarkIndex, K);
    reader.readArray(m_landmarkVertex, K);
    reader.readArray(m_landmarkWeight, K);
    std::vector<float> stds;
    if (!reader.readArray(stds, m_identityNum)) return refuse("identity deviations past the end");
    m_identityStd = cv::Mat(stds, true).reshape(1, 1);
    if (!reader.readArray(m_triangles, m_triangleIndexNum)) return refuse("triangles past the end");
    m_basisNames.clear();
    for (int32_t i = 0; i <= m_expressionNum; ++i) {
        char name[kNameBytes];
        if (!reader.readRaw(name, 1, kNameBytes)) return refuse("basis names past the end");
        m_basisNames.emplace_back(name, strnlen(name, kNameBytes));
    }
    if (!readLayoutTail(reader)) return false;
    if (!checkTables() || !checkOwnTables()) return false;
    isOk = initialize();
    return isOk;
}

bool LinearMorphableModel2::checkOwnTables() const {
    if (m_contourLandmarkNum > m_landmarkNum) return refuse("more sliding landmarks than model landmarks");
    if (2 * (m_contourLandmarkNum - 1) >= static_cast<int32_t>(m_contourLines.size()))
        return refuse("a sliding landmark without its contour line");
    for (int32_t i = 0; i < m_identityNum; ++i) {
        const float s = m_identityStd.at<float>(i);
        if (!(s > 0.0f) || !std::isfinite(s)) return refuse("identity deviation not positive");
    }
    return true;
}

bool LinearMorphableModel2::initialize() {
    if (!headerInBounds()) return false;
    m_paramNum = m_basisNum + 6;
    const int L = m_landmarkNum;
    m_landmarkBasis = cv::Mat::zeros(m_basisNum, 3 * L, CV_32F);
    for (int i = 0; i < L; ++i) {
        const int v = m_landmarkVertex[i];
        m_basis.colRange(3 * v, 3 * v + 3).copyTo(m_landmarkBasis.colRange(3 * i, 3 * i + 3));
    }
    calVertexNormal(m_basis.row(0), m_triangles, m_meanNormal);
    VorpaLog(".... model_1220_new load sucessed .... %d, %d, %d  2020-5-9\n", m_identityNum, m_expressionNum,
             m_landmarkNum);
    m_coeffWeight.assign(m_basisNum, 0.0f);
    for (int32_t row = 1; row <= m_expressionNum; ++row) m_coeffWeight[row] = expressionWeightForName(m_basisNames[row]);
    for (int32_t row = m_expressionNum + 1; row < m_basisNum; ++row)
        m_coeffWeight[row] = 0.3f / m_identityStd.at<float>(row - m_expressionNum - 1);
    return true;
}

cv::Mat LinearMorphableModel2::initCoeffs() {
    cv::Mat coeffs = cv::Mat::zeros(1, 1 + m_identityNum + m_expressionNum, CV_32F);
    coeffs.at<float>(0) = 1.0f;
    return coeffs;
}

cv::Mat LinearMorphableModel2::toMesh(const cv::Mat& coeffs, cv::Mat& out, bool full) {
    cv::gemm(coeffs.reshape(1, 1), full ? m_basis : m_landmarkBasis, 1.0, cv::noArray(), 0.0, out);
    return out;
}

void LinearMorphableModel2::sampleUsedLandmark(const float* points, int32_t, int32_t height, cv::Mat& out,
                                               bool flipY) {
    out.create(m_landmarkNum, 2, CV_32F);
    for (int i = 0; i < m_landmarkNum; ++i) {
        const int k = m_landmarkIndex[i];
        out.at<float>(i, 0) = points[2 * k];
        out.at<float>(i, 1) = flipY ? static_cast<float>(height) - points[2 * k + 1] : points[2 * k + 1];
    }
}

void LinearMorphableModel2::applyEdgeCandidates(const TrackingObject& object) {
    const int S = m_contourLandmarkNum;
    const int L = m_landmarkNum;
    if (object.m_edgeCandidate.size() < static_cast<size_t>(2 * (S - 1) + 1)) return;
    for (int i = 0; i < S; ++i) {
        const std::vector<float>& c = object.m_edgeCandidate[2 * i];
        if (c.size() != kCandidateFloats) continue;
        cv::Mat columns = m_landmarkBasis.colRange(3 * (L - S + i), 3 * (L - S + i) + 3);
        columns.setTo(0.0f);
        for (int k = 0; k < 3; ++k) {
            const int v = static_cast<int>(c[k]);
            columns += c[3 + k] * m_basis.colRange(3 * v, 3 * v + 3);
        }
    }
}

void LinearMorphableModel2::sampleUsedVertex3d(TrackingObject* object, cv::Mat& out) {
    movingToEdge(object);
    applyEdgeCandidates(*object);
    toMesh(object->m_coeffs, out, false);
    out = out.reshape(1, m_landmarkNum);
}

std::vector<int32_t> LinearMorphableModel2::movingToEdge(TrackingObject* object) {
    const size_t C = m_contourLines.size();
    object->m_contourPoints3d.resize(kSilhouetteLines);
    object->m_edgeVertex.resize(C);
    object->m_edgeCandidate.resize(C);

    const cv::Mat rvec = (cv::Mat_<float>(3, 1) << static_cast<float>(object->m_pose[0]),
                          static_cast<float>(object->m_pose[1]), static_cast<float>(object->m_pose[2]));
    cv::Mat R;
    cv::Rodrigues(rvec, R);
    const double* t = object->m_pose + 3;
    const double len = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2] + 1e-6);
    const cv::Vec3f d(static_cast<float>(t[0] / len), static_cast<float>(t[1] / len), static_cast<float>(t[2] / len));
    const cv::Matx33f Rm(R.ptr<float>());
    const std::vector<cv::Point3f>& normals = object->m_normal;
    const bool haveNormals = normals.size() >= static_cast<size_t>(m_vertexNum);
    // s <= 0: the candidate faces the camera.
    auto facing = [&](const float* c) {
        if (!haveNormals) return 0.0f;
        cv::Vec3f n(0, 0, 0);
        for (int k = 0; k < 3; ++k) {
            const cv::Point3f& nk = normals[static_cast<int>(c[k])];
            n += c[3 + k] * (Rm * cv::Vec3f(nk.x, nk.y, nk.z));
        }
        return n.dot(d);
    };

    const cv::Mat vertex = object->m_vertex.isContinuous() ? object->m_vertex : object->m_vertex.clone();
    const bool haveVertex = vertex.total() >= 3 * static_cast<size_t>(m_vertexNum);
    for (size_t line = 0; line < C; ++line) {
        const std::vector<float>& values = m_contourLines[line];
        const int count = static_cast<int>(values.size()) / kCandidateFloats;
        auto candidate = [&](int i) { return values.data() + kCandidateFloats * i; };
        int chosen = -1;
        int start = 2;
        if (line < kSilhouetteLines) {
            if (facing(candidate(0)) <= 0.0f) chosen = 1;
            start = 1;
        }
        if (chosen < 0) {
            chosen = count - 1;
            for (int i = start; i < count - 1; ++i) {
                if (facing(candidate(i)) <= 0.0f) {
                    chosen = i;
                    break;
                }
            }
        }
        const float* c = candidate(chosen);
        if (line < kSilhouetteLines && haveVertex) object->m_contourPoints3d[line] = candidatePoint(c, vertex.ptr<float>());
        // The candidate's vertex of largest weight.
        const bool second = c[3] <= c[4];
        int vertexIndex = static_cast<int>(second ? c[1] : c[0]);
        if ((second ? c[4] : c[3]) <= c[5]) vertexIndex = static_cast<int>(c[2]);
        object->m_edgeVertex[line] = vertexIndex;
        object->m_edgeCandidate[line].assign(c, c + kCandidateFloats);
    }
    return object->m_edgeVertex;
}

}  // namespace fitting
}  // namespace vorpa
