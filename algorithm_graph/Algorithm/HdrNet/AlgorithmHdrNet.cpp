#include "algorithm_graph/Algorithm/HdrNet/AlgorithmHdrNet.h"

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/HdrNet/HdrNetBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/HdrNetApi.h"

namespace Zask {

namespace {

using vision::HdrNetApi;
using vision::kVisionNoModule;

const std::string kModelType = "hdr_net_model_type";
const std::string kModelKey = "hdr_net_model_key";
const std::string kAbsolutePath = "hdr_net_absolute_model_path";
const std::string kInterval = "hdr_net_interval";
const std::string kUseAbsolutePath = "hdr_net_use_absolute_model_path";

void logAlgorithm(const char* text) {
    LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "%s", text);
}

template <class T>
void copyInto(std::vector<float>& out, const T& values) {
    out.assign(std::begin(values), std::end(values));
}

}  // namespace

AlgorithmHdrNet::AlgorithmHdrNet(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = HDR_NET;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_outputTypes[0] = RESULT_HDR_NET;
    // Written without change marks: unseen names count as changed, so the
    // first initialisation sends the interval.
    writeIntParam(kModelType, 2);
    m_stringParams[kModelKey] = "hdrnetmodel/zv_hdrnet_effect_v4.0.model";
    m_stringParams[kAbsolutePath] = "";
    writeIntParam(kInterval, 6);
    writeIntParam(kUseAbsolutePath, 0);
}

int32_t AlgorithmHdrNet::_doLoadModel(ZaskAlgorithmModel& model) {
    return vision::callModule(&HdrNetApi::Hdrnet_InitModelFromBuf, kVisionNoModule, m_handle,
                              static_cast<int32_t>(model.modelIndex), model.data, model.size);
}

uint32_t AlgorithmHdrNet::loadModel() {
    if (!requireModule(m_handle != nullptr)) return NODE_STATUS_NO_MODULE;
    auto key = m_stringParams.find(kModelKey);
    if (key == m_stringParams.end() || key->second.empty()) {
        logAlgorithm("cannot find hdrnet model key from parameters");
        return NODE_STATUS_NO_MODULE;
    }
    auto type = m_intParams.find(kModelType);
    if (type == m_intParams.end()) {
        logAlgorithm("cannot find hdrnet model type from parameters");
        return NODE_STATUS_NO_MODULE;
    }
    auto useAbsolute = m_intParams.find(kUseAbsolutePath);
    if (useAbsolute == m_intParams.end()) {
        logAlgorithm("cannot find hdrnet useAbsPath from parameters");
        return NODE_STATUS_NO_MODULE;
    }
    ZaskAlgorithmModel model = makeModelRecord(key->second, static_cast<int32_t>(type->second));
    if (useAbsolute->second != 0) {
        auto absolute = m_stringParams.find(kAbsolutePath);
        if (absolute == m_stringParams.end() || absolute->second.empty()) {
            logAlgorithm("cannot find hdrnet model abs path from parameters");
            return NODE_STATUS_NO_MODULE;
        }
        // The path comes from a package.  Only an absolute path has a meaning
        // that does not hang on the working folder; the resource finder then
        // keeps it inside the package and model folders.
        const std::string path = VQEBasic::PackagePath::normalize(absolute->second);
        if (path.empty() || path[0] != '/' || path.back() == '/') {
            LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                    "hdrnet model abs path %s refused", absolute->second.c_str());
            return NODE_STATUS_NO_MODULE;
        }
        model.absolutePath = true;
        model.path = path;
        model.name = path.substr(path.rfind('/') + 1);
    }
    if (loadAlgorithmModel(model) != 0) return NODE_STATUS_NO_MODULE;
    const vision::HdrnetModelParam* param = nullptr;
    if (vision::callModule(&HdrNetApi::Hdrnet_GetModelParam, kVisionNoModule, m_handle, &param) != 0 || !param) {
        return NODE_STATUS_NO_MODULE;
    }
    m_modelParam = param;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmHdrNet::sendInterval() {
    if (!isParamDirty(kInterval)) return NODE_STATUS_BAD_FORMAT;
    auto interval = m_intParams.find(kInterval);
    if (interval == m_intParams.end()) {
        logAlgorithm("cannot find hdrnet interval from parameters");
        _doDestroy();
        return NODE_STATUS_MODULE_FAILED;
    }
    if (vision::callModule(&HdrNetApi::Hdrnet_SetParam, kVisionNoModule, m_handle, 0,
                           static_cast<int32_t>(interval->second)) != 0) {
        logAlgorithm("can not set interval from Hdrnet_SetParam");
        _doDestroy();
        return NODE_STATUS_MODULE_FAILED;
    }
    m_dirty[kInterval] = false;
    return NODE_STATUS_SUCCESS;
}

