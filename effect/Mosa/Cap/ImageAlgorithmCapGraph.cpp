// The image algorithm capability's graph path: its own algorithm manager runs
// the graph on a CPU image, and the bits the graph serves leave the
// requirement the capability's algorithm system runs afterwards.

#include <opencv2/imgproc.hpp>

#include "effect/Mosa/Cap/ImageAlgorithmCap.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/ZaskAlgorithm/ZaskABConfig.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmEffectInterface.h"
#include "effect/base/EffectManager.h"
#include "foundation/log/LELogSystem.h"
#include "render_core/core/CBundle.h"

namespace VQE {

namespace {

// vqe_pixel_format values the graph path takes.
enum : int32_t { kRgba = 0, kBgra = 1, kBgr = 2, kRgb = 3, kGray = 4 };

struct GraphFormat {
    int32_t format = 0;
    int32_t bytesPerPixel = 0;  // of the rows the graph reads
    bool addAlpha = false;      // a 3-byte image gets a 4-byte copy
};

bool graphFormatOf(int32_t pixelFormat, GraphFormat& out) {
    switch (pixelFormat) {
        case kRgba: out = {kRgba, 4, false}; return true;
        case kBgra: out = {kBgra, 4, false}; return true;
        case kBgr: out = {kBgra, 4, true}; return true;
        case kRgb: out = {kRgba, 4, true}; return true;
        case kGray: out = {kGray, 1, false}; return true;
        default: return false;
    }
}

// 0 when the bundle says the device is upright, else 2 (also without a bundle).
int32_t rotationModeOf(const VRC::CBundle* bundle) {
    return bundle && bundle->ContainsKey("device_rotation_forward") && bundle->GetBool("device_rotation_forward") ? 0
                                                                                                              : 2;
}

}  // namespace

int32_t ImageAlgorithmCap::livePipelineIndex() const {
    AlgorithmManager* live = m_effectManager ? m_effectManager->getAlgorithmManager() : nullptr;
    const int32_t index = live ? live->getCurrentPipelineIndex() : 0;
    return index < 0 ? 0 : index;
}

void ImageAlgorithmCap::syncZaskABConfig() {
    if (!m_algorithmManager || !m_effectManager) return;
    AlgorithmManager* live = m_effectManager->getAlgorithmManager();
    ZaskABConfig* from = live ? live->getZaskABConfig() : nullptr;
    ZaskABConfig* to = m_algorithmManager->getZaskABConfig();
    if (from && to && from != to) to->setStickerAlgorithmTags(from->getStickerAlgorithmTags());
}

void ImageAlgorithmCap::refreshGraphConfig(const VqeRequirement& requirement,
                                           const VqeAlgorithmArrayExtParam& extParam, bool flagWithFile) {
    if (extParam.algGraphConfigPath.empty()) {
        m_algorithmManager->refreshAlgorithmGraphConfig({}, requirement, true);
        return;
    }
    JsonPathEffect effect(extParam.algGraphConfigPath);
    m_algorithmManager->refreshAlgorithmGraphConfig({&effect}, requirement, flagWithFile);
}

void ImageAlgorithmCap::processZaskAlgorithm(const ImageCapBuffer& image, VqeRequirement& requirement,
                                             VRC::CBundle& bundle, const VqeAlgorithmArrayExtParam& extParam,
                                             int32_t pipelineIndex, bool useLiveAlgorithmManager) {
    if (!m_algorithmManager) return;
    if (!image.pixels || image.width <= 0 || image.height <= 0) return;
    GraphFormat format;
    if (!graphFormatOf(image.pixelFormat, format)) {
        // Rows of an unknown layout cannot be described to the graph: the
        // requirement stays whole for the algorithm system.
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "zask not support pixel format %d",
                image.pixelFormat);
        return;
    }
    AlgorithmManagerInterface& manager = *m_algorithmManager;
    manager.setDisplayMetric(image.width, image.height);
    refreshGraphConfig(requirement, extParam, false);
    syncZaskABConfig();
    const ZaskProcessInfo processInfo = manager.getProcessInfo(requirement, extParam);
    if (manager.isActivated()) {
        manager.resetAlgorithmResultByPipeIndex(0);
        if (!processInfo.isZaskAlgorithmToExecute) manager.resetZaskAlgorithmResult(0);
    }

