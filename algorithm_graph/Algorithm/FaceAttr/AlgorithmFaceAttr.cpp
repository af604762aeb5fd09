#include "algorithm_graph/Algorithm/FaceAttr/AlgorithmFaceAttr.h"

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
const std::string kModel = "faceattr/zv_face_attribute_v7.0.model";
const std::string kExtraModel = "faceattr/zv_face_attribute_extra_v3.0.model";

constexpr int64_t kForceBit = 0x10000000;
constexpr int32_t kExpressionKinds = 7;

enum AttrBits : int64_t { AGE = 1, GENDER = 2, EXPRESSION = 4, ATTRACTIVE = 8, HAPPINESS = 16 };

}  // namespace

AlgorithmFaceAttr::AlgorithmFaceAttr(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = FACE_ATTR;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_inputTypes[INPUT_1] = RESULT_FACE;
    m_outputTypes[0] = RESULT_FACE_ATTRIBUTE;
    doFixParams(nullptr);
}

uint32_t AlgorithmFaceAttr::doFixParams(const ZaskAlgorithmParamOverrides* overrides) {
    setParamIfNoOverride(overrides, kAbility, int64_t(0));
    setParamIfNoOverride(overrides, kForce, int64_t(0));
    setParamIfNoOverride(overrides, kMale, 0.6f);
    setParamIfNoOverride(overrides, kFemale, 0.4f);
    return NODE_STATUS_SUCCESS;
}

int32_t AlgorithmFaceAttr::_doLoadModel(ZaskAlgorithmModel& model) {
    switch (model.modelIndex) {
        case 0:
            return vision::callModule(&FaceAttrApi::FS_CreateAttrHandlerFromBuf, kVisionNoModule,
                                      static_cast<int32_t>(model.modelParam), model.data, model.size, &m_handle);
        case 1:
            return vision::callModule(&FaceAttrApi::FS_AttrLoadModelFromBuff, kVisionNoModule, m_handle, 1,
                                      model.data, model.size);
        default:
            return -999;
    }
}

