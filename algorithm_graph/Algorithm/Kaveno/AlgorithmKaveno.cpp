#include "algorithm_graph/Algorithm/Kaveno/AlgorithmKaveno.h"

#include <algorithm>
#include <string>

#include <opencv2/imgproc.hpp>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/Kaveno/KavenoBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/KavenoApi.h"

namespace Zask {

namespace {

using vision::KavenoApi;
using vision::kVisionNoModule;

const std::string kModelType = "kaveno_model_type";
const std::string kCropType = "kaveno_crop_type";
const std::string kModelKey = "kaveno_model_key";
constexpr int32_t kSettingBase = 100;
constexpr int32_t kSettings = 8;

// Both spellings of setting i ("p" and "P") reach module parameter 100 + i.
const std::vector<std::pair<std::string, int32_t>>& settingNames() {
    static const std::vector<std::pair<std::string, int32_t>> names = [] {
        std::vector<std::pair<std::string, int32_t>> out;
        for (const char* prefix : {"kaveno_kkavenop", "kaveno_kkavenoP"}) {
            for (int32_t i = 0; i < kSettings; ++i) out.emplace_back(prefix + std::to_string(i), kSettingBase + i);
        }
        return out;
    }();
    return names;
}

void clearList(KavenoBuffer& buffer) { buffer.infos.clear(); }

}  // namespace

AlgorithmKaveno::AlgorithmKaveno(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = KAVENO;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_inputTypes[INPUT_1] = RESULT_FACE;
    m_outputTypes[0] = RESULT_KAVENO;
    doFixParams(nullptr);
}

AlgorithmKaveno::~AlgorithmKaveno() = default;

uint32_t AlgorithmKaveno::doFixParams(const ZaskAlgorithmParamOverrides* overrides) {
    setParamIfNoOverride(overrides, kModelType, int64_t(0));
    setParamIfNoOverride(overrides, kCropType, int64_t(0));
    setParamIfNoOverride(overrides, kModelKey, std::string("kaveno/zv_kaveno_v1.0.model"));
    return NODE_STATUS_SUCCESS;
}

int32_t AlgorithmKaveno::_doLoadModel(ZaskAlgorithmModel& model) {
    return vision::callModule(&KavenoApi::kaveno_LoadModelFromBuff, kVisionNoModule, m_handle,
                              static_cast<int32_t>(model.modelIndex), model.data, model.size);
}

bool AlgorithmKaveno::sendSettings(bool all) {
    for (const auto& entry : settingNames()) {
        auto value = m_floatParams.find(entry.first);
        if (value == m_floatParams.end()) continue;
        if (!all && !isParamDirty(entry.first)) continue;
        if (!m_handle) return false;
        vision::callModule(&KavenoApi::kaveno_SetParamF, kVisionNoModule, m_handle, entry.second, value->second);
        m_dirty[entry.first] = false;
    }
    return true;
}

uint32_t AlgorithmKaveno::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    const int32_t created = vision::callModule(&KavenoApi::kaveno_CreateHandle, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        m_handle = nullptr;
        return NODE_STATUS_NO_MODULE;
    }
    vision::callModule(&KavenoApi::kaveno_SetParamF, kVisionNoModule, m_handle, 0,
                       static_cast<float>(intParamOr(m_intParams, kCropType, 0)));
    m_modelChanged = false;
    for (const std::string* key : {&kModelType, &kCropType, &kModelKey}) m_dirty[*key] = false;
    ZaskAlgorithmModel model =
        makeModelRecord(stringParamOr(m_stringParams, kModelKey, "kaveno/zv_kaveno_v1.0.model"),
                        static_cast<int32_t>(intParamOr(m_intParams, kModelType, 0)));
    const int32_t code = loadAlgorithmModel(model);
    if (code == 0 && !m_result) {
        m_result = vision::callModule(&KavenoApi::kaveno_MallocResultMemory,
                                      static_cast<vision::KavenoResult*>(nullptr));
    }
    if (code != 0 || !m_result) {
        // Without its model the module must not be kept: the next frame
        // tries again instead of running an empty module.
        m_profiler->setParam(PROFILER_INIT_ERROR, code);
        _doDestroy();
        return NODE_STATUS_INIT_FAILED;
    }
    // A new module starts from its own defaults; it gets the settings the
    // graph holds now, so none of them is lost across a reload.
    sendSettings(true);
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmKaveno::_doDestroy() {
    if (m_result) vision::callModule(&KavenoApi::kaveno_ReleaseRet, kVisionNoModule, m_result);
    m_result = nullptr;
    if (m_handle) vision::callModule(&KavenoApi::kaveno_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmKaveno::_doApply(ZaskAlgorithmNodeContext&) {
    bool changed = false;
    for (const std::string* key : {&kModelType, &kCropType, &kModelKey}) changed = isParamDirty(*key) || changed;
    if (changed) m_modelChanged = true;
    return sendSettings(false) ? NODE_STATUS_SUCCESS : NODE_STATUS_MODULE_FAILED;
}

uint32_t AlgorithmKaveno::_doExecute(ZaskAlgorithmNodeContext& context) {
    if (m_modelChanged) {
        _doDestroy();
        _doInit();
    }
    const uint32_t first = checkModuleAndContainer(m_handle != nullptr && m_result != nullptr, context);
    if (first != NODE_STATUS_SUCCESS) return first;
    auto* buffer =
        dynamic_cast<KavenoBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) return NODE_STATUS_INPUT_MISSING;

    auto faceEntry = context.inputMidBuffers.find(INPUT_1);
    if (faceEntry == context.inputMidBuffers.end()) {
        LE_LOGT(LustrinEngine::LE_LOG_DEBUG, LustrinEngine::LE_ALGORITHM_TAG, "Zask AlgorithmKaveno no face buffer input");
        clearList(*buffer);
        return NODE_STATUS_SUCCESS;
    }
    const auto* faces = dynamic_cast<const FaceMidBuffer*>(faceEntry->second.get());
    if (!faces) {
        ZASK_ASSERT_LINE("faceBuffer");
        return NODE_STATUS_INPUT_MISSING;
    }
    const int32_t count = faces->faceCount();
    if (count <= 0) {
        LE_LOGT(LustrinEngine::LE_LOG_DEBUG, LustrinEngine::LE_ALGORITHM_TAG, "Zask AlgorithmKaveno face detect count = 0");
        clearList(*buffer);
        return NODE_STATUS_SUCCESS;
    }
    if (context.inputBuffers.find(INPUT_0) == context.inputBuffers.end()) {
        clearList(*buffer);
        return NODE_STATUS_INPUT_MISSING;
    }
    AlgorithmArgs args;
    const uint32_t status = fetchImageInput(context, INPUT_0, {"", "imageBuffer", "imageBuffer->getData()"}, args);
    if (status != NODE_STATUS_SUCCESS) return status;

    vision::KavenoArgs input{};
    input.image = static_cast<const uint8_t*>(args.image);
    input.pixel_format = args.pixel_fmt;
    input.width = args.image_width;
    input.height = args.image_height;
    input.bytes_per_row = args.image_stride;
    input.rotation = args.orient;
    if (args.pixel_fmt == 2 || args.pixel_fmt == 3) {
        // The module takes four channels; the channel order is kept.
        m_fourChannels.resize(size_t(args.image_width) * size_t(args.image_height) * 4);
        const cv::Mat from(args.image_height, args.image_width, CV_8UC3, const_cast<void*>(args.image),
                           size_t(args.image_stride));
        cv::Mat to(args.image_height, args.image_width, CV_8UC4, m_fourChannels.data());
        cv::cvtColor(from, to, cv::COLOR_BGR2BGRA);
        input.image = m_fourChannels.data();
        input.pixel_format = args.pixel_fmt == 2 ? 1 : 0;
        input.bytes_per_row = args.image_width * 4;
    }
    input.face_count = count;
    for (int32_t i = 0; i < std::min(count, vision::AI_MAX_FACE_NUM); ++i) {
        input.face_ids[i] = faces->faceInfo.base_infos[i].id;
        input.face_points[i] = faces->faceInfo.base_infos[i].points_array;
    }
    const int32_t code = vision::callModule(&KavenoApi::kaveno_DO, kVisionNoModule, m_handle, &input, m_result);
    if (code != 0) {
        clearList(*buffer);
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "AlgorithmKaveno do execute failed: %d\n",
                code);
        m_profiler->setParam(PROFILER_EXECUTE_ERROR, code);
        return NODE_STATUS_MODULE_FAILED;
    }
    if (m_result->count < 1) {
        clearList(*buffer);
        return NODE_STATUS_NO_RESULT;
    }
    // The module holds one image whatever count it reports: one record.
    resizeRecords(buffer->infos, 1);
    const bool sized = m_result->image && m_result->width > 0 && m_result->height > 0;
    const size_t bytes = sized ? size_t(m_result->width) * size_t(m_result->height) * 4 : 0;
    for (auto& record : buffer->infos) {
        KavenoInfo& info = *record;
        info.width = m_result->width;
        info.height = m_result->height;
        info.image_height = args.image_height;
        info.image_width = args.image_width;
        info.affine = affineToMatrix(m_result->affine);
        info.image.assign(m_result->image, m_result->image + bytes);
    }
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
