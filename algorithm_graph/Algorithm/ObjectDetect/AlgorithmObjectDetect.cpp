#include "algorithm_graph/Algorithm/ObjectDetect/AlgorithmObjectDetect.h"

#include <algorithm>
#include <string>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Mug/MugBuffer.h"
#include "algorithm_graph/Algorithm/ObjectDetect/ObjectDetectBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/ObjectDetectApi.h"

namespace Zask {

namespace {

using vision::kVisionNoModule;

const std::string kObjectType = "object_detect_object_type";
const std::string kObjectModelKey = "object_detect_model_key";
const std::string kObjectModel = "objectmodel/zv_object_detection_v4.0.model";
const std::string kMugModelKey = "mug_model_key";
const std::string kMugModel = "mugmodel/zv_mugdet_v4.0.model";
constexpr int32_t kMugDetectParam = 300;

// The set-up pairs (id, value) of each object type's handle.
const float kSetUp[3][2][2] = {{{1, 1}, {2, 1}}, {{1, 2}, {2, 2}}, {{1, 2}, {2, 4}}};
const char* const kHandleTexts[3] = {"m_objectHandler[0]", "m_objectHandler[1]", "m_objectHandler[2]"};

void logAlgorithm(const char* text) {
    LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "%s", text);
}

}  // namespace

// ---------------------------------------------------------------- objects

AlgorithmObjectDetect::AlgorithmObjectDetect(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = OBJECT_DETECT;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_outputTypes[0] = RESULT_OBJECT_DETECT;
    writeIntParam(kObjectType, 1);
}

int AlgorithmObjectDetect::handleIndex(int32_t type) {
    switch (type) {
        case 1:
            return 0;
        case 2:
            return 1;
        case 4:
            return 2;
        default:
            return -1;
    }
}

void* AlgorithmObjectDetect::objectHandle(int32_t type) const {
    const int index = handleIndex(type);
    return index < 0 ? nullptr : m_objectHandler[index];
}

int32_t AlgorithmObjectDetect::_doLoadModel(ZaskAlgorithmModel& model) {
    const int index = handleIndex(m_objectType);
    if (index < 0) return -1;
    return vision::callModule(&vision::GOApi::GO_InitModelFromBuf, kVisionNoModule, m_objectHandler[index],
                              static_cast<const char*>(model.data), model.size);
}