uint32_t AlgorithmFaceAttr::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    const std::string* names[] = {&kModel, &kExtraModel};
    for (int32_t kind = 0; kind < 2; ++kind) {
        ZaskAlgorithmModel model = makeModelRecord(*names[kind], kind);
        const int32_t code = loadAlgorithmModel(model);
        if (code != 0 || !m_handle) {
            _doDestroy();
            m_profiler->setParam(PROFILER_INIT_ERROR, code);
            return NODE_STATUS_NO_MODULE;
        }
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmFaceAttr::_doDestroy() {
    if (m_handle) vision::callModule(&FaceAttrApi::FS_ReleaseAttrHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmFaceAttr::writeEmptyOutput(ZaskAlgorithmNodeContext& context) {
    auto* buffer = dynamic_cast<FaceAttributeBuffer*>(
        context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    auto* mid = dynamic_cast<FaceAttrMidBuffer*>(
        context.container->getOrCreateMidBuffer(context.nodeId, getResultType(0), 0));
    if (mid) mid->result = vision::AIFaceAttrResult{};
    if (buffer) buffer->attributes.clear();
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmFaceAttr::_doExecute(ZaskAlgorithmNodeContext& context) {
    const uint32_t ready = checkModuleAndContainer(m_handle, context);
    if (ready != NODE_STATUS_SUCCESS) return ready;
    auto faceEntry = context.inputMidBuffers.find(INPUT_1);
    if (faceEntry == context.inputMidBuffers.end()) {
        LE_LOGT(LustrinEngine::LE_LOG_DEBUG, LustrinEngine::LE_ALGORITHM_TAG,
                "Zask AlgorithmFaceAttr no face buffer input");
        return writeEmptyOutput(context);
    }
    auto* faces = dynamic_cast<FaceMidBuffer*>(faceEntry->second.get());
    if (!faces) {
        ZASK_ASSERT_LINE("inputAIFaceInfo");
        return NODE_STATUS_INPUT_MISSING;
    }
    const int32_t faceCount = faces->faceCount();
    if (faceCount < 1) {
        LE_LOGT(LustrinEngine::LE_LOG_DEBUG, LustrinEngine::LE_ALGORITHM_TAG,
                "Zask AlgorithmFaceAttr face detect count = 0");
        return writeEmptyOutput(context);
    }
    AlgorithmArgs args;
    const uint32_t status =
        fetchImageInput(context, INPUT_0, {"ret != nodeContext.inputBuffers.end()", "input", "input->getData()"}, args);
    if (status != NODE_STATUS_SUCCESS) return status;

    int64_t ability = intParamOr(m_intParams, kAbility, 0);
    if (ability < 1) return NODE_STATUS_DISABLED;
    if (intParamOr(m_intParams, kForce, 0) != 0) {
        // One forced frame per setting: the value goes back to 0 at once.
        writeIntParam(kForce, 0);
        ability |= kForceBit;
    }

    auto* buffer = dynamic_cast<FaceAttributeBuffer*>(
        context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    auto* mid = dynamic_cast<FaceAttrMidBuffer*>(
        context.container->getOrCreateMidBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer || !mid) {
        ZASK_ASSERT_LINE("attrBuffer");
        return NODE_STATUS_INPUT_MISSING;
    }
    mid->result = vision::AIFaceAttrResult{};
    mid->result.face_count = faceCount;
    const uint64_t word = static_cast<uint64_t>(ability);
    int32_t code;
    if (faceCount == 1) {
        code = vision::callModule(&FaceAttrApi::FS_DoAttrPredict, kVisionNoModule, m_handle, args.image,
                                  args.pixel_fmt, args.image_width, args.image_height, args.image_stride,
                                  &faces->faceInfo.base_infos[0], word, &mid->result);
    } else {
        code = vision::callModule(&FaceAttrApi::FS_DoAttrPredictBatch, kVisionNoModule, m_handle, args.image,
                                  args.pixel_fmt, args.image_width, args.image_height, args.image_stride,
                                  faces->faceInfo.base_infos, faceCount, word, &mid->result);
    }
    if (code != 0) {
        buffer->attributes.clear();
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                "LEAlgorithmFaceAttr FS_DoAttrPredict fail:%d", code);
        m_profiler->setParam(PROFILER_EXECUTE_ERROR, code);
        return NODE_STATUS_MODULE_FAILED;
    }

    const int32_t count = std::max(0, std::min(mid->result.face_count, vision::AI_MAX_FACE_NUM));
    const float male = floatParamOr(m_floatParams, kMale, 0.6f);
    const float female = floatParamOr(m_floatParams, kFemale, 0.4f);
    resizeRecords(buffer->attributes, size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const vision::AIFaceAttrInfo& info = mid->result.attr_info[i];
        FaceAttribute& record = *buffer->attributes[size_t(i)];
        if (ability & AGE) record.age = info.age;
        if (ability & HAPPINESS) record.happyScore = info.happy_score;
        if (ability & GENDER) {
            record.boyProb = info.boy_prob;
            if (info.boy_prob > male) {
                record.gender = 1;
            } else if (info.boy_prob < female) {
                record.gender = 2;
            }
        }
        if (ability & ATTRACTIVE) record.attractive = info.attractive;
        if ((ability & EXPRESSION) && info.exp_type >= 0 && info.exp_type < kExpressionKinds) {
            record.exp_type = info.exp_type;
            record.exp_probs.assign(info.exp_probs, info.exp_probs + kExpressionKinds);
        }
        record.extra0 = info.extra0;
        record.extra1 = info.extra1;
    }
    if (faceCount != count) {
        LE_LOGT(LustrinEngine::LE_LOG_DEBUG, LustrinEngine::LE_ALGORITHM_TAG,
                "LEAlgorithmFaceAttr size not equal faceInfo : %d !!!!", code);
    }
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
