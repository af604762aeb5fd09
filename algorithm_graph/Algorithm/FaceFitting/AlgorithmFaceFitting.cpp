#include "algorithm_graph/Algorithm/FaceFitting/AlgorithmFaceFitting.h"

#include <algorithm>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FaceFitting/FaceFittingBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/FaceFittingApi.h"

namespace Zask {

namespace {

using vision::FaceFittingApi;
using vision::kVisionNoModule;

const std::string kLambda = "ff_solver_lambda";
const std::string kSmooth = "ff_solver_smooth";
const std::string kCameraType = "ff_solver_camera_type";
const std::string kModelType = "ff_modeltype";
const std::string kMaxFaceNum = "ff_max_face_num";
const std::string kModel845 = "facefitting/zv_facefitting845_v2.1.model";
const std::string kModel1220 = "facefitting/zv_facefitting1220_v2.0.model";
constexpr int32_t kDefaultMaxFaces = 6;

const std::unordered_map<int32_t, std::string>& moduleParamTable() {
    static const std::unordered_map<int32_t, std::string> table = {{1, kLambda}, {5, kSmooth}, {6, kCameraType}};
    return table;
}

void toPoints(std::vector<LustrinEngine::Vector3f>& out, const float* values, int32_t floatCount) {
    const int32_t n = values && floatCount > 0 ? floatCount / 3 : 0;
    out.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) out[size_t(i)] = LustrinEngine::Vector3f(values[3 * i], values[3 * i + 1], values[3 * i + 2]);
}

}  // namespace

AlgorithmFaceFitting::AlgorithmFaceFitting(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = FACE_FITTING;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_inputTypes[INPUT_1] = RESULT_FACE;
    m_outputTypes[0] = RESULT_FACE_FITTING;
    doFixParams(nullptr);
}

AlgorithmFaceFitting::~AlgorithmFaceFitting() = default;

uint32_t AlgorithmFaceFitting::doFixParams(const ZaskAlgorithmParamOverrides* overrides) {
    setParamIfNoOverride(overrides, kLambda, 10000.0f);
    setParamIfNoOverride(overrides, kSmooth, 0.795f);
    setParamIfNoOverride(overrides, kCameraType, int64_t(1));
    return NODE_STATUS_SUCCESS;
}

int64_t AlgorithmFaceFitting::modelType() const { return intParamOr(m_intParams, kModelType, 1); }

uint32_t AlgorithmFaceFitting::_doPreConfig(const ZaskAlgorithmConfig& config) {
    if (config.type != FACE_FITTING) {
        ZASK_ASSERT_LINE("config.type == AlgorithmType::FACE_FITTING");
        return NODE_STATUS_DISABLED;
    }
    m_maxFaceNum = static_cast<int32_t>(intParamOr(config.intParams, kMaxFaceNum, kDefaultMaxFaces));
    return NODE_STATUS_SUCCESS;
}

int32_t AlgorithmFaceFitting::_doLoadModel(ZaskAlgorithmModel& model) {
    return vision::callModule(&FaceFittingApi::FaceFitting_InitModelFromBuf2, kVisionNoModule, m_handle, model.data,
                              model.size, static_cast<int32_t>(model.modelIndex));
}

void AlgorithmFaceFitting::releaseModule() {
    if (m_handle && !m_shared.release(m_handleManager, m_handle)) {
        vision::callModule(&FaceFittingApi::FaceFitting_ReleaseHandle2, kVisionNoModule, &m_handle);
        m_handle = nullptr;
    }
}

