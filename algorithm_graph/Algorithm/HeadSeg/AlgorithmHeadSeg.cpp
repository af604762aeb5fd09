#include "algorithm_graph/Algorithm/HeadSeg/AlgorithmHeadSeg.h"

#include <algorithm>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/HeadSeg/HeadSegBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/HeadSegApi.h"

namespace Zask {

namespace {

using vision::HeadSegApi;
using vision::kVisionNoModule;

const std::string kTracking = "hs_enable_tracking";
const std::string kMaxFace = "hs_max_face";
constexpr int32_t kMaxHeads = 2;
constexpr int32_t kConfigSide = 128;

}  // namespace

AlgorithmHeadSeg::AlgorithmHeadSeg(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = HEAD_SEG;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_inputTypes[INPUT_1] = RESULT_FACE;
    m_outputTypes[0] = RESULT_HEAD_SEG;
    doFixParams(nullptr);
}

uint32_t AlgorithmHeadSeg::doFixParams(const ZaskAlgorithmParamOverrides* overrides) {
    setParamIfNoOverride(overrides, kTracking, int64_t(1));
    setParamIfNoOverride(overrides, kMaxFace, int64_t(2));
    return NODE_STATUS_SUCCESS;
}

int32_t AlgorithmHeadSeg::_doLoadModel(ZaskAlgorithmModel& model) {
    return vision::callModule(&HeadSegApi::HSeg_SetModelFromBuff, kVisionNoModule, m_handle, model.data, model.size);
}

uint32_t AlgorithmHeadSeg::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    const int32_t created = vision::callModule(&HeadSegApi::HSeg_CreateHandler, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "create headSeg handle error:%d",
                created);
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    vision::callModule(&HeadSegApi::HSeg_SetConfig, kVisionNoModule, m_handle, kConfigSide, kConfigSide);
    vision::callModule(&HeadSegApi::HSeg_SetParam, kVisionNoModule, m_handle, 1,
                       static_cast<float>(intParamOr(m_intParams, kTracking, 1)));
    vision::callModule(&HeadSegApi::HSeg_SetParam, kVisionNoModule, m_handle, 2,
                       static_cast<float>(intParamOr(m_intParams, kMaxFace, 2)));
    ZaskAlgorithmModel model = makeModelRecord("headsegmodel/zv_headseg_v6.0.model");
    if (loadAlgorithmModel(model) != 0) {
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmHeadSeg::_doDestroy() {
    if (m_handle) vision::callModule(&HeadSegApi::HSeg_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

void AlgorithmHeadSeg::_doApplyParam(int32_t id, float value) {
    if (!requireModule(m_handle != nullptr)) return;
    vision::callModule(&HeadSegApi::HSeg_SetParam, kVisionNoModule, m_handle, id, value);
}

uint32_t AlgorithmHeadSeg::_doApply(ZaskAlgorithmNodeContext&) {
    if (!requireModule(m_handle != nullptr)) return NODE_STATUS_NO_MODULE;
    applyParams({{1, kTracking}, {2, kMaxFace}});
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmHeadSeg::_doExecute(ZaskAlgorithmNodeContext& context) {
    const uint32_t first = checkModuleAndContainer(m_handle != nullptr, context);
    if (first != NODE_STATUS_SUCCESS) return first;
    AlgorithmArgs args;
    const ZaskImage* image = nullptr;
    uint32_t status = fetchImageInput(
        context, INPUT_0, {"ret != nodeContext.inputBuffers.end()", "inputImageData", "inputImageData->getData()"},
        args, &image);
    if (status != NODE_STATUS_SUCCESS) return status;
    FaceMidBuffer* faces = nullptr;
    status = fetchFaceMidBuffer(context, INPUT_1, "retAIFaceInfo != nodeContext.inputMidBuffers.end()",
                                "inputAIFaceInfo", faces);
    if (status != NODE_STATUS_SUCCESS) return status;

    auto* buffer =
        dynamic_cast<HeadSegBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) return NODE_STATUS_INPUT_MISSING;
    const int32_t n = std::min(faces->faceCount(), kMaxHeads);
    if (n <= 0) {
        buffer->heads.clear();
        return NODE_STATUS_NO_RESULT;
    }
    vision::HeadSegFace heads[kMaxHeads] = {};
    for (int32_t i = 0; i < n; ++i) {
        heads[i].face_id = faces->faceInfo.base_infos[i].id;
        std::copy(std::begin(faces->faceInfo.base_infos[i].points_array),
                  std::end(faces->faceInfo.base_infos[i].points_array), heads[i].points);
    }
    const vision::HeadSegInput input{static_cast<const uint8_t*>(args.image),
                                     args.image_width,
                                     args.image_height,
                                     args.image_stride,
                                     args.pixel_fmt,
                                     args.orient,
                                     heads,
                                     n};
    vision::HeadSegOutput output{nullptr, 0};
    const int32_t code = vision::callModule(&HeadSegApi::HSeg_DoHeadSeg, kVisionNoModule, m_handle, &input, &output);
    if (code != 0) {
        buffer->heads.clear();
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "HSeg_DoHeadSeg fail:%d", code);
        return NODE_STATUS_MODULE_FAILED;
    }
    if (output.count <= 0 || !output.results) {
        buffer->heads.clear();
        return NODE_STATUS_NO_RESULT;
    }
    resizeRecords(buffer->heads, size_t(output.count));
    const double xScale = args.xScale;
    const double yScale = args.yScale;
    for (int32_t i = 0; i < output.count; ++i) {
        const vision::HeadSegResult& from = output.results[i];
        HeadSegInfo& head = *buffer->heads[size_t(i)];
        head.face_id = from.face_id;
        head.width = from.width;
        head.height = from.height;
        head.channel = from.channel;
        head.srcWidth = args.image_width;
        head.srcHeight = args.image_height;
        head.xScale = xScale;
        head.yScale = yScale;
        head.matrix.assign(from.matrix, from.matrix + 6);
        head.cameraMatrix = head.matrix;
        // A scale of 0 would make the camera matrix infinite: it stays unscaled.
        if (xScale != 0.0) {
            head.cameraMatrix[0] /= xScale;
            head.cameraMatrix[1] /= xScale;
        }
        if (yScale != 0.0) {
            head.cameraMatrix[3] /= yScale;
            head.cameraMatrix[4] /= yScale;
        }
        const bool sized = from.mask && from.width > 0 && from.height > 0 && from.channel > 0;
        const size_t bytes = sized ? size_t(from.width) * size_t(from.height) * size_t(from.channel) : 0;
        head.alpha.assign(from.mask, from.mask + bytes);
    }
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
