#include "vision/modules/head3d/src/ModuleHandler.h"

#include <algorithm>
#include <cstring>

#include <opencv2/calib3d.hpp>

#include "vision/core/VisionCommon.h"
#include "vision/modules/facefitting/src/FittingMath.h"

namespace vorpa {
namespace module {
namespace head3d {

namespace {

// Outline points of positions 68 to 78.
constexpr int kOutlinePoints[11] = {5, 4, 3, 2, 1, 0, 43, 42, 41, 40, 39};

// The 79 observed points of a face, fitting order.
void assemble(const AIFaceInfoBase& face, const Head3dOutlineRecord& outline, float* out) {
    int n = 0;
    auto add = [&](const AIPoint& p) {
        out[2 * n] = p.x;
        out[2 * n + 1] = p.y;
        ++n;
    };
    for (int i = 0; i <= 32; i += 2) add(face.points_array[i]);
    for (int i = 33; i <= 63; ++i) add(face.points_array[i]);
    for (int i = 84; i <= 103; ++i) add(face.points_array[i]);
    for (int i : kOutlinePoints) add(outline.points[i]);
}

void storeMatrix(const cv::Matx44f& m, float* out) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[4 * r + c] = m(r, c);
}

void storePoints(const std::vector<cv::Point3f>& points, float* out) {
    for (size_t i = 0; i < points.size(); ++i) {
        out[3 * i] = points[i].x;
        out[3 * i + 1] = points[i].y;
        out[3 * i + 2] = points[i].z;
    }
}

}  // namespace

void ModuleHandler::calBTNVector(const cv::Mat& vertices, const std::vector<uint16_t>& triangles,
                                 const std::vector<float>& uv, std::vector<cv::Point3f>& normals,
                                 std::vector<cv::Point3f>& tangents, std::vector<cv::Point3f>& bitangents) {
    fitting::calBTNVector(vertices, triangles, uv, normals, tangents, bitangents);
}

int32_t ModuleHandler::loadFromBuffer(int32_t kind, const char* buffer, int32_t length) {
    switch (kind) {
        case 1:
        case 2:
            VorpaLog("The model is deprecated\n");
            return VORPA_ERR_MODEL_MISSING;
        case Head3dModelObj:
            if (!m_model.loadModelFromBuf(buffer, length)) return VORPA_ERR_NET;
            m_headLoaded = true;
            m_uv.resize(m_model.head.uv.size());
            for (size_t i = 0; i < m_uv.size(); ++i) m_uv[i] = static_cast<float>(m_model.head.uv[i] / 65535.0);
            return 0;
        case Head3dModelFittingObj:
            if (!m_model.loadFittingModelFromBuf(buffer, length)) return VORPA_ERR_NET;
            m_fittingLoaded = true;
            // The states copied their fixed rows from the replaced tables.
            m_states.clear();
            return 0;
        default:
            return 0;
    }
}

int32_t ModuleHandler::setParam(int32_t kind, float value) {
    switch (kind) {
        case Head3dParamFov:
            if (!(value > 0.0f && value < 120.0f)) return VORPA_ERR_UNKNOWN_PARAM;
            m_camera.fov = value;
            m_camera.initialised = false;
            m_states.clear();
            return 0;
        case Head3dParamZNear:
            if (!(value > 0.0f)) return VORPA_ERR_UNKNOWN_PARAM;
            m_znear = value;
            return 0;
        case Head3dParamZFar:
            if (!(value > 0.0f)) return VORPA_ERR_UNKNOWN_PARAM;
            m_zfar = value;
            return 0;
        case Head3dParamScale:
            if (!(value > 0.0f)) return VORPA_ERR_UNKNOWN_PARAM;
            m_model.s = value;
            if (modelsLoaded()) {
                m_model.scale_model();
                m_states.clear();
            }
            return 0;
        default:
            return VORPA_ERR_INVALID_ARG;
    }
}

void ModuleHandler::writeEntry(const TrackingObject& obj, const float* observed, Head3dFaceResult& entry) {
    entry.valid = obj.tracked ? 1 : 0;
    std::memcpy(entry.landmarks2D, observed, sizeof(float) * HEAD3D_LANDMARK_FLOATS);
    for (int l = 0; l < kLandmarks; ++l) {
        entry.project2D[2 * l] = obj.projections.at<float>(l, 0);
        entry.project2D[2 * l + 1] = obj.projections.at<float>(l, 1);
    }

    cv::Mat R;
    cv::Rodrigues(cv::Mat(3, 1, CV_64F, const_cast<double*>(obj.rotation)), R);
    cv::Matx44f M = cv::Matx44f::eye();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) M(r, c) = static_cast<float>(R.at<double>(r, c));
        M(r, 3) = static_cast<float>(obj.translation[r]);
    }
    for (int c = 0; c < 4; ++c) M(1, c) = -M(1, c);
    const cv::Matx44f V = cv::Matx44f::eye();
    cv::Matx44f P = cv::Matx44f::zeros();
    P(0, 0) = m_camera.focal / m_camera.cx;
    P(1, 1) = m_camera.focal / m_camera.cy;
    P(2, 2) = -(m_zfar + m_znear) / (m_zfar - m_znear);
    P(2, 3) = (m_zfar * -2.0f * m_znear) / (m_zfar - m_znear);
    P(3, 2) = -1.0f;
    storeMatrix(P * V * M, entry.mvp);
    storeMatrix(M, entry.modelMatrix);
    storeMatrix(V, entry.viewMatrix);
    storeMatrix(P, entry.projectMatrix);

