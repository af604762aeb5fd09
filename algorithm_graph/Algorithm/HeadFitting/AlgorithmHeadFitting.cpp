#include "algorithm_graph/Algorithm/HeadFitting/AlgorithmHeadFitting.h"

#include <algorithm>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FaceNewLandmark/FaceNewLandmarkBuffer.h"
#include "algorithm_graph/Algorithm/HeadFitting/HeadFittingBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/Head3dApi.h"

namespace Zask {

namespace {

using vision::Head3dApi;
using vision::kVisionNoModule;

const std::string kObjModel = "head3d/zv_head3d_obj_v2.0.model";
const std::string kFittingModel = "head3d/zv_head3d_fitting_obj_v1.0.model";

const std::unordered_map<int32_t, std::string>& moduleParamTable() {
    static const std::unordered_map<int32_t, std::string> table = {
        {1, "hf_fov"}, {2, "hf_znear"}, {3, "hf_zfar"}, {4, "hf_scale"}};
    return table;
}

void toPoints(std::vector<LustrinEngine::Vector3f>& out, const float* values, int32_t floatCount) {
    const int32_t n = values && floatCount > 0 ? floatCount / 3 : 0;
    out.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) out[size_t(i)] = LustrinEngine::Vector3f(values[3 * i], values[3 * i + 1], values[3 * i + 2]);
}

void toPoints2(std::vector<LustrinEngine::Vector2f>& out, const float* values, int32_t count) {
    const int32_t n = values ? count : 0;
    out.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) out[size_t(i)] = LustrinEngine::Vector2f(values[2 * i], values[2 * i + 1]);
}

}  // namespace

AlgorithmHeadFitting::AlgorithmHeadFitting(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = HEAD_FITTING;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_inputTypes[INPUT_1] = RESULT_FACE;
    m_inputTypes[INPUT_2] = RESULT_FACE_NEW_LANDMARK;
    m_outputTypes[0] = RESULT_HEAD_FITTING;
}

AlgorithmHeadFitting::~AlgorithmHeadFitting() = default;

int32_t AlgorithmHeadFitting::_doLoadModel(ZaskAlgorithmModel& model) {
    const int32_t code = vision::callModule(&Head3dApi::Head3d_LoadModelFromBuff, kVisionNoModule, m_handle,
                                            static_cast<int32_t>(model.modelIndex), model.data, model.size);
    return code != 0 ? -1000 : 0;
}

