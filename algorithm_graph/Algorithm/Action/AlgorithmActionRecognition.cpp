#include "algorithm_graph/Algorithm/Action/AlgorithmActionRecognition.h"

#include <algorithm>

#include "algorithm_graph/Algorithm/Action/ActionBuffer.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Algorithm/Skeleton/SkeletonBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskApplication.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/ActionApi.h"

namespace Zask {

namespace {

using vision::ActionRecognitionApi;
using vision::kVisionNoModule;

const std::string kModelKey = "action_recognition_model_key";
const std::string kTemplateName = "action_recognition_tmpl_name";
const std::string kModelType = "action_recognition_model_type";
constexpr int32_t kMaxPeople = 5;

}  // namespace

AlgorithmActionRecognition::AlgorithmActionRecognition(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = ACTION_RECOGNITION;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_inputTypes[INPUT_1] = RESULT_SKELETON;
    m_outputTypes[0] = RESULT_ACTION_RECOGNITION;
    doFixParams(nullptr);
}

uint32_t AlgorithmActionRecognition::doFixParams(const ZaskAlgorithmParamOverrides* overrides) {
    setParamIfNoOverride(overrides, kModelKey, std::string("zv_skeletonact"));
    setParamIfNoOverride(overrides, kTemplateName, std::string("actionrec_tmpl"));
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmActionRecognition::loadTemplateData() {
    ZaskAlgorithmModel model = makeModelRecord(stringParamOr(m_stringParams, kTemplateName, "actionrec_tmpl"));
    ZaskResourceFinder* finder = m_application ? m_application->getResourceFinder() : nullptr;
    if (!finder) {
        ZASK_ASSERT_LINE("finder");
        return uint32_t(-998);
    }
    if (!finder->findResource(model) || !model.data || model.size <= 0) {
        delete[] model.data;
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "Not find template data: %s",
                model.name.c_str());
        return NODE_STATUS_MODULE_FAILED;
    }
    m_templates = vision::callModule(&ActionRecognitionApi::ActionRecognition_LoadTemplateFromBuff,
                                     static_cast<vision::ActionRecognitionTemplate*>(nullptr), m_handle,
                                     static_cast<const char*>(model.data), model.size);
    delete[] model.data;
    model.data = nullptr;
    if (!m_templates) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "Load template data error!");
        return NODE_STATUS_MODULE_FAILED;
    }
    const int32_t code =
        vision::callModule(&ActionRecognitionApi::ActionRecognition_SetTemplateParams, kVisionNoModule, m_handle,
                           m_templates->feat, m_templates->template_num, m_templates->center_num,
                           m_templates->kpt_weights, m_templates->low_param, m_templates->high_param,
                           m_templates->threshold);
    if (code != 0) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "Set template error!");
        return NODE_STATUS_MODULE_FAILED;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmActionRecognition::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    const int32_t created =
        vision::callModule(&ActionRecognitionApi::ActionRecognition_CreateHandle, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        m_handle = nullptr;
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    if (m_templates) return NODE_STATUS_SUCCESS;
    if (loadTemplateData() != NODE_STATUS_SUCCESS) {
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmActionRecognition::_doDestroy() {
    if (m_handle) vision::callModule(&ActionRecognitionApi::ActionRecognition_ReleaseHandle, kVisionNoModule, m_handle);
    if (m_templates)
        vision::callModule(&ActionRecognitionApi::ActionRecognition_FreeTemplateMemory, kVisionNoModule, m_templates);
    if (m_result) vision::callModule(&ActionRecognitionApi::ActionRecognition_FreeResultMemory, kVisionNoModule, m_result);
    m_handle = nullptr;
    m_templates = nullptr;
    m_result = nullptr;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmActionRecognition::_doApply(ZaskAlgorithmNodeContext&) {
    if (m_handle && m_intParams.count(kModelType) && isParamDirty(kModelType)) {
        vision::callModule(&ActionRecognitionApi::ActionRecognition_SetParamF, kVisionNoModule, m_handle,
                           vision::AR_PARAM_MODE,
                           static_cast<float>(m_intParams[kModelType]));
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmActionRecognition::_doExecute(ZaskAlgorithmNodeContext& context) {
    if (!m_handle) {
        ZASK_ASSERT_LINE("m_handle");
        return NODE_STATUS_NO_MODULE;
    }
    if (!context.container) {
        ZASK_ASSERT_LINE("container");
        return NODE_STATUS_INPUT_MISSING;
    }
    AlgorithmArgs args;
    const uint32_t status = fetchImageInput(
        context, INPUT_0, {"iter_0 != nodeContext.inputBuffers.end()", "inputImage", "inputImage->getData()"}, args);
    if (status != NODE_STATUS_SUCCESS) return status;
    auto entry = context.inputBuffers.find(INPUT_1);
    if (entry == context.inputBuffers.end()) {
        ZASK_ASSERT_LINE("iter_1 != nodeContext.inputBuffers.end()");
        return NODE_STATUS_INPUT_MISSING;
    }
    auto* skeleton = dynamic_cast<SkeletonBuffer*>(entry->second.get());
    if (!skeleton) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                "LEAlgorithmActionRecognition: no input skeleton");
        return NODE_STATUS_INPUT_MISSING;
    }
    if (!skeleton->featureValid) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "Skeleton backbone feature is not valid!");
        return NODE_STATUS_MODULE_FAILED;
    }
    auto* buffer = dynamic_cast<ActionRecognitionBuffer*>(
        context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) {
        ZASK_ASSERT_LINE("actionBuffer");
        return NODE_STATUS_INPUT_MISSING;
    }
    buffer->valid = true;

    const int32_t people = static_cast<int32_t>(skeleton->skeletons.size());
    LE_LOGT(LustrinEngine::LE_LOG_DEBUG, LustrinEngine::LE_ALGORITHM_TAG, "target_num=%d", people);
    if (people == 0) {
        buffer->actions.clear();
        return NODE_STATUS_SUCCESS;
    }
    vision::ActionRecognitionArgs moduleArgs{};
    moduleArgs.image = static_cast<const uint8_t*>(args.image);
    moduleArgs.pixel_format = static_cast<PixelFormatType>(args.pixel_fmt);
    moduleArgs.image_width = args.image_width;
    moduleArgs.image_height = args.image_height;
    moduleArgs.image_stride = args.image_stride;
    moduleArgs.orient = static_cast<ScreenOrient>(args.orient);
    moduleArgs.backbone_feat = skeleton->backboneFeature.data();
    moduleArgs.backbone_feat_dim = skeleton->backboneFeatureInfo;
    moduleArgs.heatmap = skeleton->heatmap.data();
    moduleArgs.heatmap_dim = skeleton->heatmapInfo;
    // The module scores at most five people; the rest are reported invalid
    // rather than failing the frame for everyone.
    moduleArgs.target_num = std::min(people, kMaxPeople);
    if (!m_result) {
        m_result = vision::callModule(&ActionRecognitionApi::ActionRecognition_MallocResultMemory,
                                      static_cast<vision::ActionRecognitionRet*>(nullptr), m_handle);
        if (!m_result) {
            LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "Malloc result error!");
            return NODE_STATUS_MODULE_FAILED;
        }
    }
    const int32_t code =
        vision::callModule(&ActionRecognitionApi::ActionRecognition_DO, kVisionNoModule, m_handle, &moduleArgs, m_result);
    if (code != 0) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "ActionRecgonition_DO error!");
        return NODE_STATUS_MODULE_FAILED;
    }
    // Scores hold one value per template for each person.
    const int32_t templates = m_templates ? m_templates->template_num : 0;
    resizeRecords(buffer->actions, size_t(people));
    for (int32_t i = 0; i < people; ++i) {
        ActionRecognitionInfo& to = *buffer->actions[size_t(i)];
        const bool valid = i < moduleArgs.target_num && m_result->is_valid[i] != 0;
        to.isValid = valid;
        if (valid) {
            const int32_t label = m_result->labels[i];
            to.actionLabel = label;
            // A label outside the template set has no score to read.
            to.actionScore = label >= 0 && label < templates
                                 ? m_result->scores[size_t(i) * size_t(templates) + size_t(label)]
                                 : 0.0f;
        }
        LE_LOGT(LustrinEngine::LE_LOG_DEBUG, LustrinEngine::LE_ALGORITHM_TAG, "i=%d, valid=%d, label=%d, score=%f", i,
                int(valid), to.actionLabel, double(to.actionScore));
    }
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