    const std::vector<uint16_t>& embedding = m_model.head.embedding;
    cv::Mat vertices(1, HEAD3D_VERTEX_FLOATS, CV_32F);
    float* out = vertices.ptr<float>();
    for (int k = 0; k < kOutputVertices; ++k) {
        const uint16_t* e = &embedding[static_cast<size_t>(k) * kEmbeddingWidth];
        for (int c = 0; c < 3; ++c) {
            double v = 0.0;
            for (int j = 0; j < 3; ++j) v += (e[4 + j] / 65535.0) * obj.mesh.at<float>(e[1 + j], c);
            out[3 * k + c] = static_cast<float>(v);
        }
    }
    std::memcpy(entry.vertexes, out, sizeof(float) * HEAD3D_VERTEX_FLOATS);
    std::vector<cv::Point3f> normals, tangents, bitangents;
    calBTNVector(vertices, m_model.head.triangles, m_uv, normals, tangents, bitangents);
    storePoints(normals, entry.normals);
    storePoints(tangents, entry.tangents);
    storePoints(bitangents, entry.bitangents);
    std::memcpy(entry.triangle, m_model.head.triangles.data(), sizeof(uint16_t) * HEAD3D_INDEX_COUNT);
    std::memcpy(entry.uv, m_uv.data(), sizeof(float) * HEAD3D_UV_FLOATS);
}

int32_t ModuleHandler::Fitting(const Head3dArgs& args, const Head3dExternalArgs* external, Head3dRet& result) {
    if (!m_camera.initialised || m_camera.width != args.width || m_camera.height != args.height) {
        m_camera.initialize(args.width, args.height);
        m_solver.initialize(&m_model, &m_camera);
        ++m_cameraInits;
    }
    result.faceCount = 0;
    const int faceCount = args.faces->face_count;
    if (faceCount == 0) {
        m_states.clear();
        return 0;
    }
    const AIFaceInfoBase* faces = args.faces->base_infos;
    for (auto it = m_states.begin(); it != m_states.end();) {
        bool present = false;
        for (int i = 0; i < faceCount; ++i) present = present || faces[i].id == it->first;
        it = present ? std::next(it) : m_states.erase(it);
    }
    for (int i = 0; i < faceCount; ++i)
        if (m_states.count(faces[i].id) == 0 && static_cast<int>(m_states.size()) < kMaxStates)
            m_states.emplace(faces[i].id, std::make_unique<HeadFitting>(&m_model));

    const int written = std::min(faceCount, result.capacity);
    float observed[HEAD3D_LANDMARK_FLOATS];
    for (int i = 0; i < written; ++i) {
        Head3dFaceResult& entry = result.faces[i];
        entry.ID = faces[i].id;
        const Head3dOutlineRecord* outline = nullptr;
        for (int j = 0; j < faceCount; ++j)
            if (external->outlines[j].ID == faces[i].id) outline = &external->outlines[j];
        if (outline == nullptr) {
            // No outline for this face in this frame: nothing to fit.
            entry.valid = 0;
            continue;
        }
        assemble(faces[i], *outline, observed);
        const TrackingInput input{observed};
        auto found = m_states.find(faces[i].id);
        if (found != m_states.end()) {
            writeEntry(m_solver.fitting(input, *found->second), observed, entry);
            continue;
        }
        // Five other faces hold the states: the geometry of an untracked
        // state, from a state that is not kept.
        HeadFitting temporary(&m_model);
        TrackingObject& obj = temporary.object();
        obj.coefficients = cv::Mat::zeros(kParams, 1, CV_32F);
        temporary.get_cur_contours(obj);
        temporary.forward(obj, false);
        obj.projections = m_solver.project(obj);
        writeEntry(obj, observed, entry);
    }
    result.faceCount = written;
    return 0;
}

}  // namespace head3d
}  // namespace module
}  // namespace vorpa