uint32_t AlgorithmObjectDetect::_doInit() {
    if (m_objectHandler[0] || m_objectHandler[1] || m_objectHandler[2]) _doDestroy();
    m_objectType = static_cast<int32_t>(intParamOr(m_intParams, kObjectType, 1));
    const int index = handleIndex(m_objectType);
    if (index < 0) {
        _doDestroy();
        logAlgorithm("Object Detect init handle error");
        return NODE_STATUS_NO_MODULE;
    }
    int32_t code =
        vision::callModule(&vision::GOApi::GO_CreateHandler, kVisionNoModule, &m_objectHandler[index]);
    if (code != 0 || !m_objectHandler[index]) {
        _doDestroy();
        logAlgorithm("Object Detect init handle error");
        return NODE_STATUS_NO_MODULE;
    }
    for (const auto& pair : kSetUp[index]) {
        code = vision::callModule(&vision::GOApi::GO_SetParam, kVisionNoModule, m_objectHandler[index],
                                  static_cast<int32_t>(pair[0]), pair[1]);
        if (code != 0) {
            _doDestroy();
            logAlgorithm("Object Detect set params error");
            return NODE_STATUS_BATCH_FAILED;
        }
    }
    ZaskAlgorithmModel model = makeModelRecord(stringParamOr(m_stringParams, kObjectModelKey, kObjectModel), 0);
    code = loadAlgorithmModel(model);
    if (code != 0) {
        _doDestroy();
        logAlgorithm("Object Detect init from buf error");
        m_profiler->setParam(PROFILER_INIT_ERROR, code);
        return NODE_STATUS_NO_MODULE;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmObjectDetect::_doDestroy() {
    for (void*& handle : m_objectHandler) {
        if (handle) vision::callModule(&vision::GOApi::GO_ReleaseHandle, kVisionNoModule, handle);
        handle = nullptr;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmObjectDetect::_doApply(ZaskAlgorithmNodeContext&) {
    if (isParamDirty(kObjectType)) {
        _doInit();
        m_dirty[kObjectType] = false;
        m_objectType = static_cast<int32_t>(intParamOr(m_intParams, kObjectType, 1));
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmObjectDetect::_doExecute(ZaskAlgorithmNodeContext& context) {
    const int index = handleIndex(m_objectType);
    if (index < 0 || !m_objectHandler[index]) {
        ZASK_ASSERT_LINE(index < 0 ? "m_objectHandler" : kHandleTexts[index]);
        return NODE_STATUS_NO_MODULE;
    }
    const uint32_t ready = checkModuleAndContainer(true, context);
    if (ready != NODE_STATUS_SUCCESS) return ready;
    AlgorithmArgs args;
    const uint32_t status = fetchImageInput(
        context, INPUT_0, {"input0 != nodeContext.inputBuffers.end()", "imageBuffer", "imageBuffer->getData()"}, args);
    if (status != NODE_STATUS_SUCCESS) return status;

    auto* buffer = dynamic_cast<ObjectDetectBuffer*>(
        context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) {
        ZASK_ASSERT_LINE("outputBuffer");
        return NODE_STATUS_INPUT_MISSING;
    }
    // The image's own format and row bytes: a padded or non-RGBA image read
    // as tight RGBA would be misread or overrun.
    vision::GOImage image{args.image, args.pixel_fmt, args.image_width, args.image_height, args.image_stride, 0};
    vision::GOAnswer answer{};
    int32_t code;
    if (m_objectType & 1) {
        image.detect = 1;
        code = vision::callModule(&vision::GOApi::GO_DoDetect, kVisionNoModule, m_objectHandler[0], &image, &answer);
    } else if (m_objectType & 2) {
        code = vision::callModule(&vision::GOApi::GO_DoPredict, kVisionNoModule, m_objectHandler[1], &image, &answer);
    } else {
        code = vision::callModule(&vision::GOApi::GO_DoPredict, kVisionNoModule, m_objectHandler[2], &image, &answer);
    }
    if (code != 0) {
        logAlgorithm("Object Detect: GO_DoDetect/GO_DoPredict fail!");
        buffer->objects.clear();
        m_profiler->setParam(PROFILER_EXECUTE_ERROR, code);
        return NODE_STATUS_MODULE_FAILED;
    }
    const int32_t count = std::max(0, std::min(answer.count, vision::GO_MAX_OBJECTS));
    resizeRecords(buffer->objects, size_t(count));
    for (int32_t k = 0; k < count; ++k) {
        const vision::GOEntry& in = answer.entries[k];
        ObjectDetectInfo& info = *buffer->objects[size_t(k)];
        info.Id = 1;
        info.kind = m_objectType;
        info.score = in.score;
        normaliseRect(info.rect, in, args.image_width, args.image_height);
    }
    return NODE_STATUS_SUCCESS;
}

// ---------------------------------------------------------------- mugs

AlgorithmMug::AlgorithmMug(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = MUG;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_outputTypes[0] = RESULT_MUG;
}

int32_t AlgorithmMug::_doLoadModel(ZaskAlgorithmModel& model) {
    return vision::callModule(&vision::MugApi::MUG_InitModelFromBuf, kVisionNoModule, m_handle,
                              static_cast<const char*>(model.data), model.size);
}

uint32_t AlgorithmMug::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    int32_t code = vision::callModule(&vision::MugApi::MUG_CreateHandler, kVisionNoModule, &m_handle);
    if (code != 0 || !m_handle) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "mug MUG_CreateHandler fail ret = %d",
                code);
        _doDestroy();
        m_profiler->setParam(PROFILER_INIT_ERROR, code);
        return NODE_STATUS_NO_MODULE;
    }
    ZaskAlgorithmModel model = makeModelRecord(stringParamOr(m_stringParams, kMugModelKey, kMugModel), 0);
    code = loadAlgorithmModel(model);
    if (code != 0) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "mug loadAlgorithmModel fail ret = %d",
                code);
        _doDestroy();
        m_profiler->setParam(PROFILER_INIT_ERROR, code);
        return NODE_STATUS_NO_MODULE;
    }
    code = vision::callModule(&vision::MugApi::MUG_SetParam, kVisionNoModule, m_handle, kMugDetectParam);
    if (code != 0) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "MUG_SetParam fail ret = %d", code);
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmMug::_doDestroy() {
    if (m_handle) vision::callModule(&vision::MugApi::MUG_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmMug::_doApply(ZaskAlgorithmNodeContext&) { return NODE_STATUS_SUCCESS; }
uint32_t AlgorithmMug::_doDraw(ZaskAlgorithmNodeContext&) { return NODE_STATUS_SUCCESS; }

uint32_t AlgorithmMug::_doExecute(ZaskAlgorithmNodeContext& context) {
    if (!requireModule(m_handle != nullptr)) return NODE_STATUS_NO_MODULE;
    AlgorithmArgs args;
    const uint32_t status =
        fetchImageInput(context, INPUT_0, {"ret != nodeContext.inputBuffers.end()", "input", "input->getData()"}, args);
    if (status != NODE_STATUS_SUCCESS) return status;
    if (!context.container) {
        ZASK_ASSERT_LINE("container");
        return NODE_STATUS_INPUT_MISSING;
    }
    vision::MugInfos answer{};
    // The image's own row bytes: a padded image read with width x 4 would be sheared.
    const int32_t code = vision::callModule(&vision::MugApi::MUG_DoMugDetect, kVisionNoModule, m_handle, args.image,
                                            args.pixel_fmt, args.image_width, args.image_height, args.image_stride,
                                            args.orient, &answer);
    auto* buffer =
        dynamic_cast<MugBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) {
        ZASK_ASSERT_LINE("outputBuffer");
        return NODE_STATUS_INPUT_MISSING;
    }
    if (code != 0 || answer.count < 1) {
        buffer->mugs.clear();
        return NODE_STATUS_SUCCESS;
    }
    const int32_t count = std::min(answer.count, vision::MUG_MAX_MUGS);
    const float W = static_cast<float>(args.image_width);
    const float H = static_cast<float>(args.image_height);
    resizeRecords(buffer->mugs, size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        MugResult& mug = *buffer->mugs[size_t(i)];
        const vision::MugBox& box = answer.boxes[i];
        mug.ID = answer.ids[i];
        mug.prob = answer.probs[i];
        mug.mug_region[0] = static_cast<float>(box.left) / W;
        mug.mug_region[1] = 1.0f - static_cast<float>(box.bottom) / H;
        mug.mug_region[2] = static_cast<float>(box.right - box.left) / W;
        mug.mug_region[3] = static_cast<float>(box.bottom - box.top) / H;
        mug.points.resize(4);
        for (int k = 0; k < 4; ++k)
            mug.points[size_t(k)] = LustrinEngine::Vector2f(answer.points[i][k][0] / W, 1.0f - answer.points[i][k][1] / H);
    }
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
