#include "algorithm_graph/Algorithm/Matting/AlgorithmMatting.h"

#include <algorithm>
#include <cstring>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Matting/MattingBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "algorithm_graph/Base/ZaskApplication.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/MattingApi.h"

namespace Zask {

namespace {

using vision::kVisionNoModule;
using vision::PortraitMattingApi;
using vision::SnapShotApi;

const std::string kEdgeMode = "matting_mp_edgemode";
const std::string kFreshEvery = "matting_mp_frashevery";
const std::string kImageMode = "matting_mp_imagemode";
const std::string kForwardType = "matting_mp_forwardtype";
const std::string kUseGpu = "matting_mp_usegpu";
const std::string kModelType = "matting_mp_modeltype";
const std::string kKernelPath = "matting_mp_oclkernelbinpath";
const std::string kUseSnapshot = "matting_use_snapshot";

constexpr int32_t kImageModeId = 5;
constexpr int32_t kShortSideId = 2;
// Frames the snapshot module watches before its verdict counts.
constexpr int32_t kSnapshotWarmUp = 5;

// The model of a model type; empty for a type without one.
std::string modelFile(int32_t modelType, bool useGpu) {
    switch (modelType) {
        case 0:
        case 1:
            return "mattingmodel/zv_matting_v14.0.model";
        case 2:
            return "mattingmodel/zv_matting_large_v3.0.model";
        case 3:
            return useGpu ? "mattingmodel/zv_matting_subjgpu_v1.0.model" : "mattingmodel/zv_matting_subject_v3.0.model";
        default:
            return std::string();
    }
}

vision::MattingImageArgs frameArgs(const AlgorithmArgs& args) {
    return {args.image, args.pixel_fmt, args.image_width, args.image_height, args.image_stride, args.orient};
}

}  // namespace

AlgorithmMatting::AlgorithmMatting(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = MATTING;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_outputTypes[0] = RESULT_MATTING;
    doFixParams(nullptr);
}

AlgorithmVideoMatting::AlgorithmVideoMatting(ZaskApplication* application) : AlgorithmMatting(application) {
    m_type = VIDEO_MATTING;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_outputTypes[0] = RESULT_MATTING;
}

uint32_t AlgorithmMatting::doFixParams(const ZaskAlgorithmParamOverrides* overrides) {
    setParamIfNoOverride(overrides, kEdgeMode, int64_t(1));
    setParamIfNoOverride(overrides, kFreshEvery, int64_t(15));
    setParamIfNoOverride(overrides, kImageMode, int64_t(1));
    setParamIfNoOverride(overrides, kForwardType, int64_t(4));
    setParamIfNoOverride(overrides, kUseGpu, int64_t(0));
    setParamIfNoOverride(overrides, kModelType, int64_t(1));
    setParamIfNoOverride(overrides, kKernelPath, std::string("./"));
    setParamIfNoOverride(overrides, kUseSnapshot, int64_t(0));
    copyState();
    return NODE_STATUS_SUCCESS;
}

void AlgorithmMatting::copyState() {
    m_modelType = static_cast<int32_t>(intParamOr(m_intParams, kModelType, 1));
    m_useSnapshot = intParamOr(m_intParams, kUseSnapshot, 0) > 0;
}

int32_t AlgorithmMatting::_doLoadModel(ZaskAlgorithmModel& model) {
    return vision::callModule(&PortraitMattingApi::MP_InitModelFromBuf, kVisionNoModule, m_handle,
                              static_cast<int32_t>(model.modelIndex), model.data, model.size);
}

uint32_t AlgorithmMatting::_doPreConfig(const ZaskAlgorithmConfig&) {
    copyState();
    return NODE_STATUS_SUCCESS;
}

std::string AlgorithmMatting::kernelBinPath() const {
    const std::string& path = stringParamOr(m_stringParams, kKernelPath, "./");
    if (VQEBasic::PackagePath::isContained(path)) return path;
    ZaskResourceFinder* finder = m_application ? m_application->getResourceFinder() : nullptr;
    const std::string cacheDir = finder ? finder->getCacheDir() : std::string();
    if (!cacheDir.empty() && VQEBasic::PackagePath::isInside(cacheDir, path)) return path;
    LE_LOGT(LustrinEngine::LE_LOG_WARNING, LustrinEngine::LE_ALGORITHM_TAG,
            "matting kernel folder %s is outside the package and the cache directory, using ./", path.c_str());
    return "./";
}

uint32_t AlgorithmMatting::rebuildModule() {
    if (m_handle) vision::callModule(&PortraitMattingApi::MP_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    const int32_t created = vision::callModule(&PortraitMattingApi::MP_CreateHandler, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "MP_CreateHandler fail:%d", created);
        m_handle = nullptr;
        return NODE_STATUS_NO_MODULE;
    }
    markDirty();
    const int32_t imageMode = m_modelType == 2 ? 0 : static_cast<int32_t>(intParamOr(m_intParams, kImageMode, 1));
    vision::callModule(&PortraitMattingApi::MP_SetParam, kVisionNoModule, m_handle, kImageModeId, imageMode);
    const std::string kernels = kernelBinPath();
    vision::callModule(&PortraitMattingApi::MP_SetOclKernelBinPath, kVisionNoModule, m_handle, kernels.c_str());

    const std::string file = modelFile(m_modelType, intParamOr(m_intParams, kUseGpu, 0) != 0);
    if (!file.empty()) {
        ZaskAlgorithmModel model = makeModelRecord(file, m_modelType);
        const int32_t loaded = loadAlgorithmModel(model);
        if (loaded != 0) {
            LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "matting model load fail:%d",
                    loaded);
            return NODE_STATUS_NO_MODULE;
        }
    }
    m_modelChanged = false;
    for (const std::string* key : {&kModelType, &kForwardType, &kUseGpu, &kKernelPath}) m_dirty[*key] = false;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmMatting::switchSnapshot(bool wanted) {
    if ((m_snapshotHandle != nullptr) == wanted) return NODE_STATUS_SUCCESS;
    if (wanted) {
        m_snapshotFrames = 0;
        const int32_t created =
            vision::callModule(&SnapShotApi::SnapShot_CreateHandle, kVisionNoModule, &m_snapshotHandle);
        if (created != 0 || !m_snapshotHandle) {
            LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "SnapShot_CreateHandle fail:%d",
                    created);
            m_snapshotHandle = nullptr;
            return NODE_STATUS_NO_MODULE;
        }
        vision::callModule(&SnapShotApi::SnapShot_SetParamF, kVisionNoModule, m_snapshotHandle, 0, 3, 1);
    } else {
        vision::callModule(&SnapShotApi::SnapShot_ReleaseHandle, kVisionNoModule, m_snapshotHandle);
        m_snapshotHandle = nullptr;
    }
    m_snapshotChanged = false;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmMatting::_doInit() {
    copyState();
    if (!m_handle) rebuildModule();
    switchSnapshot(m_useSnapshot);
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmMatting::_doDestroy() {
    if (m_handle) vision::callModule(&PortraitMattingApi::MP_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    if (m_snapshotHandle) vision::callModule(&SnapShotApi::SnapShot_ReleaseHandle, kVisionNoModule, m_snapshotHandle);
    m_snapshotHandle = nullptr;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmMatting::_doApply(ZaskAlgorithmNodeContext&) {
    m_modelChanged = isParamDirty(kModelType);
    m_modelType = static_cast<int32_t>(intParamOr(m_intParams, kModelType, 1));
    if (m_modelChanged || isParamDirty(kForwardType) || isParamDirty(kKernelPath) ||
        (m_modelType == 3 && isParamDirty(kUseGpu))) {
        rebuildModule();
    }
    if (!requireModule(m_handle != nullptr)) return NODE_STATUS_NO_MODULE;
    applyParams({{0, kEdgeMode}, {1, kFreshEvery}});
    if (m_modelType == 2) {
        vision::callModule(&PortraitMattingApi::MP_SetParam, kVisionNoModule, m_handle, kImageModeId, 0);
    } else if (isParamDirty(kImageMode)) {
        vision::callModule(&PortraitMattingApi::MP_SetParam, kVisionNoModule, m_handle, kImageModeId,
                           static_cast<int32_t>(intParamOr(m_intParams, kImageMode, 1)));
    }
    if (isParamDirty(kUseSnapshot)) {
        m_useSnapshot = intParamOr(m_intParams, kUseSnapshot, 0) > 0;
        switchSnapshot(m_useSnapshot);
    }
    return NODE_STATUS_SUCCESS;
}

void AlgorithmMatting::_doApplyParam(int32_t id, float value) {
    if (!requireModule(m_handle != nullptr)) return;
    vision::callModule(&PortraitMattingApi::MP_SetParam, kVisionNoModule, m_handle, id, static_cast<int32_t>(value));
}

uint32_t AlgorithmMatting::_doExecute(ZaskAlgorithmNodeContext& context) {
    const uint32_t first = checkModuleAndContainer(m_handle != nullptr, context);
    if (first != NODE_STATUS_SUCCESS) return first;
    AlgorithmArgs args;
    const uint32_t status = fetchImageInput(
        context, INPUT_0, {"zaskBuffer != nodeContext.inputBuffers.end()", "input", "input->getData()"}, args);
    if (status != NODE_STATUS_SUCCESS) return status;
    const int32_t width = args.image_width;
    const int32_t height = args.image_height;

    int32_t alphaWidth = 0;
    int32_t alphaHeight = 0;
    const int32_t sized = vision::callModule(&PortraitMattingApi::MP_GetAlphaSize, kVisionNoModule, m_handle, width,
                                             height, &alphaWidth, &alphaHeight);
    if (sized != 0) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "MP_GetAlphaSize fail:%d", sized);
        return NODE_STATUS_NO_MODULE;
    }
    if ((alphaWidth == 0 || alphaHeight == 0) && width > 0 && height > 0) {
        int32_t side = 0;
        vision::callModule(&PortraitMattingApi::MP_GetParam, kVisionNoModule, m_handle, kShortSideId, &side);
        int32_t longSide = 0;
        if (width < height) {
            alphaWidth = side;
            longSide = static_cast<int32_t>(double(side) * height / width);
        } else {
            alphaHeight = side;
            longSide = static_cast<int32_t>(double(side) * width / height);
        }
        // Nearest multiple of 16, halves up.
        if (longSide > 0 && longSide % 16 != 0) longSide = 16 * static_cast<int32_t>(longSide / 16.0 + 0.5);
        (width < height ? alphaHeight : alphaWidth) = longSide;
    }
    // A size the module cannot mean would make the mask unaddressable.
    if (alphaWidth <= 0 || alphaHeight <= 0) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "matting alpha size %dx%d refused",
                alphaWidth, alphaHeight);
        return NODE_STATUS_NO_MODULE;
    }

