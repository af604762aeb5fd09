#include "algorithm_graph/Algorithm/AfterEffect/AlgorithmAfterEffect.h"

#include "algorithm_graph/Algorithm/AfterEffect/AfterEffectBuffer.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FaceAttr/FaceAttributeBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/AfterEffectApi.h"

namespace Zask {

namespace {

using vision::AfterEffectApi;
using vision::kVisionNoModule;

const std::string kModelType = "after_effect_model_type";
const std::string kSummaryMode = "after_effect_summary_mode";
const std::string kSampleMaxNum = "after_effect_sample_max_num";
const std::string kSampleFps = "after_effect_sample_fps";
const std::string kSampleMaxCover = "after_effect_sample_max_cover";
const std::string kUseFaceAttr = "after_effect_use_face_attr";
const std::string kTimeStamp = "after_effect_video_time_stamp";
const std::string kScoreVersion = "after_effect_score_version";
const std::string kFuncType = "after_effect_func_type";

}  // namespace

AlgorithmAfterEffect::AlgorithmAfterEffect(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = AFTER_EFFECT;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_inputTypes[INPUT_1] = RESULT_FACE;
    m_inputTypes[INPUT_2] = RESULT_FACE_ATTRIBUTE;
    m_outputTypes[0] = RESULT_AFTER_EFFECT;
    doFixParams(nullptr);
}

uint32_t AlgorithmAfterEffect::doFixParams(const ZaskAlgorithmParamOverrides* overrides) {
    setParamIfNoOverride(overrides, kModelType, int64_t(0));
    setParamIfNoOverride(overrides, kSummaryMode, int64_t(0));
    setParamIfNoOverride(overrides, kSampleMaxNum, int64_t(60));
    setParamIfNoOverride(overrides, kSampleFps, 1.0f);
    setParamIfNoOverride(overrides, kSampleMaxCover, int64_t(6));
    setParamIfNoOverride(overrides, kUseFaceAttr, int64_t(0));
    setParamIfNoOverride(overrides, kTimeStamp, int64_t(0));
    setParamIfNoOverride(overrides, kScoreVersion, int64_t(1));
    return NODE_STATUS_SUCCESS;
}

int32_t AlgorithmAfterEffect::_doLoadModel(ZaskAlgorithmModel& model) {
    return vision::callModule(&AfterEffectApi::AfterEffect_LoadModelFromBuff, kVisionNoModule, m_handle,
                              static_cast<int32_t>(model.modelIndex), model.data, model.size);
}

uint32_t AlgorithmAfterEffect::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    const int32_t created =
        vision::callModule(&AfterEffectApi::AfterEffect_CreateHandle, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                "LEAlgorithmAfterEffect create handler fail:%d", created);
        m_handle = nullptr;
        m_profiler->setParam(PROFILER_INIT_ERROR, created);
        return NODE_STATUS_NO_MODULE;
    }
    ZaskAlgorithmModel model = makeModelRecord("after_effect/zv_after_effect_v6.0.model",
                                               static_cast<int32_t>(intParamOr(m_intParams, kModelType, 0)));
    const int32_t code = loadAlgorithmModel(model);
    if (code != 0) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "LEAlgorithmAfterEffect load model fail:%d",
                code);
        _doDestroy();
        m_profiler->setParam(PROFILER_INIT_ERROR, code);
        return NODE_STATUS_NO_MODULE;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmAfterEffect::_doDestroy() {
    if (m_handle) vision::callModule(&AfterEffectApi::AfterEffect_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

void AlgorithmAfterEffect::_doApplyParam(int32_t id, float value) {
    if (!requireModule(m_handle != nullptr)) return;
    vision::callModule(&AfterEffectApi::AfterEffect_SetParamF, kVisionNoModule, m_handle, id, value);
}

uint32_t AlgorithmAfterEffect::_doApply(ZaskAlgorithmNodeContext&) {
    if (!requireModule(m_handle != nullptr)) return NODE_STATUS_NO_MODULE;
    // Every setting has its own module kind; the cover count is the module's
    // sample_max_cover, not a second writer of the sample count.
    applyParams({{vision::AFTER_EFFECT_SUMMARY_MODE, kSummaryMode},
                 {vision::AFTER_EFFECT_SAMPLE_MAX_NUM, kSampleMaxNum},
                 {vision::AFTER_EFFECT_SAMPLE_FPS, kSampleFps},
                 {vision::AFTER_EFFECT_SAMPLE_MAX_COVER, kSampleMaxCover},
                 {vision::AFTER_EFFECT_USE_FACE_ATTR, kUseFaceAttr},
                 {vision::AFTER_EFFECT_SCORE_VERSION, kScoreVersion}});
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmAfterEffect::_doExecute(ZaskAlgorithmNodeContext& context) {
    const uint32_t first = checkModuleAndContainer(m_handle != nullptr, context);
    if (first != NODE_STATUS_SUCCESS) return first;
    auto* buffer =
        dynamic_cast<AfterEffectBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) return NODE_STATUS_INPUT_MISSING;
    if (intParamOr(m_intParams, kFuncType, 0) != 1) return NODE_STATUS_SUCCESS;

    AlgorithmArgs args;
    uint32_t status =
        fetchImageInput(context, INPUT_0, {"input0 != nodeContext.inputBuffers.end()", "input", "input->getData()"}, args);
    if (status != NODE_STATUS_SUCCESS) return status;
    FaceMidBuffer* faces = nullptr;
    status = fetchFaceMidBuffer(context, INPUT_1, "input1 != nodeContext.inputMidBuffers.end()", "faceMidBuffer", faces);
    if (status != NODE_STATUS_SUCCESS) return status;

    vision::AfterEffectArgs input{};
    input.type = 1;
    input.base = {static_cast<const uint8_t*>(args.image), args.pixel_fmt, args.image_width, args.image_height,
                  args.image_stride, args.orient};
    // The time is read as a float parameter only; an int of that name is the
    // default and means no time was given.
    auto time = m_floatParams.find(kTimeStamp);
    input.timestamp = time == m_floatParams.end() ? 0 : static_cast<int32_t>(time->second);
    input.face_info = &faces->faceInfo;
    if (intParamOr(m_intParams, kUseFaceAttr, 0) != 0 && faces->faceCount() > 0) {
        auto attr = context.inputMidBuffers.find(INPUT_2);
        if (attr != context.inputMidBuffers.end()) {
            if (auto* record = dynamic_cast<FaceAttrMidBuffer*>(attr->second.get())) input.face_attr = &record->result;
        }
    }
    vision::AfterEffectRet ret{};
    const int32_t code = vision::callModule(&AfterEffectApi::AfterEffect_DO, kVisionNoModule, m_handle, &input, &ret);
    if (code != 0) {
        buffer->scores.clear();
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "AfterEffect_DO fail:%d", code);
        m_profiler->setParam(PROFILER_EXECUTE_ERROR, code);
        return NODE_STATUS_MODULE_FAILED;
    }
    resizeRecords(buffer->scores, 1);
    LEScoreInfo& info = *buffer->scores[0];
    info.time = input.timestamp;
    info.score = ret.score;
    info.face_score = ret.face_score;
    info.quality_score = ret.quality;
    info.sharepness_score = ret.sharpness;
    info.meaningless_score = ret.meaningless_prob;
    info.portrait_score = ret.portrait_score;
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
