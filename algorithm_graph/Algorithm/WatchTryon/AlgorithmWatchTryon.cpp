#include "algorithm_graph/Algorithm/WatchTryon/AlgorithmWatchTryon.h"

#include <algorithm>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/WatchTryon/WatchTryonBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/TryonApi.h"

namespace Zask {

namespace {

using vision::kVisionNoModule;
using vision::WatchTryonApi;

const std::string kModel = "watch_tryon_model_name";
const std::string kDefaultModel = "watchtryonmodel/zv_watch_tryon_v1.0.model";
constexpr int32_t kFastModeId = 1003;
constexpr int32_t kImageMode = 2;

}  // namespace

AlgorithmWatchTryon::AlgorithmWatchTryon(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = WATCH_TRYON;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_outputTypes[0] = RESULT_WATCH_TRYON;
}

int32_t AlgorithmWatchTryon::_doLoadModel(ZaskAlgorithmModel& model) {
    return vision::callModule(&WatchTryonApi::WatchTryon_LoadModelFromBuff, kVisionNoModule, m_handle,
                              static_cast<int32_t>(model.modelIndex), model.data, model.size);
}

uint32_t AlgorithmWatchTryon::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    const int32_t created = vision::callModule(&WatchTryonApi::WatchTryon_CreateHandle, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    ZaskAlgorithmModel model = makeModelRecord(stringParamOr(m_stringParams, kModel, kDefaultModel), 1);
    if (loadAlgorithmModel(model) != 0) {
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    if (!m_res) {
        vision::WatchTryonResult* (*make)(void*) = vision::moduleFunction(&WatchTryonApi::WatchTryon_MallocResultMemory);
        m_res = make ? make(m_handle) : nullptr;
        if (!m_res) return NODE_STATUS_NO_MODULE;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmWatchTryon::_doDestroy() {
    if (m_res) vision::callModuleVoid(&WatchTryonApi::WatchTryon_FreeResultMemory, m_res);
    m_res = nullptr;
    if (m_handle) vision::callModule(&WatchTryonApi::WatchTryon_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

void AlgorithmWatchTryon::_doApplyParam(int32_t id, float value) {
    if (!requireModule(m_handle != nullptr)) return;
    vision::callModule(&WatchTryonApi::WatchTryon_SetParamF, kVisionNoModule, m_handle, id, value);
}

uint32_t AlgorithmWatchTryon::_doApply(ZaskAlgorithmNodeContext&) {
    if (!requireModule(m_handle != nullptr)) return NODE_STATUS_NO_MODULE;
    applyParams({{kFastModeId, "watch_tryon_fast_mode"}});
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmWatchTryon::_doExecute(ZaskAlgorithmNodeContext& context) {
    const uint32_t first = checkModuleAndContainer(m_handle != nullptr, context);
    if (first != NODE_STATUS_SUCCESS) return first;
    if (context.inputBuffers.find(INPUT_0) == context.inputBuffers.end()) {
        ZASK_ASSERT_LINE("ret != nodeContext.inputBuffers.end()");
        return NODE_STATUS_INPUT_MISSING;
    }
    if (!m_res) {
        ZASK_ASSERT_LINE("m_res");
        return NODE_STATUS_INPUT_MISSING;
    }
    AlgorithmArgs args;
    const uint32_t status =
        fetchImageInput(context, INPUT_0, {"ret != nodeContext.inputBuffers.end()", "input", "input->getData()"}, args);
    if (status != NODE_STATUS_SUCCESS) return status;

    auto* buffer =
        dynamic_cast<WatchTryonBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) return NODE_STATUS_INPUT_MISSING;
    const vision::WatchTryonImageArgs imageArgs{args.image,        args.pixel_fmt,    args.image_width,
                                                args.image_height, args.image_stride, args.orient,
                                                kImageMode};
    const int32_t code = vision::callModule(&WatchTryonApi::WatchTryon_DO, kVisionNoModule, m_handle, &imageArgs, m_res);
    LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "watchTryonRes.watch_count = %d\n",
            m_res->watch_count);
    if (code != 0) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "WatchTryon: Do Error!!!");
        return NODE_STATUS_MODULE_FAILED;
    }
    const int32_t count = std::min(m_res->watch_count, 2);
    if (count <= 0) {
        buffer->wrists.clear();
        return NODE_STATUS_SUCCESS;
    }
    resizeRecords(buffer->wrists, size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const vision::WatchTryonEntry& entry = m_res->wrists[i];
        WatchTryonInfo& info = *buffer->wrists[size_t(i)];
        info.modelViewMatrix = poseRowsToMatrix(entry.pose);
        info.isLeft = entry.is_left != 0;
        // Counts without arrays are nothing to read.
        const size_t vertices = entry.vertices && entry.vertex_count > 0 ? size_t(entry.vertex_count) : 0;
        if (info.vertices.size() != vertices) info.vertices.resize(vertices);
        for (size_t v = 0; v < vertices; ++v) {
            info.vertices[v] = LustrinEngine::Vector3f(entry.vertices[v].x, entry.vertices[v].y, entry.vertices[v].z);
        }
        const size_t indices = entry.triangles && entry.triangle_count > 0 ? size_t(entry.triangle_count) * 3 : 0;
        if (info.triangles.size() != indices) info.triangles.resize(indices);
        std::copy(entry.triangles, entry.triangles + indices, info.triangles.begin());
    }
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
