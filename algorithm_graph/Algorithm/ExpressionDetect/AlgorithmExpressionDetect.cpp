#include "algorithm_graph/Algorithm/ExpressionDetect/AlgorithmExpressionDetect.h"

#include <algorithm>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FaceAttr/FaceAttributeBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/FaceApi.h"

namespace Zask {

namespace {

using vision::FaceAttrApi;
using vision::kVisionNoModule;

const std::string kAbility = "face_attr_detect_ability";
const std::string kForce = "face_attr_force_detect";
const std::string kMale = "face_attr_m_threhold";
const std::string kFemale = "face_attr_f_threhold";
const std::string kModel = "zvfaceattrmodel/zv_face_attribute_v7.0.model";

constexpr uint64_t kForceBit = 0x10000000;
constexpr int32_t kExpressionKinds = 7;

}  // namespace

AlgorithmExpressionDetect::AlgorithmExpressionDetect(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = EXPRESSION_DETECT;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_inputTypes[INPUT_1] = RESULT_FACE;
    m_outputTypes[0] = RESULT_FACE_ATTRIBUTE;
    doFixParams(nullptr);
}

uint32_t AlgorithmExpressionDetect::doFixParams(const ZaskAlgorithmParamOverrides* overrides) {
    setParamIfNoOverride(overrides, kAbility, int64_t(0));
    setParamIfNoOverride(overrides, kForce, int64_t(0));
    setParamIfNoOverride(overrides, kMale, 0.6f);
    setParamIfNoOverride(overrides, kFemale, 0.4f);
    return NODE_STATUS_SUCCESS;
}

void AlgorithmExpressionDetect::mergeIntParam(const std::string& key, const std::vector<int64_t>& values,
                                              int64_t& out) const {
    if (key != kAbility) {
        ZaskAlgorithm::mergeIntParam(key, values, out);
        return;
    }
    mergeBitwiseOr(values, out);
}

int32_t AlgorithmExpressionDetect::_doLoadModel(ZaskAlgorithmModel& model) {
    return vision::callModule(&FaceAttrApi::FS_CreateAttrHandlerFromBuf, kVisionNoModule, 0, model.data, model.size,
                              &m_handle);
}

uint32_t AlgorithmExpressionDetect::_doInit() {
    m_shared.obtain(m_handleManager, m_handle);
    if (m_handle) return NODE_STATUS_SUCCESS;
    ZaskAlgorithmModel model = makeModelRecord(kModel);
    const int32_t code = loadAlgorithmModel(model);
    if (code != 0 || !m_handle) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "AlgorithmExpressionDetect init fail %d",
                code);
        if (m_handle) vision::callModule(&FaceAttrApi::FS_ReleaseAttrHandle, kVisionNoModule, m_handle);
        m_handle = nullptr;
        return NODE_STATUS_NO_MODULE;
    }
    m_shared.retain(m_handleManager, m_handle);
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmExpressionDetect::_doDestroy() {
    if (m_handle && !m_shared.release(m_handleManager, m_handle)) {
        vision::callModule(&FaceAttrApi::FS_ReleaseAttrHandle, kVisionNoModule, m_handle);
        m_handle = nullptr;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmExpressionDetect::_doApply(ZaskAlgorithmNodeContext&) {
    if (isParamDirty(kAbility)) m_ability = static_cast<uint64_t>(intParamOr(m_intParams, kAbility, 0));
    if (isParamDirty(kForce)) m_force = intParamOr(m_intParams, kForce, 0) != 0;
    if (isParamDirty(kMale)) m_maleThreshold = floatParamOr(m_floatParams, kMale, 0.6f);
    if (isParamDirty(kFemale)) m_femaleThreshold = floatParamOr(m_floatParams, kFemale, 0.4f);
    // The force bit follows the setting on every frame it stays set.
    m_ability = m_force ? (m_ability | kForceBit) : (m_ability & ~kForceBit);
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmExpressionDetect::_doExecute(ZaskAlgorithmNodeContext& context) {
    m_shared.check(m_handleManager, m_handle);
    const uint32_t ready = checkModuleAndContainer(m_handle, context);
    if (ready != NODE_STATUS_SUCCESS) return ready;
    AlgorithmArgs args;
    uint32_t status =
        fetchImageInput(context, INPUT_0, {"ret != nodeContext.inputBuffers.end()", "input", "input->getData()"}, args);
    if (status != NODE_STATUS_SUCCESS) return status;
    FaceMidBuffer* faces = nullptr;
    status = fetchFaceMidBuffer(context, INPUT_1, "retAIFaceInfo != nodeContext.inputMidBuffers.end()",
                                "inputAIFaceInfo", faces);
    if (status != NODE_STATUS_SUCCESS) return status;
    int32_t n = faces->faceCount();

    auto* buffer = dynamic_cast<FaceAttributeBuffer*>(
        context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    auto* mid = dynamic_cast<FaceAttrMidBuffer*>(
        context.container->getOrCreateMidBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer || !mid) {
        ZASK_ASSERT_LINE("attrBuffer");
        return NODE_STATUS_INPUT_MISSING;
    }
    mid->result = vision::AIFaceAttrResult{};
    if (n < 1 || m_ability == 0) {
        buffer->attributes.clear();
        return NODE_STATUS_NO_RESULT;
    }
    const int32_t code = vision::callModule(&FaceAttrApi::FS_DoAttrPredictBatch, kVisionNoModule, m_handle,
                                            args.image, args.pixel_fmt, args.image_width, args.image_height,
                                            args.image_stride, faces->faceInfo.base_infos, n, m_ability, &mid->result);
    if (code != 0) {
        buffer->attributes.clear();
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "FS_DoAttrPredictBatch fail:%d", code);
        return NODE_STATUS_BATCH_FAILED;
    }
    if (mid->result.attr_info[0].exp_type >= kExpressionKinds) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "FS_DoAttrPredictBatch fail:%d", 0);
        buffer->attributes.clear();
        return NODE_STATUS_NO_RESULT;
    }
    const int32_t c = std::min(mid->result.face_count, vision::AI_MAX_FACE_NUM);
    if (n >= c) {
        if (c < 1) {
            buffer->attributes.clear();
            return NODE_STATUS_NO_RESULT;
        }
        n = c;
    }
    resizeRecords(buffer->attributes, size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const vision::AIFaceAttrInfo& info = mid->result.attr_info[i];
        FaceAttribute& record = *buffer->attributes[size_t(i)];
        record.age = info.age;
        record.boyProb = info.boy_prob;
        record.attractive = info.attractive;
        record.happyScore = info.happy_score;
        record.exp_type = info.exp_type;
        record.gender = info.boy_prob > m_maleThreshold ? 1 : (info.boy_prob < m_femaleThreshold ? 2 : -1);
        record.exp_probs.assign(info.exp_probs, info.exp_probs + kExpressionKinds);
        record.extra0 = info.extra0;
        record.extra1 = info.extra1;
    }
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
