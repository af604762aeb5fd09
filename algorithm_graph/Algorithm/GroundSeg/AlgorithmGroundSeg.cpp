#include "algorithm_graph/Algorithm/GroundSeg/AlgorithmGroundSeg.h"

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Algorithm/GroundSeg/GroundSegBuffer.h"
#include "algorithm_graph/Algorithm/TarnSlam/SlamBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "plane_slam/api/TarnSlamApi.h"
#include "vision/api/GroundSegApi.h"

namespace Zask {

namespace {

using vision::GroundSegApi;
using vision::kVisionNoModule;

const std::string kModelKey = "ground_seg_model_key";
const std::string kDefaultModel = "groundSegmodel/zv_ground_seg_v2.1.model";
constexpr int32_t kStabiliseId = 3;

void intrinsicMatrix(const TarnSLAM_CameraIntrinsic& k, float out[9]) {
    const float m[9] = {k.fx, 0.0f, k.cx, 0.0f, k.fy, k.cy, 0.0f, 0.0f, 1.0f};
    std::copy(m, m + 9, out);
}

}  // namespace

AlgorithmGroundSeg::AlgorithmGroundSeg(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = GROUND_SEG;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_inputTypes[INPUT_1] = RESULT_SLAM;
    m_outputTypes[0] = RESULT_GROUND_SEG;
}

int32_t AlgorithmGroundSeg::_doLoadModel(ZaskAlgorithmModel& model) {
    return vision::callModule(&GroundSegApi::GS_InitModelFromBuf, kVisionNoModule, m_handle, model.data, model.size,
                              "prob");
}

uint32_t AlgorithmGroundSeg::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    const int32_t created = vision::callModule(&GroundSegApi::GS_CreateHandler, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        m_handle = nullptr;
        return NODE_STATUS_NO_MODULE;
    }
    auto key = m_stringParams.find(kModelKey);
    ZaskAlgorithmModel model = makeModelRecord(key != m_stringParams.end() ? key->second : kDefaultModel);
    if (loadAlgorithmModel(model) != 0) {
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    const float defaults[4] = {0.0f, 128.0f, 224.0f, 1.0f};
    for (int32_t id = 0; id < 4; ++id) {
        vision::callModule(&GroundSegApi::GS_SetParamF, kVisionNoModule, m_handle, id, defaults[id]);
    }
    if (vision::callModule(&GroundSegApi::GS_InitParam, kVisionNoModule, m_handle) != 0) {
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmGroundSeg::_doDestroy() {
    if (m_handle) vision::callModule(&GroundSegApi::GS_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmGroundSeg::_doExecute(ZaskAlgorithmNodeContext& context) {
    const uint32_t first = checkModuleAndContainer(m_handle != nullptr, context);
    if (first != NODE_STATUS_SUCCESS) return first;
    AlgorithmArgs args;
    const uint32_t status =
        fetchImageInput(context, INPUT_0, {"ret != nodeContext.inputBuffers.end()", "input", "input->getData()"}, args);
    if (status != NODE_STATUS_SUCCESS) return status;
    const int32_t width = args.image_width;
    const int32_t height = args.image_height;

    auto slam = context.inputBuffers.find(INPUT_1);
    if (slam == context.inputBuffers.end()) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                "groundseg slamResult == nodeContext.inputBuffers.end()");
        vision::callModule(&GroundSegApi::GS_SetParamF, kVisionNoModule, m_handle, kStabiliseId, 0.0f);
    } else {
        const auto* slamBuffer = dynamic_cast<const SlamBuffer*>(slam->second.get());
        if (!slamBuffer) {
            LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                    "groundseg algorithm inputSlam is nullptr");
            return NODE_STATUS_MODULE_FAILED;
        }
        if (!slamBuffer->result) {
            LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                    "groundseg algorithm inputSlam slamInfo.isNull");
            return NODE_STATUS_MODULE_FAILED;
        }
        void* tracker = slamBuffer->result->tracker;
        const TarnSLAM_Homography homography = getHomographyFromLastFrame(tracker, 1);
        int32_t outWidth = 0, outHeight = 0;
        vision::callModule(&GroundSegApi::GS_GetOutputShape, kVisionNoModule, m_handle, &outWidth, &outHeight);
        TarnSLAM_CameraIntrinsic outK{};
        TarnSLAM_CameraIntrinsic inK{};
        computeIntrinsic(tracker, outWidth, outHeight, &outK);
        computeIntrinsic(tracker, width, height, &inK);
        float kout[9], kin[9];
        intrinsicMatrix(outK, kout);
        intrinsicMatrix(inK, kin);
        vision::callModule(&GroundSegApi::GS_SetHomography, kVisionNoModule, m_handle, homography.status,
                           homography.H, kin, kout);
    }

    auto* buffer =
        dynamic_cast<GroundSegBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) return NODE_STATUS_INPUT_MISSING;
    std::vector<uint8_t> output(size_t(vision::kGroundSegOutputBytes), 0);
    const int32_t code = vision::callModule(&GroundSegApi::GS_DoGroundSegmentation, kVisionNoModule, m_handle,
                                            args.image, args.pixel_fmt, width, height, args.image_stride, args.orient,
                                            output.data(), false);
    if (code != 0) {
        buffer->result = LustrinEngine::SharePtr<GroundSegResult>();
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "groundseg algorithm fail:%d", code);
        return NODE_STATUS_MODULE_FAILED;
    }
    if (!buffer->result) buffer->result = LustrinEngine::SharePtr<GroundSegResult>(new GroundSegResult());
    GroundSegResult& result = *buffer->result;
    result.srcImageWidth = width;
    result.srcImageHeight = height;
    result.width = 128;
    result.height = 224;
    result.mask_data.swap(output);
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