uint32_t AlgorithmFaceFitting::_doInit() {
    const bool shareable = modelType() == 1;
    if (shareable && m_shared.obtain(m_handleManager, m_handle) == ZaskSharedHandle::Obtain::Adopted) markDirty();
    if (m_handle) {
        if (!m_result) {
            m_result = vision::callModule(&FaceFittingApi::FaceFitting_MallocResultMemory,
                                          static_cast<vision::FaceFittingResult*>(nullptr), m_handle);
        }
        if (!m_result) {
            LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                    "AlgorithmFaceFitting init fitting Result fail");
            // A failed initialisation keeps no reference: destroy will not run.
            releaseModule();
            return NODE_STATUS_NO_MODULE;
        }
        return NODE_STATUS_SUCCESS;
    }
    const int32_t created = vision::callModule(&FaceFittingApi::FaceFitting_CreateHandle2, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "AlgorithmFaceFitting init handle fail:%d",
                created);
        m_handle = nullptr;
        return NODE_STATUS_NO_MODULE;
    }
    const int64_t type = modelType();
    const std::string& name = type == 0 ? kModel845 : (type == 1 ? kModel1220 : std::string());
    ZaskAlgorithmModel model = makeModelRecord(name, static_cast<int32_t>(type));
    if (loadAlgorithmModel(model) != 0) {
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    if (!m_result) {
        m_result = vision::callModule(&FaceFittingApi::FaceFitting_MallocResultMemory,
                                      static_cast<vision::FaceFittingResult*>(nullptr), m_handle);
    }
    if (!m_result) {
        const size_t slash = name.find_last_of('/');
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                "AlgorithmFaceFitting(%s) init fitting Result fail:%d",
                (slash == std::string::npos ? name : name.substr(slash + 1)).c_str(), 0);
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    if (shareable) m_shared.retain(m_handleManager, m_handle);
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmFaceFitting::_doDestroy() {
    // Readers of the intermediate buffer must not reach memory that is about to go.
    if (m_publishedMid) m_publishedMid->result = nullptr;
    m_publishedMid = nullptr;
    if (m_result) vision::callModuleVoid(&FaceFittingApi::FaceFitting_FreeResultMemory, m_result);
    m_result = nullptr;
    releaseModule();
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmFaceFitting::_doApply(ZaskAlgorithmNodeContext&) {
    if (!requireModule(m_handle)) return NODE_STATUS_NO_MODULE;
    applyParams(moduleParamTable());
    return NODE_STATUS_SUCCESS;
}

void AlgorithmFaceFitting::_doApplyParam(int32_t id, float value) {
    if (!requireModule(m_handle)) return;
    vision::callModule(&FaceFittingApi::FaceFitting_SetParam2, kVisionNoModule, m_handle, id, value);
}

uint32_t AlgorithmFaceFitting::_doExecute(ZaskAlgorithmNodeContext& context) {
    if (m_shared.check(m_handleManager, m_handle)) {
        // This frame's apply went to the old module: the new one hears the
        // parameters now.
        markDirty();
        applyParams(moduleParamTable());
    }
    const uint32_t ready = checkModuleAndContainer(m_handle && m_result, context);
    if (ready != NODE_STATUS_SUCCESS) return ready;
    auto* buffer = dynamic_cast<FaceFittingBuffer*>(
        context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    auto* mid = dynamic_cast<FaceFittingMidBuffer*>(
        context.container->getOrCreateMidBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer || !mid) {
        ZASK_ASSERT_LINE("faceFittingBuffer");
        return NODE_STATUS_INPUT_MISSING;
    }
    if (!buffer->config) {
        // The topology is the model's: copied once per buffer.
        const vision::FaceFittingMeshConfig& from = m_result->config;
        auto config = LustrinEngine::SharePtr<FaceMeshConfig>(new FaceMeshConfig());
        config->version = from.version;
        const int32_t uvPoints = from.uvs && from.uv_count > 0 ? from.uv_count / 2 : 0;
        config->uvs.resize(size_t(uvPoints));
        for (int32_t i = 0; i < uvPoints; ++i) {
            config->uvs[size_t(i)] = LustrinEngine::Vector2f(from.uvs[2 * i], from.uvs[2 * i + 1]);
        }
        if (from.flist && from.flist_count > 0) config->flist.assign(from.flist, from.flist + from.flist_count);
        if (from.landmark_triangle && from.landmark_triangle_count > 0) {
            config->flist2.assign(from.landmark_triangle, from.landmark_triangle + from.landmark_triangle_count);
        }
        config->num_vertex = from.num_vertex;
        config->num_flist = from.num_flist;
        config->num_landmark_triangle = from.num_landmark_triangle;
        config->mum_landmark = from.mum_landmark;
        config->num_param = from.num_param;
        buffer->config = config;
    }

    auto imageEntry = context.inputBuffers.find(INPUT_0);
    if (imageEntry == context.inputBuffers.end()) return NODE_STATUS_INPUT_MISSING;
    auto* image = dynamic_cast<ZaskImage*>(imageEntry->second.get());
    if (!image) {
        ZASK_ASSERT_LINE("input");
        return NODE_STATUS_INPUT_MISSING;
    }
    if (!image->getData()) {
        ZASK_ASSERT_LINE("input->getData()");
        return NODE_STATUS_INPUT_MISSING;
    }
    FaceMidBuffer* faces = nullptr;
    const uint32_t status =
        fetchFaceMidBuffer(context, INPUT_1, "ret != nodeContext.inputMidBuffers.end()", "faceMidBuffer", faces);
    if (status != NODE_STATUS_SUCCESS) return status;

    const int32_t width = static_cast<int32_t>(image->getWidth());
    const int32_t height = static_cast<int32_t>(image->getHeight());
    const int32_t k = std::max(0, std::min({m_maxFaceNum, faces->faceCount(), vision::FACE_FITTING_MAX_FACE}));
    vision::FaceFittingLandmarkInfo landmarks{};
    for (int32_t i = 0; i < k; ++i) {
        const vision::AIFaceInfoBase& base = faces->faceInfo.base_infos[i];
        const vision::AIFaceInfoExtra& extra = faces->faceInfo.extra_infos[i];
        vision::FaceFittingLandmarkFace& face = landmarks.faces[i];
        face.id = base.id;
        face.points = base.points_array;
        face.has_eye = extra.eye_count > 0;
        face.has_eyebrow = extra.eyebrow_count > 0;
        face.has_lips = extra.lips_count > 0;
        face.has_iris = extra.iris_count > 0;
        face.eye_left = extra.eye_left;
        face.eye_right = extra.eye_right;
        face.eyebrow_left = extra.eyebrow_left;
        face.eyebrow_right = extra.eyebrow_right;
        face.lips = extra.lips;
        face.left_iris = extra.left_iris;
        face.right_iris = extra.right_iris;
    }
    landmarks.face_count = k;
    landmarks.image_width = width;
    landmarks.image_height = height;
    // The camera the fitting assumes: focal length = frame height, principal
    // point at the frame centre (integer halves).
    landmarks.focal_length = static_cast<float>(height);
    landmarks.principal_x = static_cast<float>(width / 2);
    landmarks.principal_y = static_cast<float>(height / 2);

    mid->result = m_result;
    m_publishedMid = mid;
    const int32_t code = vision::callModule(&FaceFittingApi::FaceFitting_DoFitting3dMesh2, kVisionNoModule, m_handle,
                                            &landmarks, m_result);
    if (code != 0) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                "AlgorithmFaceFitting FaceFitting_DoFitting3dMesh2 fail:%d", code);
        return NODE_STATUS_MODULE_FAILED;
    }
    const int32_t n = std::min(m_result->face_count, vision::FACE_FITTING_MAX_FACE);
    if (n < 1) {
        buffer->meshes.clear();
        return NODE_STATUS_SUCCESS;
    }
    resizeRecords(buffer->meshes, size_t(n));
    for (int32_t j = 0; j < n; ++j) {
        const vision::FaceFittingMeshInfo& from = m_result->faces[j];
        FaceMeshInfo& mesh = *buffer->meshes[size_t(j)];
        mesh.ID = from.id;
        if (from.param && from.param_count > 0) {
            mesh.param.assign(from.param, from.param + from.param_count);
        } else {
            mesh.param.clear();
        }
        toPoints(mesh.vertexes, from.vertexes, from.vertex_count);
        toPoints(mesh.normals, from.normals, from.vertex_count);
        toPoints(mesh.tangents, from.tangents, from.vertex_count);
        toPoints(mesh.bitangents, from.bitangents, from.vertex_count);
        // Landmarks come as (x, y, depth) triples.
        const int32_t landmarkCount = from.landmarks && from.landmark_count > 0 ? from.landmark_count / 3 : 0;
        mesh.landmarks.resize(size_t(landmarkCount));
        for (int32_t p = 0; p < landmarkCount; ++p) {
            const float x = width > 0 ? from.landmarks[3 * p] / static_cast<float>(width) : 0.0f;
            const float y = height > 0 ? 1.0f - from.landmarks[3 * p + 1] / static_cast<float>(height) : 0.0f;
            mesh.landmarks[size_t(p)] = LustrinEngine::Vector3f(x, y, 0.0f);
        }
        mesh.mvp = rowsToMatrixSecondRowNegated(from.mvp);
        AlgorithmUtil::getMatrix(mesh.modelMatrix, from.model);
        std::copy(from.rvec, from.rvec + 3, mesh.rvec);
        std::copy(from.tvec, from.tvec + 3, mesh.tvec);
        mesh.scale = 1.0f;
    }
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