void AlgorithmHdrNet::forgetKeyChanges() {
    // The module now reflects every value: names that were never marked are
    // entered as unchanged, so the next apply does not load the model again.
    for (const std::string* key : {&kModelType, &kModelKey, &kAbsolutePath, &kInterval, &kUseAbsolutePath}) {
        m_dirty[*key] = false;
    }
    clearDirty();
}

uint32_t AlgorithmHdrNet::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    const int32_t created = vision::callModule(&HdrNetApi::Hdrnet_CreateHandler, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        m_handle = nullptr;
        return NODE_STATUS_NO_MODULE;
    }
    const uint32_t loaded = loadModel();
    if (loaded != NODE_STATUS_SUCCESS) {
        _doDestroy();
        return loaded;
    }
    const uint32_t sent = sendInterval();
    if (sent != NODE_STATUS_SUCCESS) return NODE_STATUS_MODULE_FAILED;
    forgetKeyChanges();
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmHdrNet::_doDestroy() {
    if (m_handle) vision::callModule(&HdrNetApi::Hdrnet_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    m_modelParam = nullptr;
    m_grid = nullptr;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmHdrNet::_doApply(ZaskAlgorithmNodeContext&) {
    if (isParamDirty(kModelKey)) {
        _doDestroy();
        _doInit();
        forgetKeyChanges();
    } else if (m_handle && isParamDirty(kInterval)) {
        sendInterval();
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmHdrNet::_doExecute(ZaskAlgorithmNodeContext& context) {
    const uint32_t first = checkModuleAndContainer(m_handle != nullptr, context);
    if (first != NODE_STATUS_SUCCESS) return first;
    const ZaskImage* image = nullptr;
    const uint32_t status = fetchImage(
        context, INPUT_0,
        {"blitBuffer != nodeContext.inputBuffers.end()", "inputImageData", "inputImageData->getData()"}, image);
    if (status != NODE_STATUS_SUCCESS) return status;
    int32_t order = 0;
    switch (image->getPixelFormat()) {
        case 0:
            order = 1;
            break;
        case 1:
            order = 3;
            break;
        default:
            ZASK_ASSERT_LINE("false");
            return NODE_STATUS_BAD_FORMAT;
    }
    // The module hands its grid out only on the frames where its network
    // runs; the same grid carries the interpolated values in between.
    const float* grid = m_grid;
    const int32_t code = vision::callModule(
        &HdrNetApi::Hdrnet_RunGridNet, kVisionNoModule, m_handle, static_cast<const uint8_t*>(image->getData()),
        static_cast<int32_t>(image->getHeight()), static_cast<int32_t>(image->getWidth()),
        static_cast<int32_t>(image->getBytesPerRow()), order, &grid);
    if (code != 0 || !grid) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "Hdrnet_RunGridNet fail: %d", code);
        m_grid = nullptr;
        return NODE_STATUS_MODULE_FAILED;
    }
    m_grid = grid;
    auto* buffer =
        dynamic_cast<HdrNetBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) return NODE_STATUS_INPUT_MISSING;
    if (!buffer->info) buffer->info = LustrinEngine::SharePtr<HdrNetInfo>(new HdrNetInfo());
    HdrNetInfo& info = *buffer->info;
    info.grid.assign(m_grid, m_grid + vision::kHdrnetGridFloats);
    if (m_modelParam) {
        copyInto(info.ccm, m_modelParam->ccm);
        copyInto(info.ccmBias, m_modelParam->ccm_bias);
        copyInto(info.shifts, m_modelParam->shifts);
        copyInto(info.slopes, m_modelParam->slopes);
        info.channelMixWeight.resize(1);
        for (int k = 0; k < 3; ++k) info.channelMixWeight[0][size_t(k)] = m_modelParam->channel_mix_weight[k];
        info.channelMixBias = m_modelParam->channel_mix_bias;
    }
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
