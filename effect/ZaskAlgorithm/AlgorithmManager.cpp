#include "effect/ZaskAlgorithm/AlgorithmManager.h"

#include <chrono>
#include <initializer_list>
#include <map>
#include <utility>

#include "algorithm_graph/Base/AlgorithmInput.h"
#include "algorithm_graph/Base/MergedGraphNode.h"
#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmManager.h"
#include "algorithm_graph/Source/ZaskAlgorithmTextureBlitter.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/ZaskAlgorithm/internal/AlgorithmManagerImpl.h"
#include "effect/base/CpuImageBuffer.h"
#include "effect/base/EffectABConfig.h"
#include "effect/base/EffectManager.h"
#include "effect/base/SlamCameraFactory.h"
#include "foundation/log/LELogSystem.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/device/DeviceInfo.h"

namespace VQE {

namespace {

std::bitset<128> maskOf(const std::vector<int>& bits) {
    std::bitset<128> mask;
    for (int bit : bits) mask.set(static_cast<size_t>(bit));
    return mask;
}

using RequirementTable = std::vector<std::pair<uint64_t, std::bitset<128>>>;

// Algorithm type -> requirement mask, in table order (a type may appear with
// several masks; a mask with several bits needs all of them).
const RequirementTable& zaskRequirementTable() {
    static const RequirementTable table = [] {
        // Vectors, not initializer lists: a list stored in a pair would point
        // at an array gone by the end of this statement.
        const std::vector<std::pair<uint64_t, std::vector<int>>> rows = {
            {13, {3}},  {13, {17}}, {4, {0}},   {6, {10}},  {12, {1}},  {12, {53}}, {37, {82}},
            {22, {35}}, {16, {9}},  {46, {12}}, {11, {2}},  {45, {75}}, {64, {14}}, {64, {55}},
            {47, {76}}, {67, {60}}, {20, {42}}, {68, {84}}, {49, {81}}, {69, {73}}, {7, {11}},
            {41, {23}}, {72, {11, 18}}, {72, {11, 18, 56}}, {72, {11, 18, 57}}, {17, {44}}, {38, {22}},
            {73, {20}}, {74, {59}}, {25, {58}}, {21, {46}}, {75, {40}}, {70, {72}}, {43, {74}},
            {81, {92}}, {88, {77}}, {18, {33}}, {40, {67}}, {48, {79}}, {50, {83}}, {15, {21}},
            {82, {91}}, {83, {19}}, {18, {33}}, {84, {63}}, {89, {6}},  {90, {34}}, {44, {66}},
            {93, {85}}, {26, {54}}, {85, {50}}, {94, {24}}, {27, {28}}, {95, {32}}, {97, {38}},
            {96, {31}}, {98, {71}}, {24, {47}}, {28, {62}}, {108, {69}}, {113, {43}}, {114, {57}},
            {112, {90}}, {126, {56}},
        };
        RequirementTable out;
        for (const auto& row : rows) out.emplace_back(row.first, maskOf(row.second));
        return out;
    }();
    return table;
}

bool readSwitch(const char* key, bool& value) { return EffectABConfig::getABValue("", key, value); }

}  // namespace

bool zaskCmdExecFunc(Zask::ZaskCommand* command, Zask::AlgorithmService* service);

// ---------------------------------------------------------------- set-up

AlgorithmManager::AlgorithmManager(EffectManager* effectManager) : imp_(std::make_unique<Impl>()) {
    imp_->m_effectManager = effectManager;
    m_abConfig = std::make_unique<ZaskABConfig>(effectManager, this);
    bool fast = false;
    if (readSwitch("enable_fastmode_faceDetect240", fast)) {
        m_fastMode = fast;
        VQE_LOGA("--AlgorithmManager: AB value of {enable_fastmode_faceDetect240} is %s", fast ? "true" : "false");
    } else {
        VQE_LOGA("--AlgorithmManager: AB value of {enable_fastmode_faceDetect240} not exist");
    }
}

AlgorithmManager::~AlgorithmManager() {
    if (imp_->m_service) {
        imp_->m_service->removeGraph(DEFAUT_GRAPH_NAME);
        imp_->m_service->destroy();
    }
    if (imp_->m_handleManager) {
        imp_->m_handleManager->cleanUnusedHandle();
        imp_->m_handleManager.reset();
    }
    std::vector<int32_t> pipelines;
    {
        std::lock_guard<std::mutex> lock(imp_->m_oldResultMutex);
        for (const auto& entry : imp_->m_oldResults) pipelines.push_back(entry.first);
    }
    for (int32_t pipeline : pipelines) resetAlgorithmResultByPipeIndex(pipeline);
    {
        std::lock_guard<std::mutex> lock(imp_->m_oldResultMutex);
        imp_->m_oldResults.clear();
    }
    imp_->m_frameInfos.clear();
    // The service goes before the finder and blitter it was made with.
    imp_->m_service.reset();
    imp_->m_adapterManager.reset();
}

void AlgorithmManager::init(const InitConfig& config) {
    Impl& s = *imp_;
    m_imageMode = config.imageMode;
    if (!m_imageMode && s.m_effectManager) s.m_handleManager = std::make_unique<Zask::ZaskAlgorithmHandleManager>();
    s.m_cacheDir = config.cacheDir;
    s.m_useEngine = config.useEngine;
    // A repeated init replaces the service before what it was made with.
    if (s.m_service) {
        s.m_service->removeGraph(DEFAUT_GRAPH_NAME);
        s.m_service->destroy();
        s.m_service.reset();
    }
    s.m_resourceFinder = std::make_unique<Zask::AlgorithmResourceFinder>(config.resourceFinder);
    s.m_resourceFinder->setCacheDir(s.m_cacheDir.c_str());
    s.m_blitterManager = std::make_unique<Zask::ZaskBlitterManagerImpl>();
    Zask::AlgorithmService::InitConfig serviceConfig;
    serviceConfig.frameCount = config.usePipelineProcessor ? 3 : 1;
    serviceConfig.resourceFinder = s.m_resourceFinder.get();
    serviceConfig.blitterManager = s.m_blitterManager.get();
    serviceConfig.applicationName = APPLICATION_NAME;
    serviceConfig.deviceName = VRC::CDeviceInfo::getDeviceName();
    s.m_service = Zask::AlgorithmService::createService(serviceConfig);
    s.m_frameInfos.assign(static_cast<size_t>(serviceConfig.frameCount), {});
    s.m_adapterManager = std::make_unique<ZaskAlgorithmAdapterManager>(this);
    Zask::GraphCreateInfo graphInfo;
    graphInfo.name = DEFAUT_GRAPH_NAME;
    s.m_defaultGraph = Zask::Graph::createGraph(graphInfo);
    Zask::SubGraphCreateInfo subInfo;
    subInfo.name = DEFAUT_SUBGRAPH_NAME;
    subInfo.isPublic = true;
    s.m_defaultGraph->createSubGraph(subInfo);
    s.m_service->addGraph(s.m_defaultGraph);
}

void AlgorithmManager::initABConfig(int mode) {
    m_abConfig->initABConfig(mode);
    bool value = false;
    m_horizontalRefactor = readSwitch("enable_horizontal_algorithm_refact", value) && value;
}

void AlgorithmManager::attachAlgorithmManager(LustrinEngine::LEAlgorithmManager* manager) {
    imp_->m_leAlgorithmManager = manager;
    if (manager) manager->attachCommandExecutor(&zaskCmdExecFunc);
}

// ---------------------------------------------------------------- queries

bool AlgorithmManager::isActivated() { return imp_->m_useEngine && m_abConfig->isActivated(); }

bool AlgorithmManager::isZaskAlgorithmToExecute(int32_t type) {
    return imp_->m_useEngine && m_abConfig->isZaskAlgorithmToExecute(type);
}

bool AlgorithmManager::isZaskAlgorithmToExecute(const VqeRequirement& requirement) {
    if (isZaskAlgorithmToExecute(static_cast<int32_t>(Zask::TEXTURE_BLIT))) return true;
    return !getZaskRequirement(requirement).empty();
}

VqeRequirement AlgorithmManager::getZaskRequirement(const VqeRequirement& requirement) {
    VqeRequirement result;
    bool matched = false;
    for (const auto& entry : zaskRequirementTable()) {
        if (!requirement.contains(entry.second)) continue;
        if (!isZaskAlgorithmToExecute(static_cast<int32_t>(entry.first))) continue;
        result.algorithmReq |= entry.second;
        matched = true;
    }
    if (matched) result.algorithmParam = requirement.algorithmParam;
    return result;
}

int32_t AlgorithmManager::getAlgorithmTypeFromReq(const std::bitset<128>& mask) const {
    for (const auto& entry : zaskRequirementTable()) {
        if (entry.second == mask) return static_cast<int32_t>(entry.first);
    }
    return -1;
}

bool AlgorithmManager::isZaskAlgorithmExecuted(int32_t type, int32_t pipelineIndex) {
    if (!imp_->m_useEngine) return false;
    if (!imp_->validPipeline(pipelineIndex)) {
        ZASK_ASSERT_LINE("pipelineIndex < ImpUPtr_->m_frameInfos.size()");
        return false;
    }
    const auto& info = imp_->m_frameInfos[static_cast<size_t>(pipelineIndex)];
    auto found = info.find(type);
    return found != info.end() && found->second;
}

algorithm_internal_result_st* AlgorithmManager::getAlgorithmResult(int32_t pipelineIndex, int32_t executeIndex,
                                                                    int32_t type) {
    std::lock_guard<std::mutex> lock(imp_->m_oldResultMutex);
    auto& slot = imp_->m_oldResults[pipelineIndex][executeIndex];
    auto found = slot.find(type);
    return found == slot.end() ? nullptr : found->second.get();
}

float AlgorithmManager::getAlgorithmExecuteTime(int32_t pipelineIndex, int32_t type) {
    if (!imp_->m_leAlgorithmManager) return -1.0f;
    LustrinEngine::LEAlgorithmResult* result = imp_->m_leAlgorithmManager->getLEAlgorithmResultByIndex(pipelineIndex);
    if (!result) return -1.0f;
    Zask::ZaskBuffer* buffer = result->getResult(type);
    if (!buffer) return -1.0f;
    return static_cast<float>(buffer->getRunTime() * 1000.0);
}

ZaskAdapterBase* AlgorithmManager::getAdapter(int32_t type) {
    return imp_->m_adapterManager ? imp_->m_adapterManager->getAdapter(static_cast<Zask::AlgorithmType>(type))
                                  : nullptr;
}

bool AlgorithmManager::isAllowListABConfigEnabled(int32_t type) const {
    return m_abConfig->isAllowListABConfigEnabled(type);
}
bool AlgorithmManager::isBlockListABConfigEnabled(int32_t type) const {
    return m_abConfig->isBlockListABConfigEnabled(type);
}
Zask::ZaskAlgorithmHandleManager* AlgorithmManager::getZaskAlgorithmHandleManager() const {
    return imp_->m_handleManager.get();
}
LustrinEngine::LEAlgorithmManager* AlgorithmManager::getAlgorithmManager() const {
    return imp_->m_leAlgorithmManager;
}
VRC::CBundle& AlgorithmManager::getAlgorithmMidResultBundle() { return imp_->m_midResultBundle; }
std::mutex& AlgorithmManager::getOldResultMutex() { return imp_->m_oldResultMutex; }
AlgorithmPreProcessConfig AlgorithmManager::getGraphAlgorithmConfig() const { return imp_->m_graphAlgorithmConfig; }
Zask::AlgorithmService* AlgorithmManager::getService() const { return imp_->m_service.get(); }
Zask::Graph* AlgorithmManager::getDefaultGraph() const { return imp_->m_defaultGraph.get(); }
Zask::AlgorithmResourceFinder* AlgorithmManager::getResourceFinder() const { return imp_->m_resourceFinder.get(); }

bool AlgorithmManager::readEffectConfigFile(const std::string& path, std::string& out) const {
    return imp_->m_resourceFinder && imp_->m_resourceFinder->readEffectConfigFile(path, out);
}

int32_t AlgorithmManager::getCurrentPipelineIndex() const {
    // -1 until a pipeline frame is drawn.
    return m_currentPipelineIndex.load();
}

void AlgorithmManager::setAppTimestamp(double timestamp) {
    if (imp_->m_service) imp_->m_service->setAppTimestamp(timestamp);
}

bool AlgorithmManager::checkEnvContext() {
    if (!imp_->m_service) return false;
    imp_->m_service->refreshRenderContext(Zask::currentBlitterContext());
    return imp_->m_service->getBlitterDesc().context != 0;
}

void AlgorithmManager::cleanUnusedHandle() {
    if (imp_->m_handleManager) imp_->m_handleManager->cleanUnusedHandle();
}

void AlgorithmManager::updateConfig() {
    if (m_imageMode) return;
    if (imp_->m_effectManager) imp_->m_effectManager->updateConfig();
}

// ---------------------------------------------------------------- frame cycle

ZaskProcessInfo AlgorithmManager::getProcessInfo(const VqeRequirement& requirement,
                                                 const VqeAlgorithmArrayExtParam& extParam) {
    ZaskProcessInfo info;
    info.requirement = requirement;
    info.zaskRequirement = getZaskRequirement(requirement);
    SlamCameraFactory::SupportChecker checker = SlamCameraFactory::supportChecker.load();
    if (checker && checker() && requirement.hasAlgorithm(17)) info.zaskRequirement.algorithmReq.reset(17);
    info.extParam = extParam;
    info.isZaskAlgorithmToExecute = isZaskAlgorithmToExecute(requirement);
    // The effect manager's algorithm system has no picture-edit mode yet.
    info.pictureEditAppMode = false;
    AlgorithmGraphBuilder::CurrentGraphs graphs = imp_->m_graphBuilder->getGraphs();
    info.removedGraphs = std::move(graphs.removedGraphs);
    info.currentGraphs = std::move(graphs.currentGraphs);
    return info;
}

int AlgorithmManager::prepare(const ZaskProcessInfo& processInfo, const ZaskRuntimeInfo& runtimeInfo) {
    Impl& s = *imp_;
    if (!s.m_leAlgorithmManager || !s.m_service) return kErrorNoEngine;
    flushMessages();
    for (const auto& graph : processInfo.removedGraphs) {
        if (graph) s.m_service->removeGraph(graph->getName());
    }
    for (const auto& graph : processInfo.currentGraphs) {
        if (graph) s.m_service->addGraph(graph);
    }
    if (!m_imageMode && !s.m_defaultGraph->getNode(DEFAUT_INPUT_NODE_NAME)) {
        Zask::GraphNodeCreateInfo info;
        info.name = DEFAUT_INPUT_NODE_NAME;
        info.type = Zask::EXT_TEXTURE_PRODUCER;
        info.enable = true;
        info.sharedMode = 1;
        Zask::GraphNode* node = s.m_defaultGraph->createNode(info, s.m_defaultGraph->getSubGraph(DEFAUT_SUBGRAPH_NAME));
        if (node) s.m_defaultGraph->setNodeStructParam(node, Zask::AlgorithmInputInfo());
    }
    updateGraphFromRequirement(processInfo, runtimeInfo);
    executeZaskCommands();
    s.m_service->refresh();
    checkDeviceInfo();
    Zask::AlgorithmService::PrepareContext context;
    context.frameIndex = runtimeInfo.pipelineIndex;
    context.executeCount = 2;
    if (!s.m_service->prepare(context)) {
        // The service keeps the slot's previous plan; the frame goes on with it.
        VQE_LOGE("AlgorithmManager: the service could not prepare pipeline %d", runtimeInfo.pipelineIndex);
    }
    return 0;
}

void AlgorithmManager::updateGraphFromRequirement(const ZaskProcessInfo& processInfo,
                                                  const ZaskRuntimeInfo& runtimeInfo) {
    Impl& s = *imp_;
    if (!checkParamDirty(processInfo, runtimeInfo)) return;
    Zask::Graph* graph = s.m_defaultGraph.get();
    if (!graph->getNode(DEFAUT_BLIT_NODE_NAME)) {
        Zask::GraphNodeCreateInfo info;
        info.name = DEFAUT_BLIT_NODE_NAME;
        info.enable = true;
        info.sharedMode = 1;
        info.enabledOutputs = {0};
        Zask::SubGraph* subGraph = graph->getSubGraph(DEFAUT_SUBGRAPH_NAME);
        if (m_imageMode) {
            info.type = Zask::RAW_IMAGE_PRODUCER;
            Zask::GraphNode* node = graph->createNode(info, subGraph);
            if (node) graph->setNodeStructParam(node, Zask::AlgorithmInputInfo());
        } else {
            info.type = Zask::TEXTURE_BLIT;
            Zask::GraphNode* node = graph->createNode(info, subGraph);
            Zask::GraphNode* producerNode = graph->getNode(DEFAUT_INPUT_NODE_NAME);
            if (!producerNode) {
                ZASK_ASSERT_LINE("producerNode");
                return;
            }
            graph->linkNode(producerNode, 0, node, 0);
        }
    }
    Zask::GraphNode* blitNode = graph->getNode(DEFAUT_BLIT_NODE_NAME);
    if (blitNode && blitNode->getType() == Zask::TEXTURE_BLIT) updateBlitParams(processInfo, blitNode);
    RequirementUpdateContext context{processInfo, runtimeInfo, s.m_effectManager, m_fastMode,
                                     m_imageMode ? 1u : 0u, false};
    updateGraphFromBundle(runtimeInfo.bundle);
    s.m_adapterManager->updateRequirement(graph, context);
    s.m_service->markDirty();
}

bool AlgorithmManager::checkParamDirty(const ZaskProcessInfo& processInfo, const ZaskRuntimeInfo& runtimeInfo) {
    Impl& s = *imp_;
    bool dirty = s.m_forceDirty;
    s.m_forceDirty = false;
    if (processInfo.zaskRequirement != s.m_lastGraphRequirement) {
        s.m_lastGraphRequirement = processInfo.zaskRequirement;
        dirty = true;
    }
    if (runtimeInfo.bufferMode != s.m_lastBufferMode) {
        s.m_lastBufferMode = runtimeInfo.bufferMode;
        dirty = true;
    }
    if (s.m_adapterManager->isSameParams(s.m_lastExtParam, processInfo.extParam)) {
        if (processInfo.requirement.hasAlgorithm(47)) dirty = true;
    } else {
        s.m_lastExtParam = processInfo.extParam;
        dirty = true;
    }
    const int32_t width = runtimeInfo.getWidth();
    const int32_t height = runtimeInfo.getHeight();
    // The buffer size is compared with the last one seen, not with the blit
    // size: a blit raised to the face minimum would otherwise count as a new
    // frame size on every frame and rebuild the graph each time.
    if (width != s.m_width || height != s.m_height || runtimeInfo.bufferWidth != s.m_lastBufferWidth ||
        runtimeInfo.bufferHeight != s.m_lastBufferHeight) {
        s.m_width = width;
        s.m_height = height;
        s.m_lastBufferWidth = runtimeInfo.bufferWidth;
        s.m_lastBufferHeight = runtimeInfo.bufferHeight;
        s.m_blitConfig.width = static_cast<int32_t>(runtimeInfo.bufferWidth);
        s.m_blitConfig.height = static_cast<int32_t>(runtimeInfo.bufferHeight);
        dirty = true;
    }
    return s.m_adapterManager->checkParamDirty(processInfo, runtimeInfo) || dirty;
}

void AlgorithmManager::updateBlitParams(const ZaskProcessInfo& processInfo, Zask::GraphNode* blitNode) {
    Impl& s = *imp_;
    Zask::ZaskAlgorithmTextureBlitter::PixelReadParams params;
    params.syncRead = true;
    params.regionX = 0;
    params.regionY = 0;
    params.regionWidth = s.m_width;
    params.regionHeight = s.m_height;
    params.dstWidth = static_cast<uint32_t>(s.m_blitConfig.width);
    params.dstHeight = static_cast<uint32_t>(s.m_blitConfig.height);
    params.flipMode = 0;
    params.rotation = 0;
    params.readOption = 1;
    params.sizeMode = 0;
    if (processInfo.zaskRequirement.hasAlgorithm(0)) {
        const bool landscape = s.m_blitConfig.width > s.m_blitConfig.height;
        const bool large = (processInfo.zaskRequirement.algorithmParam & 0x90000000ull) != 0;
        const int32_t minWidth = large ? (landscape ? 640 : 360) : (landscape ? 224 : 128);
        const int32_t minHeight = large ? (landscape ? 360 : 640) : (landscape ? 128 : 224);
        const int32_t width = std::max(s.m_blitConfig.width, minWidth);
        const int32_t height = std::max(s.m_blitConfig.height, minHeight);
        if (width != s.m_blitConfig.width || height != s.m_blitConfig.height) {
            s.m_blitConfig.width = width;
            s.m_blitConfig.height = height;
            if (s.m_effectManager) s.m_effectManager->updateConfig();
        }
        params.dstWidth = static_cast<uint32_t>(width);
        params.dstHeight = static_cast<uint32_t>(height);
    }
    s.m_defaultGraph->setNodeStructParam(blitNode, params);
    for (const auto& graph : processInfo.currentGraphs) {
        if (!graph) continue;
        for (const auto& entry : graph->getNodes()) {
            Zask::GraphNode* node = entry.second.get();
            if (!node || node->getType() != Zask::TEXTURE_BLIT) continue;
            auto* read = dynamic_cast<Zask::ZaskAlgorithmTextureBlitter::PixelReadParams*>(node->getWritableStructParam());
            if (!read) continue;
            read->regionWidth = s.m_width;
            read->regionHeight = s.m_height;
            read->dstWidth = static_cast<uint32_t>(s.m_blitConfig.width);
            read->dstHeight = static_cast<uint32_t>(s.m_blitConfig.height);
        }
    }
}

int AlgorithmManager::processAlgorithmTexture(const ZaskProcessInfo& processInfo, const ZaskRuntimeInfo& runtimeInfo) {
    Impl& s = *imp_;
    const auto start = std::chrono::steady_clock::now();
    if (!runtimeInfo.srcTexture || !s.m_leAlgorithmManager || !s.m_service) return kErrorNoEngine;
    s.m_lastRequirement = processInfo.requirement;
    attachHandleManager(runtimeInfo.pipelineIndex);

    Zask::ExecuteContext context;
    context.subGraphName = DEFAUT_SUBGRAPH_NAME;
    context.frameIndex = runtimeInfo.pipelineIndex;
    context.executeIndex = runtimeInfo.executeIndex;
    context.userValue = runtimeInfo.extraValue;
    setExecuteContextCommonParameters(runtimeInfo, &context);

    Zask::AlgorithmInput camera;
    if (runtimeInfo.bufferMode) {
        camera.textureId = 0;
        camera.width = runtimeInfo.bufferWidth;
        camera.height = runtimeInfo.bufferHeight;
        camera.pixelFormat = static_cast<Zask::LEPixelFormat>(runtimeInfo.pixelFormat);
        camera.rotateMode = static_cast<Zask::LERotateMode>(runtimeInfo.rotation);
        camera.flipMode = static_cast<Zask::LEFlipMode>(0);
        camera.data = runtimeInfo.srcTexture->cpuBuffer;
        camera.dataSize = static_cast<uint64_t>(static_cast<int64_t>(runtimeInfo.bytesPerRow) > 0 ? runtimeInfo.bytesPerRow : 0) *
                          runtimeInfo.bufferHeight;
        camera.xScale = runtimeInfo.scaleX;
        camera.yScale = runtimeInfo.scaleY;
    } else {
        camera.textureId = runtimeInfo.srcTexture->textureId;
        camera.width = static_cast<uint32_t>(std::max(runtimeInfo.srcTexture->width, 0));
        camera.height = static_cast<uint32_t>(std::max(runtimeInfo.srcTexture->height, 0));
        camera.pixelFormat = static_cast<Zask::LEPixelFormat>(0);
        camera.rotateMode = static_cast<Zask::LERotateMode>(runtimeInfo.rotation);
        camera.flipMode = static_cast<Zask::LEFlipMode>(runtimeInfo.flipMode);
    }
    context.inputs[0] = camera;
    if (processInfo.zaskRequirement.hasAlgorithm(82) && runtimeInfo.bundle) {
        auto* scaled = static_cast<CpuImageBuffer*>(runtimeInfo.bundle->GetHandle(DEFAUT_VIDEO_MATTING_INPUT_NAME));
        if (scaled && scaled->width > 0 && scaled->height > 0) {
            Zask::AlgorithmInput input;
            input.width = static_cast<uint32_t>(scaled->width);
            input.height = static_cast<uint32_t>(scaled->height);
            input.pixelFormat = static_cast<Zask::LEPixelFormat>(0);
            input.rotateMode = static_cast<Zask::LERotateMode>(runtimeInfo.rotation);
            input.flipMode = static_cast<Zask::LEFlipMode>(runtimeInfo.flipMode);
            input.data = scaled->data;
            input.dataSize = static_cast<uint64_t>(scaled->width) * static_cast<uint64_t>(scaled->height) * 4u;
            context.inputs[1] = input;
        }
    }
    s.m_service->execute(context);

    Zask::AlgorithmResult* result = s.m_service->getResult(runtimeInfo.pipelineIndex, runtimeInfo.executeIndex);
    Zask::AlgorithmMidResult* midResult = s.m_service->getMidResult(runtimeInfo.pipelineIndex, runtimeInfo.executeIndex);
    LustrinEngine::LEAlgorithmResult* leResult =
        s.m_leAlgorithmManager->getLEAlgorithmResultByIndex(runtimeInfo.pipelineIndex);
    s.m_midResultBundle.Clear();
    if (result) {
        if (Zask::ZaskBuffer* blit = result->getImage(DEFAUT_GRAPH_NAME, DEFAUT_BLIT_NODE_NAME, 0))
            s.m_midResultBundle.SetHandle("blit", blit);
    }
    zask2LEAlgorithmResult(processInfo, runtimeInfo, result, leResult);
    zask2OldAlgorithmResult(processInfo, runtimeInfo, midResult, leResult);
    s.m_executeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return 0;
}

void AlgorithmManager::attachHandleManager(int32_t pipelineIndex) {
    Impl& s = *imp_;
    if (!s.m_handleManager) return;
    static const std::map<int32_t, const char*> shared = {
        {Zask::FACE, DEFAUT_FACE_NODE_NAME},         {Zask::EXPRESSION_DETECT, DEFAUT_EXPRESSION_NODE_NAME},
        {Zask::HAND, DEFAUT_HAND_NODE_NAME},         {Zask::HEAD_SEG, "headseg_0"},
        {Zask::FACE_FITTING, DEFAUT_FACE_FITTING_NODE_NAME},
    };
    for (Zask::ZaskAlgorithmNode* node : s.m_service->getFrameAlgorithmNodes(pipelineIndex)) {
        if (!node || !node->getAlgorithm()) continue;
        auto found = shared.find(node->getAlgorithm()->getType());
        if (found != shared.end() && node->getName() == found->second)
            node->getAlgorithm()->attachZaskAlgorithmHandleManager(s.m_handleManager.get());
    }
}

void AlgorithmManager::setExecuteContextCommonParameters(const ZaskRuntimeInfo& runtimeInfo, void* raw) {
    Impl& s = *imp_;
    auto& context = *static_cast<Zask::ExecuteContext*>(raw);
    context.intParams["display_width"] = s.m_width;
    context.intParams["display_height"] = s.m_height;
    context.floatParams["timestamp"] = static_cast<float>(runtimeInfo.timestamp);
    VRC::CBundle* bundle = runtimeInfo.bundle;
    if (!bundle) {
        ZASK_ASSERT_LINE("bundle");
        return;
    }
    if (bundle->ContainsKey("device_rotation_available")) {
        context.intParams["device_rotation_is_available"] = bundle->GetBool("device_rotation_available") ? 1 : 0;
        const std::vector<float>* quat = bundle->GetFloatArray("device_rotation_quat");
        if (quat && quat->size() >= 4) {
            for (int i = 0; i < 4; ++i)
                context.floatParams["device_rotation_quat_" + std::to_string(i)] = (*quat)[static_cast<size_t>(i)];
        }
    }
    if (bundle->ContainsKey("device_rotation_forward"))
        context.intParams["device_is_forward"] = bundle->GetBool("device_rotation_forward") ? 1 : 0;
    if (bundle->ContainsKey("frame_device_orientation"))
        context.intParams["frame_device_orientation"] = bundle->GetInt("frame_device_orientation");
    if (bundle->ContainsKey("tracking_status")) context.intParams["tracking_status"] = bundle->GetInt("tracking_status");
    if (bundle->ContainsKey("raw_feature_points_count"))
        context.intParams["feature_points_count"] = bundle->GetInt("raw_feature_points_count");
    if (bundle->ContainsKey("camera_view_matrix")) {
        const std::vector<float>* matrix = bundle->GetFloatArray("camera_view_matrix");
        if (matrix && matrix->size() >= 16) {
            for (int i = 0; i < 16; ++i)
                context.floatParams["camera_view_matrix_" + std::to_string(i)] = (*matrix)[static_cast<size_t>(i)];
        }
    }
    context.floatParams["camera_fov"] = VRC::CCameraInfo::getFov();
    float intrinsic[9];
    if (VRC::CCameraInfo::getCamIntrinsic(intrinsic, 1.0f, 1.0f)) {
        context.intParams["camera_intrinsic_is_valid"] = 1;
        for (int i = 0; i < 9; ++i) context.floatParams["camera_intrinsic_" + std::to_string(i)] = intrinsic[i];
    }
}

void AlgorithmManager::zask2LEAlgorithmResult(const ZaskProcessInfo& processInfo, const ZaskRuntimeInfo& runtimeInfo,
                                              Zask::AlgorithmResult* result,
                                              LustrinEngine::LEAlgorithmResult* leResult) {
    Impl& s = *imp_;
    if (!result || !leResult) {
        ZASK_ASSERT_LINE("false");
        return;
    }
    if (!s.validPipeline(runtimeInfo.pipelineIndex)) {
        ZASK_ASSERT_LINE("runtimeInfo.pipelineIndex < imp_.m_frameInfos.size()");
        return;
    }
    if (!runtimeInfo.keepResults) leResult->clearResults();
    if (auto* blit = static_cast<Zask::ZaskBuffer*>(s.m_midResultBundle.GetHandle("blit")))
        leResult->addResult(Zask::TEXTURE_BLIT, blit);
    auto& frameInfo = s.m_frameInfos[static_cast<size_t>(runtimeInfo.pipelineIndex)];
    s.m_adapterManager->zask2LEAlgorithmResult(*result, *leResult, processInfo.currentGraphs, frameInfo);
    for (const auto& graph : processInfo.currentGraphs) {
        if (!graph) continue;
        for (const auto& entry : graph->getNodes()) {
            Zask::GraphNode* node = entry.second.get();
            Zask::MergedGraphNode* merged = node ? node->getMergedNode() : nullptr;
            if (!merged || !merged->getAlgorithm()) continue;
            const Zask::ZaskAlgorithm* algorithm = merged->getAlgorithm().get();
            for (const auto& output : algorithm->getOutputTypeMap()) {
                Zask::ZaskBuffer* buffer = result->getZaskBuffer(output.second, graph->getName(), node->getName(), 0);
                if (!buffer) continue;
                frameInfo[algorithm->getType()] = true;
                leResult->addResultByName(graph->getName(), node->getName(), buffer, runtimeInfo.executeIndex,
                                          output.second);
            }
        }
    }
}

void AlgorithmManager::zask2OldAlgorithmResult(const ZaskProcessInfo& processInfo, const ZaskRuntimeInfo& runtimeInfo,
                                               Zask::AlgorithmMidResult* midResult,
                                               LustrinEngine::LEAlgorithmResult* leResult) {
    Impl& s = *imp_;
    if (!s.m_midResultBundle.GetHandle("blit")) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "blit result is nil!");
        return;
    }
    ConversionContext context{processInfo, runtimeInfo, s.m_defaultGraph.get(), nullptr, midResult, leResult,
                              s.m_effectManager};
    Impl::OldResults* results = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.m_oldResultMutex);
        results = &s.m_oldResults[runtimeInfo.pipelineIndex][runtimeInfo.executeIndex];
    }
    s.m_adapterManager->zask2OldAlgorithmResult(context, *results);
}