    const uint8_t* pixels = image.pixels;
    if (format.addAlpha) {
        // BGR to BGRA and RGB to RGBA are the same step: the channels keep their order.
        const size_t bytes = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4u;
        m_graphPixels.resize(bytes);
        const cv::Mat source(image.height, image.width, CV_8UC3, const_cast<uint8_t*>(image.pixels));
        cv::Mat target(image.height, image.width, CV_8UC4, m_graphPixels.data());
        cv::cvtColor(source, target, cv::COLOR_RGB2RGBA);
        pixels = m_graphPixels.data();
    }

    vqe_src_texture_st source;
    source.width = image.width;
    source.height = image.height;
    source.cpuBuffer = pixels;
    source.pixelFormat = format.format;
    ZaskRuntimeInfo runtime;
    runtime.srcTexture = &source;
    runtime.bundle = &bundle;
    runtime.bufferWidth = static_cast<uint32_t>(image.width);
    runtime.bufferHeight = static_cast<uint32_t>(image.height);
    runtime.pipelineIndex = pipelineIndex;
    runtime.timestamp = m_effectManager ? m_effectManager->getTimeStamp() : 0.0;
    runtime.pixelFormat = format.format;
    runtime.orientation = image.orientation;
    runtime.rotation = rotationModeOf(&bundle);
    runtime.bytesPerRow = image.width * format.bytesPerPixel;
    runtime.scaleX = 1.0f;
    runtime.scaleY = 1.0f;
    runtime.bufferMode = 1;
    manager.prepare(processInfo, runtime);
    manager.setCurrentPipelineIndex(pipelineIndex);

    if (!manager.isZaskAlgorithmToExecute(requirement)) return;
    AlgorithmManager* live = m_effectManager ? m_effectManager->getAlgorithmManager() : nullptr;
    if (useLiveAlgorithmManager) manager.attachAlgorithmManager(live ? live->getAlgorithmManager() : nullptr);
    manager.processAlgorithmTexture(processInfo, runtime);
    requirement.algorithmReq &= ~processInfo.zaskRequirement.algorithmReq;
    if (useLiveAlgorithmManager) manager.attachAlgorithmManager(m_photoAlgorithmManager);
}

void ImageAlgorithmCap::refreshZaskAlgorithm(VqeRequirement& requirement, const VqeAlgorithmArrayExtParam& extParam) {
    if (!m_algorithmManager) return;
    AlgorithmManagerInterface& manager = *m_algorithmManager;
    refreshGraphConfig(requirement, extParam, true);
    syncZaskABConfig();
    const ZaskProcessInfo processInfo = manager.getProcessInfo(requirement, extParam);
    ZaskRuntimeInfo runtime;
    runtime.timestamp = m_effectManager ? m_effectManager->getTimeStamp() : 0.0;
    runtime.rotation = rotationModeOf(nullptr);
    manager.prepare(processInfo, runtime);
    if (manager.isZaskAlgorithmToExecute(requirement))
        requirement.algorithmReq &= ~processInfo.zaskRequirement.algorithmReq;
}

void ImageAlgorithmCap::destroyZaskAlgorithm() {
    if (!m_algorithmManager) return;
    const ZaskProcessInfo processInfo =
        m_algorithmManager->getProcessInfo(VqeRequirement(), VqeAlgorithmArrayExtParam());
    ZaskRuntimeInfo runtime;
    runtime.timestamp = m_effectManager ? m_effectManager->getTimeStamp() : 0.0;
    runtime.rotation = rotationModeOf(nullptr);
    m_algorithmManager->prepare(processInfo, runtime);
}

}  // namespace VQE