    auto* buffer =
        dynamic_cast<MattingBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) return NODE_STATUS_INPUT_MISSING;
    if (!buffer->info) buffer->info = LustrinEngine::SharePtr<MattingResult>(new MattingResult());
    MattingResult& result = *buffer->info;
    result.width = alphaWidth;
    result.height = alphaHeight;
    result.mask_data.resize(size_t(alphaWidth) * size_t(alphaHeight));
    result.take_this = 0;

    vision::MattingArgs matting{frameArgs(args), false};
    vision::MattingAlpha alpha{result.mask_data.data(), alphaWidth, alphaHeight};
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    const int32_t code = vision::callModule(&PortraitMattingApi::MP_DoPortraitMattingRect, kVisionNoModule, m_handle,
                                            &matting, &alpha, &left, &right, &top, &bottom);
    if (code != 0) {
        std::fill(result.mask_data.begin(), result.mask_data.end(), uint8_t(0));
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "MP_DoPortraitMattingRect fail:%d",
                code);
        return NODE_STATUS_MODULE_FAILED;
    }
    result.rect[0] = left;
    result.rect[1] = bottom;
    result.rect[2] = right - left;
    result.rect[3] = top - bottom;

    if (m_useSnapshot && m_snapshotHandle) {
        vision::SnapShotArgs snap{frameArgs(args), result.mask_data.data(), {240, 128, 224, 128}};
        vision::SnapShotVerdict verdict{false};
        const int32_t snapped =
            vision::callModule(&SnapShotApi::SnapShot_DO, kVisionNoModule, m_snapshotHandle, &snap, &verdict);
        if (snapped != 0 || m_snapshotFrames < kSnapshotWarmUp) {
            ++m_snapshotFrames;
        } else {
            result.take_this = verdict.take ? 2 : 1;
        }
    }
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