void AlgorithmManager::resetAlgorithmResultByPipeIndex(int32_t pipelineIndex) {
    Impl& s = *imp_;
    {
        std::lock_guard<std::mutex> lock(s.m_oldResultMutex);
        auto found = s.m_oldResults.find(pipelineIndex);
        if (found != s.m_oldResults.end()) {
            for (auto& executeEntry : found->second) {
                auto& records = executeEntry.second;
                for (auto it = records.begin(); it != records.end();) {
                    if (it->second) it->second->clear();
                    if (it->first != Zask::FACE) {
                        it = records.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
        }
    }
    if (s.validPipeline(pipelineIndex)) {
        s.m_frameInfos[static_cast<size_t>(pipelineIndex)].clear();
    } else {
        ZASK_ASSERT_LINE("pipeIndex < imp_.m_frameInfos.size()");
    }
}

void AlgorithmManager::resetZaskAlgorithmResult(int32_t pipelineIndex) {
    Impl& s = *imp_;
    // Without a scene-engine manager no frame ever ran: nothing to reset.
    if (!s.m_leAlgorithmManager) return;
    if (s.m_service) s.m_service->resetResult(pipelineIndex);
    if (!s.validPipeline(pipelineIndex)) {
        ZASK_ASSERT_LINE("pipeIndex < imp_.m_frameInfos.size()");
        return;
    }
    s.m_frameInfos[static_cast<size_t>(pipelineIndex)].clear();
    s.m_midResultBundle.Clear();
    LustrinEngine::LEAlgorithmResult* result =
        s.m_leAlgorithmManager ? s.m_leAlgorithmManager->getLEAlgorithmResultByIndex(pipelineIndex) : nullptr;
    if (!result) {
        ZASK_ASSERT_LINE("false");
        return;
    }
    result->clearResults();
}

}  // namespace VQE
