#include "algorithm_graph/Algorithm/ClothesSeg/AlgorithmClothesSeg.h"

#include "algorithm_graph/Algorithm/ClothesSeg/ClothesSegBuffer.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "vision/api/ClothesSegApi.h"

namespace Zask {

namespace {

using vision::ClothesSegApi;
using vision::kVisionNoModule;

const std::string kPoints = "clothseg_points_amout";
const std::string kFrameRate = "clothseg_frame_rate";
const std::string kModelKey = "clothset_model_key";
const std::string kDefaultModel = "clothessegmodel/zv_clothes_seg_v3.0.model";

}  // namespace

AlgorithmClothesSeg::AlgorithmClothesSeg(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = CLOTHES_SEG;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_outputTypes[0] = RESULT_CLOTHES_SEG;
    doFixParams(nullptr);
}

uint32_t AlgorithmClothesSeg::doFixParams(const ZaskAlgorithmParamOverrides* overrides) {
    setParamIfNoOverride(overrides, kPoints, 3.0f);
    setParamIfNoOverride(overrides, kFrameRate, 3.0f);
    return NODE_STATUS_SUCCESS;
}

int32_t AlgorithmClothesSeg::_doLoadModel(ZaskAlgorithmModel& model) {
    return vision::callModule(&ClothesSegApi::ClothesSeg_LoadModelFromBuff, kVisionNoModule, m_handle, 0, model.data,
                              model.size);
}

uint32_t AlgorithmClothesSeg::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    const int32_t created = vision::callModule(&ClothesSegApi::ClothesSeg_CreateHandle, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    ZaskAlgorithmModel model = makeModelRecord(stringParamOr(m_stringParams, kModelKey, kDefaultModel));
    if (loadAlgorithmModel(model) != 0) {
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmClothesSeg::_doDestroy() {
    if (m_handle) vision::callModule(&ClothesSegApi::ClothesSeg_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

void AlgorithmClothesSeg::_doApplyParam(int32_t id, float value) {
    if (!requireModule(m_handle != nullptr)) return;
    vision::callModule(&ClothesSegApi::ClothesSeg_SetParamF, kVisionNoModule, m_handle, id, value);
}

uint32_t AlgorithmClothesSeg::_doApply(ZaskAlgorithmNodeContext&) {
    if (!requireModule(m_handle != nullptr)) return NODE_STATUS_NO_MODULE;
    applyParams({{0, kPoints}, {1, kFrameRate}});
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmClothesSeg::_doExecute(ZaskAlgorithmNodeContext& context) {
    const uint32_t first = checkModuleAndContainer(m_handle != nullptr, context);
    if (first != NODE_STATUS_SUCCESS) return first;
    AlgorithmArgs args;
    const uint32_t status =
        fetchImageInput(context, INPUT_0, {"ret != nodeContext.inputBuffers.end()", "input", "input->getData()"}, args);
    if (status != NODE_STATUS_SUCCESS) return status;
    auto* buffer =
        dynamic_cast<ClothesSegBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) return NODE_STATUS_INPUT_MISSING;
    const vision::ClothesSegInput input{args.image,        args.pixel_fmt,    args.image_width,
                                        args.image_height, args.image_stride, args.orient};
    vision::ClothesSegOutput output{};
    const int32_t code =
        vision::callModule(&ClothesSegApi::ClothesSeg_DO, kVisionNoModule, m_handle, &input, &output);
    if (code != 0) {
        buffer->info = LustrinEngine::SharePtr<ClothesSegInfo>();
        return NODE_STATUS_MODULE_FAILED;
    }
    if (!buffer->info) buffer->info = LustrinEngine::SharePtr<ClothesSegInfo>(new ClothesSegInfo());
    ClothesSegInfo& info = *buffer->info;
    // A mask without bytes or with a size it cannot mean is published empty.
    const bool hasMask = output.mask && output.width > 0 && output.height > 0;
    info.width = hasMask ? output.width : 0;
    info.height = hasMask ? output.height : 0;
    info.left = output.left;
    info.top = output.top;
    info.right = output.right;
    info.bottom = output.bottom;
    info.shiftX = output.shiftX;
    info.shiftY = output.shiftY;
    const size_t bytes = hasMask ? size_t(output.width) * size_t(output.height) : 0;
    info.mask_data.assign(output.mask, output.mask + bytes);
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
