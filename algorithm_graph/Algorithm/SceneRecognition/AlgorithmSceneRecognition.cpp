#include "algorithm_graph/Algorithm/SceneRecognition/AlgorithmSceneRecognition.h"

#include <algorithm>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Algorithm/FaceAttr/FaceAttributeBuffer.h"
#include "algorithm_graph/Algorithm/SceneRecognition/SceneRecogV3Buffer.h"
#include "algorithm_graph/Algorithm/SceneRecognition/SceneRecognitionBuffer.h"
#include "algorithm_graph/Algorithm/VideoCls/VideoClsBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/SceneClsApi.h"

namespace Zask {

const std::map<int32_t, std::string> s_TagNameMap = {
    {0, "Baby"},   {1, "Beach"},  {2, "Building"}, {3, "Car"},         {4, "Cartoon"}, {5, "Cat"},
    {6, "Dog"},    {7, "Flower"}, {8, "Food"},     {9, "Group"},       {10, "Hill"},   {11, "Indoor"},
    {12, "Lake"},  {13, "Nightscape"}, {14, "Selfie"}, {15, "Sky"},    {16, "Statue"}, {17, "Street"},
    {18, "Sunset"}, {19, "Text"}, {20, "Tree"},    {21, "Other"},
};

namespace {

using vision::kVisionNoModule;

const std::string kVideoMode = "scene_video_mode";
const std::string kMultiLabel = "scene_multi_label";
const std::string kModelKey = "scene_model_key";
const std::string kUseOld = "scene_recog_use_old";
const std::string kDefaultModel = "scenerecognitionmodel/zv_c1_small_v8.0.model";
const std::string kDetectModel = "scenerecognitionmodel/zv_c1_det_v3.0.model";

const std::string kV3MultiLabel = "scene_v3_multi_label";
const std::string kV3FeatureMode = "scene_v3_feature_mode";
const std::string kV3Model = "c3clsmodel/zv_c3_cls_v1.0.model";

const std::string kVideoIsLast = "video_model_is_last";
const std::string kVideoModel = "videoclsmodel/zv_videoCls_v4.0.model";

const ImageInputTexts kSceneTexts{"input0 != nodeContext.inputBuffers.end()", "imageBuffer", "imageBuffer->getData()"};
const ImageInputTexts kV3Texts{"ret != nodeContext.inputBuffers.end()", "input", "input->getData()"};

vision::ClsImageArgs clsArgs(const AlgorithmArgs& args) {
    return vision::ClsImageArgs{args.image, args.pixel_fmt, args.image_width, args.image_height, args.image_stride,
                                args.orient};
}

}  // namespace

// ---------------------------------------------------------------- C1

AlgorithmSceneRecognition::AlgorithmSceneRecognition(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = SCENE_RECOGNITION;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_inputTypes[1] = RESULT_FACE_ATTRIBUTE;
    m_outputTypes[0] = RESULT_SCENE_RECOGNITION;
    m_dirty[kModelKey] = false;
    doFixParams(nullptr);
}

uint32_t AlgorithmSceneRecognition::doFixParams(const ZaskAlgorithmParamOverrides* overrides) {
    setParamIfNoOverride(overrides, kVideoMode, int64_t(1));
    setParamIfNoOverride(overrides, kMultiLabel, int64_t(0));
    return NODE_STATUS_SUCCESS;
}

void AlgorithmSceneRecognition::preInit() {
    auto it = m_intParams.find(kUseOld);
    if (it != m_intParams.end() && it->second == 1) m_oldMode = true;
}

int32_t AlgorithmSceneRecognition::_doLoadModel(ZaskAlgorithmModel& model) {
    return vision::callModule(&vision::C1Api::C1_CreateHandlerFromBuf, kVisionNoModule,
                              static_cast<const char*>(model.data), model.size,
                              static_cast<int32_t>(model.modelIndex), &m_handle);
}

uint32_t AlgorithmSceneRecognition::_doInit() {
    preInit();
    if (m_handle) return NODE_STATUS_SUCCESS;
    // A key that is present names the model even when it is empty.
    auto key = m_stringParams.find(kModelKey);
    ZaskAlgorithmModel model = makeModelRecord(key != m_stringParams.end() ? key->second : kDefaultModel, 1);
    int32_t code = loadAlgorithmModel(model);
    if (code != 0 || !m_handle) {
        _doDestroy();
        m_profiler->setParam(PROFILER_INIT_ERROR, code);
        return NODE_STATUS_NO_MODULE;
    }
    if (!m_oldMode) {
        ZaskAlgorithmModel detect = makeModelRecord(kDetectModel, 3);
        code = loadAlgorithmModel(detect);
        if (code != 0) {
            m_profiler->setParam(PROFILER_INIT_ERROR, code);
            return NODE_STATUS_NO_MODULE;
        }
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmSceneRecognition::_doDestroy() {
    if (m_handle) vision::callModule(&vision::C1Api::C1_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

void AlgorithmSceneRecognition::_doApplyParam(int32_t id, float value) {
    if (!requireModule(m_handle != nullptr)) return;
    vision::callModule(&vision::C1Api::C1_SetParam, kVisionNoModule, m_handle, id, value);
}

uint32_t AlgorithmSceneRecognition::_doApply(ZaskAlgorithmNodeContext&) {
    if (!requireModule(m_handle != nullptr)) return NODE_STATUS_NO_MODULE;
    if (isParamDirty(kModelKey)) {
        _doDestroy();
        _doInit();
    }
    if (m_handle) applyParams({{1, kVideoMode}, {2, kMultiLabel}});
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmSceneRecognition::_doExecute(ZaskAlgorithmNodeContext& context) {
    const uint32_t ready = checkModuleAndContainer(m_handle, context);
    if (ready != NODE_STATUS_SUCCESS) return ready;
    AlgorithmArgs args;
    const uint32_t status = fetchImageInput(context, INPUT_0, kSceneTexts, args);
    if (status != NODE_STATUS_SUCCESS) return status;

    vision::C1Answer answer{};
    const int32_t code =
        vision::callModule(&vision::C1Api::C1_DoPredict, kVisionNoModule, m_handle, args.image, args.pixel_fmt,
                           args.image_width, args.image_height, args.image_stride, args.orient, &answer);
    auto* buffer = dynamic_cast<SceneRecognitionBuffer*>(
        context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) {
        ZASK_ASSERT_LINE("outputBuffer");
        return NODE_STATUS_INPUT_MISSING;
    }
    if (code != 0) {
        buffer->classes.clear();
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "C1_DoPredict fail:%d", code);
        m_profiler->setParam(PROFILER_EXECUTE_ERROR, code);
        return NODE_STATUS_MODULE_FAILED;
    }
    resizeRecords(buffer->classes, vision::C1_CLASS_COUNT);
    if (!m_oldMode) {
        auto entry = context.inputMidBuffers.find(1);
        if (entry == context.inputMidBuffers.end()) {
            ZASK_ASSERT_LINE("input1 != nodeContext.inputMidBuffers.end()");
            return NODE_STATUS_INPUT_MISSING;
        }
        auto* faceAttr = dynamic_cast<FaceAttrMidBuffer*>(entry->second.get());
        if (!faceAttr) {
            ZASK_ASSERT_LINE("faceAttrBuffer");
            return NODE_STATUS_INPUT_MISSING;
        }
        vision::callModule(&vision::C1Api::C1_Refine, kVisionNoModule, &answer,
                           static_cast<const vision::AIFaceAttrResult*>(&faceAttr->result),
                           intParamOr(m_intParams, kMultiLabel, 0) != 0);
    }
    for (int32_t i = 0; i < vision::C1_CLASS_COUNT; ++i) {
        SceneRecogInfo& info = *buffer->classes[size_t(i)];
        info.prob = answer.entries[i].prob;
        info.satisfied = (answer.entries[i].flags & 1u) != 0;
        // The top class survives frames where nothing is satisfied.
        if (info.satisfied) buffer->chosen = i;
        if (!m_oldMode) {
            auto name = s_TagNameMap.find(i);
            info.name = name != s_TagNameMap.end() ? name->second : s_TagNameMap.at(21);
        }
    }
    return NODE_STATUS_SUCCESS;
}

// ---------------------------------------------------------------- C3

AlgorithmSceneRecognitionV3::AlgorithmSceneRecognitionV3(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = SCENE_RECOG_V3;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_outputTypes[0] = RESULT_SCENE_RECOG_V3;
    doFixParams(nullptr);
}

uint32_t AlgorithmSceneRecognitionV3::doFixParams(const ZaskAlgorithmParamOverrides* overrides) {
    setParamIfNoOverride(overrides, kV3MultiLabel, int64_t(1));
    setParamIfNoOverride(overrides, kV3FeatureMode, int64_t(2));
    return NODE_STATUS_SUCCESS;
}

int32_t AlgorithmSceneRecognitionV3::_doLoadModel(ZaskAlgorithmModel& model) {
    vision::callModule(&vision::C3ClsApi::C3Cls_SetParamF, kVisionNoModule, m_handle, 2,
                       static_cast<float>(intParamOr(m_intParams, kV3FeatureMode, 2)));
    return vision::callModule(&vision::C3ClsApi::C3Cls_LoadModelFromBuff, kVisionNoModule, m_handle, 1,
                              static_cast<const char*>(model.data), model.size);
}

uint32_t AlgorithmSceneRecognitionV3::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    int32_t code = vision::callModule(&vision::C3ClsApi::C3Cls_CreateHandle, kVisionNoModule, &m_handle);
    if (code == 0 && m_handle) {
        ZaskAlgorithmModel model = makeModelRecord(kV3Model, 1);
        code = loadAlgorithmModel(model);
        if (code == 0) return NODE_STATUS_SUCCESS;
    }
    _doDestroy();
    m_profiler->setParam(PROFILER_INIT_ERROR, code);
    return NODE_STATUS_NO_MODULE;
}

uint32_t AlgorithmSceneRecognitionV3::_doDestroy() {
    if (m_handle) vision::callModule(&vision::C3ClsApi::C3Cls_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

void AlgorithmSceneRecognitionV3::_doApplyParam(int32_t id, float value) {
    if (!requireModule(m_handle != nullptr)) return;
    vision::callModule(&vision::C3ClsApi::C3Cls_SetParamF, kVisionNoModule, m_handle, id, value);
}

uint32_t AlgorithmSceneRecognitionV3::_doApply(ZaskAlgorithmNodeContext&) {
    if (!requireModule(m_handle != nullptr)) return NODE_STATUS_NO_MODULE;
    applyParams({{1, kV3MultiLabel}, {2, kV3FeatureMode}});
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmSceneRecognitionV3::_doExecute(ZaskAlgorithmNodeContext& context) {
    const uint32_t ready = checkModuleAndContainer(m_handle, context);
    if (ready != NODE_STATUS_SUCCESS) return ready;
    AlgorithmArgs args;
    const uint32_t status = fetchImageInput(context, INPUT_0, kV3Texts, args);
    if (status != NODE_STATUS_SUCCESS) return status;
    vision::C3ClsResult* result =
        vision::callModule(&vision::C3ClsApi::C3Cls_MallocMemoryForRet, static_cast<vision::C3ClsResult*>(nullptr),
                           m_handle);
    if (!result) {
        ZASK_ASSERT_LINE("result");
        return NODE_STATUS_MODULE_FAILED;
    }
    const vision::ClsImageArgs image = clsArgs(args);
    const int32_t code = vision::callModule(&vision::C3ClsApi::C3Cls_DO, kVisionNoModule, m_handle, &image, result);
    auto* buffer = dynamic_cast<SceneRecogV3Buffer*>(
        context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    uint32_t out = NODE_STATUS_SUCCESS;
    if (!buffer) {
        ZASK_ASSERT_LINE("outputBuffer");
        out = NODE_STATUS_INPUT_MISSING;
    } else if (code != 0) {
        buffer->classes.clear();
        buffer->feature.clear();
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "C3_DO fail:%d", code);
        m_profiler->setParam(PROFILER_EXECUTE_ERROR, code);
        out = NODE_STATUS_MODULE_FAILED;
    } else {
        const int32_t count = result->entries ? std::max(0, result->count) : 0;
        resizeRecords(buffer->classes, size_t(count));
        for (int32_t j = 0; j < count; ++j) {
            SceneRecogV3Info& info = *buffer->classes[size_t(j)];
            info.id = j;
            info.confidence = result->entries[j].confidence;
            info.satisfied = (result->entries[j].flags & 1u) != 0;
        }
        const int32_t features = result->feature ? std::max(0, result->featureCount) : 0;
        buffer->feature.assign(result->feature, result->feature + features);
    }
    vision::callModuleVoid(&vision::C3ClsApi::C3Cls_FreeMemoryForRet, m_handle, result);
    return out;
}

// ---------------------------------------------------------------- video

AlgorithmVideoCls::AlgorithmVideoCls(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = VIDEO_CLS;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_outputTypes[0] = RESULT_VIDEO_CLS;
    doFixParams(nullptr);
}

uint32_t AlgorithmVideoCls::doFixParams(const ZaskAlgorithmParamOverrides* overrides) {
    setParamIfNoOverride(overrides, kVideoIsLast, int64_t(1));
    return NODE_STATUS_SUCCESS;
}

int32_t AlgorithmVideoCls::_doLoadModel(ZaskAlgorithmModel& model) {
    return vision::callModule(&vision::VideoClsApi::VideoCls_LoadModelFromBuff, kVisionNoModule, m_handle, 1,
                              static_cast<const char*>(model.data), model.size);
}

uint32_t AlgorithmVideoCls::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    int32_t code = vision::callModule(&vision::VideoClsApi::VideoCls_CreateHandle, kVisionNoModule, &m_handle);
    if (code == 0 && m_handle) {
        ZaskAlgorithmModel model = makeModelRecord(kVideoModel, 1);
        code = loadAlgorithmModel(model);
        if (code == 0) return NODE_STATUS_SUCCESS;
    }
    _doDestroy();
    m_profiler->setParam(PROFILER_INIT_ERROR, code);
    return NODE_STATUS_NO_MODULE;
}

uint32_t AlgorithmVideoCls::_doDestroy() {
    if (m_handle) vision::callModule(&vision::VideoClsApi::VideoCls_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmVideoCls::_doExecute(ZaskAlgorithmNodeContext& context) {
    const uint32_t ready = checkModuleAndContainer(m_handle, context);
    if (ready != NODE_STATUS_SUCCESS) return ready;
    AlgorithmArgs args;
    const uint32_t status = fetchImageInput(context, INPUT_0, kSceneTexts, args);
    if (status != NODE_STATUS_SUCCESS) return status;
    const vision::ClsImageArgs image = clsArgs(args);
    const int32_t isLast = static_cast<int32_t>(intParamOr(m_intParams, kVideoIsLast, 1));
    const vision::VideoClsInput input{&image, isLast};
    vision::VideoClsAnswer answer{nullptr, 0};
    const int32_t code =
        vision::callModule(&vision::VideoClsApi::VideoCls_DO, kVisionNoModule, m_handle, &input, &answer);
    auto* buffer =
        dynamic_cast<VideoClsBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) {
        ZASK_ASSERT_LINE("outputBuffer");
        return NODE_STATUS_INPUT_MISSING;
    }
    if (isLast == 0 || code != 0) {
        buffer->classes.clear();
        m_profiler->setParam(PROFILER_EXECUTE_ERROR, code);
    } else {
        const int32_t count = answer.entries ? std::max(0, answer.count) : 0;
        resizeRecords(buffer->classes, size_t(count));
        for (int32_t k = 0; k < count; ++k) {
            const vision::VideoClsEntry& in = answer.entries[k];
            VideoClsInfo& info = *buffer->classes[size_t(k)];
            info.classIndex = in.classIndex;
            info.score = in.score;
            info.threshold = in.threshold;
            info.satisfied = in.score >= in.threshold;
            const char* name = nullptr;
            const int32_t named = vision::callModule(&vision::VideoClsApi::VideoCls_GetClassName, kVisionNoModule,
                                                     m_handle, in.classIndex, &name);
            info.name = named == 0 && name ? name : "";
        }
    }
    return code != 0 ? NODE_STATUS_MODULE_FAILED : NODE_STATUS_SUCCESS;
}

}  // namespace Zask
