#include "effect/base/AlgorithmSystemInterface.h"

#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/base/EffectManager.h"

namespace VQE {

namespace {
// The manager's inputs for one source of the frame.
ZaskRuntimeInfo runtimeOf(const GraphRuntimeInfo& runtime, vqe_src_texture_st& texture, int32_t pipelineIndex) {
    texture.textureId = runtime.textureId;
    texture.width = runtime.width;
    texture.height = runtime.height;
    texture.cpuBuffer = runtime.pixels;
    texture.deviceTexture = runtime.deviceTexture;
    ZaskRuntimeInfo info;
    info.srcTexture = &texture;
    info.bundle = runtime.bundle;
    info.bufferWidth = static_cast<uint32_t>(std::max(runtime.preProcess.width, 0));
    info.bufferHeight = static_cast<uint32_t>(std::max(runtime.preProcess.height, 0));
    info.pipelineIndex = pipelineIndex < 0 ? 0 : pipelineIndex;
    info.timestamp = runtime.timestamp;
    info.executeIndex = runtime.sourceIndex > 0 ? 1 : 0;
    info.rotation = runtime.rotation;
    info.scaleX = runtime.scaleX;
    info.scaleY = runtime.scaleY;
    info.bufferMode = runtime.buffer ? 1 : 0;
    info.bytesPerRow = runtime.buffer ? runtime.width * 4 : 0;
    return info;
}
}  // namespace

bool AlgorithmSystemInterface::graphActivated() { return m_graphManager && m_graphManager->isActivated(); }

void AlgorithmSystemInterface::setAppTimestamp(double time) {
    if (m_graphManager) m_graphManager->setAppTimestamp(time);
}

VqeRequirement AlgorithmSystemInterface::graphRequirement(const VqeRequirement& requirement) {
    return m_graphManager ? m_graphManager->getZaskRequirement(requirement) : VqeRequirement();
}

bool AlgorithmSystemInterface::graphHasAlgorithms(const VqeRequirement& requirement) {
    return m_graphManager && m_graphManager->isZaskAlgorithmToExecute(requirement);
}

void AlgorithmSystemInterface::checkEnvContext() {
    if (m_graphManager) m_graphManager->checkEnvContext();
}

GraphProcessInfo AlgorithmSystemInterface::getProcessInfo(const VqeRequirement& requirement) {
    GraphProcessInfo info;
    info.requirement = requirement;
    if (!m_graphManager) return info;
    std::shared_ptr<const VqeAlgorithmArrayExtParam> ext;
    {
        std::lock_guard<std::mutex> lock(m_extParamMutex);
        ext = m_graphExtParam;
    }
    auto request = std::make_shared<const ZaskProcessInfo>(
        m_graphManager->getProcessInfo(requirement, ext ? *ext : VqeAlgorithmArrayExtParam()));
    info.requirement = request->zaskRequirement;
    info.servesFrame = request->isZaskAlgorithmToExecute;
    info.request = std::move(request);
    return info;
}

namespace {
int32_t pipelineOf(const GraphRuntimeInfo& runtime, const AlgorithmManager& manager) {
    return runtime.pipelineIndex >= 0 ? runtime.pipelineIndex : manager.getCurrentPipelineIndex();
}
}  // namespace

int AlgorithmSystemInterface::prepareGraph(const GraphProcessInfo& info, const GraphRuntimeInfo& runtime) {
    if (!m_graphManager || !info.request) return 0;
    vqe_src_texture_st texture;
    return m_graphManager->prepare(*info.request, runtimeOf(runtime, texture, pipelineOf(runtime, *m_graphManager)));
}

int AlgorithmSystemInterface::executeGraph(const GraphProcessInfo& info, const GraphRuntimeInfo& runtime) {
    if (!m_graphManager || !info.request) return 0;
    vqe_src_texture_st texture;
    return m_graphManager->processAlgorithmTexture(*info.request,
                                                   runtimeOf(runtime, texture, pipelineOf(runtime, *m_graphManager)));
}

void AlgorithmSystemInterface::cleanUnusedHandle() {
    if (m_graphManager) m_graphManager->cleanUnusedHandle();
}

void AlgorithmSystemInterface::graphResetPipeline(int32_t pipelineIndex, bool servesFrame) {
    if (!m_graphManager) return;
    m_graphManager->resetAlgorithmResultByPipeIndex(pipelineIndex);
    if (!servesFrame) m_graphManager->resetZaskAlgorithmResult(pipelineIndex);
}

void AlgorithmSystemInterface::graphSetRuntimeParam(int64_t key, float value) {
    if (m_graphManager) m_graphManager->setAlgorithmRuntimeParam(key, value);
}

void AlgorithmSystemInterface::graphSetRuntimeParam(int64_t key, const std::vector<int>& values) {
    if (m_graphManager) m_graphManager->setAlgorithmRuntimeParam(key, values);
}

void AlgorithmSystemInterface::graphSetForce(bool force) {
    if (m_graphManager) m_graphManager->setAlgorithmForce(force);
}

void AlgorithmSystemInterface::graphSetNodeIntParam(const std::bitset<128>& bits, const std::string& name,
                                                    int64_t value) {
    if (m_graphManager) m_graphManager->setEffectNodeIntParam(bits, name, value);
}

void AlgorithmSystemInterface::graphSetNodeFloatParam(const std::bitset<128>& bits, const std::string& name,
                                                      float value) {
    if (m_graphManager) m_graphManager->setEffectNodeFloatParam(bits, name, value);
}

void AlgorithmSystemInterface::graphSetNodeStringParam(const std::bitset<128>& bits, const std::string& name,
                                                       const std::string& value) {
    if (m_graphManager) m_graphManager->setEffectNodeStringParam(bits, name, value);
}

void AlgorithmSystemInterface::setGraphExtParam(const VqeAlgorithmArrayExtParam& param) {
    auto copy = std::make_shared<const VqeAlgorithmArrayExtParam>(param);
    std::lock_guard<std::mutex> lock(m_extParamMutex);
    m_graphExtParam = std::move(copy);
}

bool AlgorithmSystemInterface::graphRunsType(int32_t type) {
    return m_graphManager && m_graphManager->isZaskAlgorithmToExecute(type);
}

void AlgorithmSystemInterface::graphSetStickerUseSlamCoexist(bool coexist) {
    if (m_graphManager) m_graphManager->setStickerUseSlamCoexist(coexist);
}

AlgorithmPreProcessConfig AlgorithmSystemInterface::graphInputConfig() {
    return m_graphManager ? m_graphManager->getGraphAlgorithmConfig() : AlgorithmPreProcessConfig(0, 0);
}

}  // namespace VQE