uint32_t AlgorithmHeadFitting::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    const int32_t created = vision::callModule(&Head3dApi::Head3d_CreateHandle, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "AlgorithmHeadFitting init handle fail:%d",
                created);
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    ZaskAlgorithmModel obj = makeModelRecord(kObjModel, 3);
    ZaskAlgorithmModel fitting = makeModelRecord(kFittingModel, 4);
    if (loadAlgorithmModel(obj) != 0 || loadAlgorithmModel(fitting) != 0) {
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    if (!m_result) {
        m_result = vision::callModule(&Head3dApi::Head3d_MallocResultMemory, static_cast<vision::Head3dRet*>(nullptr),
                                      m_handle, 5);
    }
    if (!m_result) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_GAME_TAG, "AlgorithmHeadFitting init Result fail:%d", 0);
        // A failed initialisation keeps nothing: destroy will not run for it.
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmHeadFitting::_doDestroy() {
    if (m_result) vision::callModuleVoid(&Head3dApi::Head3d_FreeResultMemory, m_result);
    m_result = nullptr;
    if (m_handle) vision::callModule(&Head3dApi::Head3d_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmHeadFitting::_doApply(ZaskAlgorithmNodeContext&) {
    if (!requireModule(m_handle)) return NODE_STATUS_NO_MODULE;
    applyParams(moduleParamTable());
    return NODE_STATUS_SUCCESS;
}

void AlgorithmHeadFitting::_doApplyParam(int32_t id, float value) {
    if (!requireModule(m_handle)) return;
    vision::callModule(&Head3dApi::Head3d_SetParamF, kVisionNoModule, m_handle, id, value);
}

uint32_t AlgorithmHeadFitting::_doExecute(ZaskAlgorithmNodeContext& context) {
    const uint32_t ready = checkModuleAndContainer(m_handle && m_result, context);
    if (ready != NODE_STATUS_SUCCESS) return ready;
    AlgorithmArgs args;
    uint32_t status =
        fetchImageInput(context, INPUT_0, {"it != nodeContext.inputBuffers.end()", "input", "input->getData()"}, args);
    if (status != NODE_STATUS_SUCCESS) return status;
    FaceMidBuffer* faces = nullptr;
    status = fetchFaceMidBuffer(context, INPUT_1, "it != nodeContext.inputMidBuffers.end()", "faceMidBuffer", faces);
    if (status != NODE_STATUS_SUCCESS) return status;
    vision::Head3dArgs headArgs{};
    headArgs.image = args.image;
    headArgs.format = args.pixel_fmt;
    headArgs.width = args.image_width;
    headArgs.height = args.image_height;
    headArgs.stride = args.image_stride;
    headArgs.orientation = args.orient;
    headArgs.faces = &faces->faceInfo;

    auto* buffer = dynamic_cast<HeadFittingBuffer*>(
        context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) {
        ZASK_ASSERT_LINE("headFittingBuffer");
        return NODE_STATUS_INPUT_MISSING;
    }
    auto landmarkEntry = context.inputMidBuffers.find(INPUT_2);
    if (landmarkEntry == context.inputMidBuffers.end()) {
        ZASK_ASSERT_LINE("it != nodeContext.inputMidBuffers.end()");
        return NODE_STATUS_INPUT_MISSING;
    }
    auto* landmarks = dynamic_cast<FaceNewLandmarkMidBuffer*>(landmarkEntry->second.get());
    if (!landmarks) {
        ZASK_ASSERT_LINE("faceNewLandmarkMidBuffer");
        return NODE_STATUS_INPUT_MISSING;
    }
    if (!landmarks->outline || landmarks->outline->count < 1) return NODE_STATUS_NO_RESULT;

    // A copy of the outline records whose slots from the outline count on
    // carry ID -1 (no tracker ID is negative), so a face cannot match a
    // record left over from an earlier frame.
    const vision::FaceOutlineResult& outline = *landmarks->outline;
    const int32_t outlineCount = std::min<int32_t>(outline.count, vision::AI_MAX_FACE_NUM);
    m_outlines.resize(size_t(vision::AI_MAX_FACE_NUM));
    std::copy(outline.faces, outline.faces + vision::AI_MAX_FACE_NUM, m_outlines.begin());
    for (int32_t i = outlineCount; i < vision::AI_MAX_FACE_NUM; ++i) m_outlines[size_t(i)].id = -1;
    const vision::Head3dExternalArgs external{m_outlines.data()};

    const int32_t code = vision::callModule(&Head3dApi::Head3d_Fitting, kVisionNoModule, m_handle, &headArgs,
                                            &external, m_result);
    if (code != 0 || m_result->faceCount < 1) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "head3d process failed. ret %d", code);
        buffer->heads.clear();
        return NODE_STATUS_MODULE_FAILED;
    }
    const int32_t n = std::min(m_result->faceCount, std::min(m_result->capacity, vision::HEAD3D_MAX_HEAD));
    resizeRecords(buffer->heads, size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const vision::Head3dFaceResult& from = m_result->faces[i];
        HeadFittingInfo& head = *buffer->heads[size_t(i)];
        head.valid = from.valid != 0;
        if (!head.valid) {
            head.ID = 0;
            head.vertexes.clear();
            head.normals.clear();
            head.tangents.clear();
            head.bitangents.clear();
            head.uv.clear();
            head.triangle.clear();
            head.landmarks2D.clear();
            head.project2D.clear();
            continue;
        }
        head.ID = from.ID;
        toPoints(head.vertexes, from.vertexes, from.vertexCount);
        toPoints(head.normals, from.normals, from.vertexCount);
        toPoints(head.tangents, from.tangents, from.vertexCount);
        toPoints(head.bitangents, from.bitangents, from.vertexCount);
        const int32_t uvPoints = from.uv && from.uvCount > 0 ? from.uvCount / 2 : 0;
        head.uv.resize(size_t(uvPoints));
        for (int32_t p = 0; p < uvPoints; ++p) head.uv[size_t(p)] = LustrinEngine::Vector2f(from.uv[2 * p], from.uv[2 * p + 1]);
        if (from.triangle && from.indexCount > 0) {
            head.triangle.assign(from.triangle, from.triangle + from.indexCount);
        } else {
            head.triangle.clear();
        }
        head.mvp = rowsToMatrixSecondRowNegated(from.mvp);
        head.modelMatrix = rowsToMatrixSecondRowNegated(from.modelMatrix);
        AlgorithmUtil::getMatrix(head.viewMatrix, from.viewMatrix);
        AlgorithmUtil::getMatrix(head.projectMatrix, from.projectMatrix);
        toPoints2(head.landmarks2D, from.landmarks2D, vision::HEAD3D_LANDMARK_NUM);
        toPoints2(head.project2D, from.project2D, vision::HEAD3D_LANDMARK_NUM);
    }
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
