// The effect manager's side of the pipeline processor: the switches, the
// pipeline form of the algorithm pass (the frame record handed to the
// processor), the detection the stage thread runs for a queued frame, and
// the processor's clean-up.

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "effect/Mosa/Cap/DeviceInfoCap.h"
#include "effect/Mosa/Cap/ImageAlgorithmCap.h"
#include "effect/base/AlgorithmSystemInterface.h"
#include "effect/base/AuxiliaryAlgorithmBuffer.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/EffectManager.h"
#include "effect/base/EffectManagerExtras.h"
#include "effect/base/EffectProcessor.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEContext.h"
#include "effect/base/VQEEffect.h"
#include "effect/effect_framework/algorithm/AlgorithmSystem.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

namespace VQE {

namespace {

constexpr int kBitSeveralSources = 47;
constexpr int kBitVideoSources = 82;
constexpr int kBitIgnoreCpuBuffer = 3;
constexpr int kBitPreprocessedImageA = 71;
constexpr int kBitPreprocessedImageB = 77;

VqeRequirement without(VqeRequirement r, const VqeRequirement& bits) {
    r.algorithmReq &= ~bits.algorithmReq;
    return r;
}

}  // namespace

LustrinEngine::SharePtr<CpuImageBuffer> EffectManager::getPreprocessImageBuffer() {
    ImageAlgorithmCap* cap = imageAlgorithmCap();
    return cap ? cap->getCpuImageBufferForRead() : LustrinEngine::SharePtr<CpuImageBuffer>();
}

int EffectManager::usePipelineProcessor(bool on) {
    m_usePipeline.store(on);
    std::shared_ptr<EffectProcessorInterface> processor;
    {
        std::lock_guard<std::mutex> lock(m_pipelineMutex);
        processor = m_pipelineProcessor;
    }
    if (!processor) return 0;
    if (on) {
        std::weak_ptr<EffectProcessorInterface> weak = processor;
        setPipelineDrainHook([weak] {
            if (auto p = weak.lock()) p->drain();
        });
    } else {
        // Back to the direct path: nothing of the pipelines is rendered any
        // more, so whatever they hold is given back now.
        setPipelineDrainHook(nullptr);
        processor->drain();
    }
    return 0;
}

bool EffectManager::getUsePipelineProcessor() { return m_usePipeline.load(); }

int EffectManager::usePipeline3Buffer(bool on) {
    m_usePipeline3Buffer.store(on);
    return 0;
}

int EffectManager::setWaitResult(bool wait) {
    if (!pipelineMode()) return 0;
    std::shared_ptr<EffectProcessorInterface> processor;
    {
        std::lock_guard<std::mutex> lock(m_pipelineMutex);
        processor = m_pipelineProcessor;
    }
    if (processor) processor->setWaitResult(wait);
    return 0;
}

int EffectManager::cleanPipelineProcessorTask(bool freeFrame) {
    if (!pipelineMode()) return 0;
    std::shared_ptr<EffectProcessorInterface> processor;
    {
        std::lock_guard<std::mutex> lock(m_pipelineMutex);
        processor = m_pipelineProcessor;
    }
    if (!processor) return 0;
    if (freeFrame) processor->freeFrameData();
    processor->drain();
    return 0;
}

void EffectManager::deletePipelineProcessor() {
    setPipelineDrainHook(nullptr);
    std::shared_ptr<EffectProcessorInterface> processor;
    {
        std::lock_guard<std::mutex> lock(m_pipelineMutex);
        processor.swap(m_pipelineProcessor);
    }
    // The last reference joins the stage thread (after its queued frames).
    processor.reset();
}

void EffectManager::algorithmMultiTextureWithProcessor(const vqe_src_texture_st* sources, int32_t count,
                                                       const vqe_algorithm_param_st& param,
                                                       const VqeRequirement& requirement) {
    VQEContext* ctx = getContext();
    trigStatistics(ctx, LustrinEngine::PET_RENDER_THREAD, "EffectManager::algorithmMultiTextureWithProcessor begin");
    if (!sources || count <= 0 || !m_renderManager) return;
    std::shared_ptr<EffectProcessorInterface> processor;
    bool created = false;
    {
        std::lock_guard<std::mutex> lock(m_pipelineMutex);
        if (!m_pipelineProcessor) {
            effect_processor_create_info info;
            info.renderManager = m_renderManager.get();
            info.algorithmSystem = m_algorithmSystem.get();
            info.effectManager = this;
            info.algorithmManager = m_algorithmManager.get();
            m_pipelineProcessor.reset(EffectProcessorCreator::create(info));
            created = true;
        }
        processor = m_pipelineProcessor;
    }
    if (created) {
        // A camera change drains the pipelines while the processor is in use.
        std::weak_ptr<EffectProcessorInterface> weak = processor;
        setPipelineDrainHook([weak] {
            if (auto p = weak.lock()) p->drain();
        });
    }

    ProcessInfo frame;
    const int32_t used = std::min<int32_t>(count, static_cast<int32_t>(ProcessInfo::kMaxTextures));
    for (int32_t i = 0; i < used; ++i) frame.textures[i] = sources[i];
    frame.textureCount = static_cast<uint32_t>(used);
    if (frame.textures[0].width > 0 && frame.textures[0].height > 0)
        setDisplayMetric(frame.textures[0].width, frame.textures[0].height);
    const AlgorithmPreProcessConfig pre = getAlgorithmSize();
    frame.detectWidth = pre.width;
    frame.detectHeight = pre.height;
    frame.scaleX = pre.width > 0 ? static_cast<float>(m_displayWidth) / static_cast<float>(pre.width) : 1.0f;
    frame.scaleY = pre.height > 0 ? static_cast<float>(m_displayHeight) / static_cast<float>(pre.height) : 1.0f;
    frame.orientation = static_cast<uint32_t>(m_relativeOrientation);
    frame.frameOrientation = static_cast<uint32_t>(m_frameDeviceOrientation);
    frame.requirement = requirement;
    frame.timestamp = param.time;
    frame.forceDetect = param.algorithmForce || getAlgorithmForce();
    frame.forceDraw = param.forceDraw;
    frame.resourceDir = resourceFinder().get();
    frame.taskValue = static_cast<uint32_t>(param.frameSequence);

    frame.bundle = m_frameBundle;
    frame.bundle.SetInt("skinunified_input_index", param.skinUnifiedInputIndex);
    if (VQEEffect* active = m_renderManager->getActiveEffect())
        addAlgorithmConfigsIntoBundle(frame.bundle, active->getConfig().get());
    addAssignedModelIntoBundle(frame.bundle);
    copyVideoSourcesInto(frame);
    if (ctx) {
        if (auto* device = dynamic_cast<DeviceInfoCap*>(ctx->getCapAs<DeviceInfoCapInterface>(kDeviceInfoCap)))
            device->processDeviceMotion(frame.bundle, param.time);
    }

    const uint32_t bufferIndex = m_pipelineBufferIndex % EffectProcessor::kPipelineCount;
    const bool threeBuffers = m_usePipeline3Buffer.load();
    vqe_src_texture_st& first = frame.textures[0];
    const uint8_t* cpu = first.cpuBuffer;
    if (requirement.hasAlgorithm(kBitIgnoreCpuBuffer) || requirement.hasAlgorithm(kBitSeveralSources)) cpu = nullptr;
    if (requirement.hasAlgorithm(kBitPreprocessedImageA) || requirement.hasAlgorithm(kBitPreprocessedImageB)) {
        // These detectors read the image the image-algorithm capability prepared.
        frame.preprocessedImage = getPreprocessImageBuffer();
    }
    if (cpu && first.width > 0 && first.height > 0) {
        // The caller's pixels are only valid for this call unless the caller
        // keeps three buffers itself.
        if (threeBuffers) {
            frame.cpuBuffer = CpuImageBuffer::wrap(const_cast<uint8_t*>(cpu), first.width, first.height);
        } else {
            frame.cpuBuffer = CpuImageBuffer::createOwned(first.width, first.height, 4);
            if (frame.cpuBuffer)
                std::copy(cpu, cpu + static_cast<size_t>(first.width) * first.height * 4, frame.cpuBuffer->data);
        }
    }
    VRC::RenderEngine* engine = m_renderManager->getRenderEngine();
    if (!threeBuffers && engine && engine->getTextureManager() && first.textureId != 0 && first.width > 0 &&
        first.height > 0) {
        // The caller reuses its texture for the next frame: the pipeline keeps
        // its own copy of the picture it detects and later renders.
        VRC::TextureManager* textures = engine->getTextureManager();
        const std::string name = std::to_string(bufferIndex) + "PipelineProcessor";
        VRC::Texture* copy = textures->getOrCreate(name, VRC::TT_2D, static_cast<unsigned>(first.width),
                                                   static_cast<unsigned>(first.height), 1, VRC::PF_RGBA8, false);
        VRC::SharePtr<VRC::Texture> source(textures->createTexture("", first.textureId, VRC::TT_2D,
                                                                   static_cast<unsigned>(first.width),
                                                                   static_cast<unsigned>(first.height),
                                                                   VRC::PF_RGBA8));
        if (copy && source && textures->convertTexture(source.get(), VRC::COLOR_SPACE_UNSET, copy, VRC::COLOR_SPACE_UNSET))
            first.textureId = copy->getTextureId();
        else
            VQE_LOG(6, "EffectManager::algorithmMultiTextureWithProcessor copy of the source failed");
    }
    if (!frame.cpuBuffer) {
        // The stage reads the texture on its own context: the commands that
        // wrote it must reach the GPU first.
        VRC::RenderEngine* algorithmEngine = m_renderManager->getAlgorithmRenderEngine();
        VRC::RenderDevice* device = algorithmEngine ? algorithmEngine->getRenderDevice() : nullptr;
        if (!device && engine) device = engine->getRenderDevice();
        if (device) {
            std::shared_ptr<VRC::Fence> fence;
            if (m_renderApi == 1 && m_ab.gles30Fence) fence.reset(device->createFence("PipelineProcessor"));
            if (fence && fence->adhere())
                frame.fence = fence;
            else
                device->flush();
        }
    }
    processor->process(frame);
    ++m_pipelineBufferIndex;
    trigStatistics(ctx, LustrinEngine::PET_FIRST_FRAME, "EffectManager::algorithmMultiTextureWithProcessor end");
}

void EffectManager::rememberPipelineIndex(int32_t index) {
    m_currentPipelineIndex.store(index);
    if (m_algorithmManager) m_algorithmManager->setCurrentPipelineIndex(index);
}

void EffectManager::copyVideoSourcesInto(ProcessInfo& frame) {
    static const std::string kCountKey = "video_src_count";
    if (!frame.requirement.hasAlgorithm(kBitVideoSources)) return;
    const int32_t count = frame.bundle.ContainsKey(kCountKey) ? frame.bundle.GetInt(kCountKey) : 0;
    auto copies = std::make_shared<VideoSourceCopies>();
    for (int32_t i = 0; i < count; ++i) {
        const std::string name = auxiliaryBufferName(i);
        LustrinEngine::SharePtr<CpuImageBuffer> source = getImageBuffer(name);
        LustrinEngine::SharePtr<CpuImageBuffer> copy;
        if (source && source->data && source->width > 0 && source->height > 0) {
            // The sources are rewritten in place by the next frame's call; the
            // stage reads this frame's pictures later, so it gets its own.
            copy = CpuImageBuffer::createOwned(source->width, source->height, 4, source->pixelFormat);
            if (copy) {
                std::memcpy(copy->data, source->data, static_cast<size_t>(source->width) * source->height * 4);
                copy->orientation = source->orientation;
                copy->scaleX = source->scaleX;
                copy->scaleY = source->scaleY;
                copy->name = source->name;
            }
        }
        frame.bundle.SetHandle(name, copy.get());
        copies->push_back(copy);
    }
    frame.videoSources = std::move(copies);
}

void EffectManager::runPipelineDetection(LustrinParams_t& param, RenderUtils* utils, VRC::RenderDevice* device) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    AlgorithmSystemInterface* side = param.algorithmSystem ? param.algorithmSystem : m_algorithmSystem.get();
    if (!side) return;
    ProcessInfo& frame = param.info;
    const GraphProcessInfo& graph = param.graph;
    // The pipeline's earlier results go before it detects again.
    if (param.activated) side->graphResetPipeline(param.number, graph.servesFrame);
    side->beginFrame();
    const bool rotationForward =
        frame.bundle.ContainsKey("device_rotation_forward") && frame.bundle.GetBool("device_rotation_forward");
    const AlgorithmPreProcessConfig pre(frame.detectWidth, frame.detectHeight);
    bool sideTasks = false;
    int last = -1;
    for (uint32_t i = 0; i < frame.textureCount && i < ProcessInfo::kMaxTextures; ++i) {
        if (frame.textureCount >= 2 && i > 0 && !frame.requirement.hasAlgorithm(kBitSeveralSources)) break;
        if (frame.fence) frame.fence->wait();
        const vqe_src_texture_st& src = frame.textures[i];
        GraphRuntimeInfo rt;
        rt.textureId = src.textureId;
        rt.deviceTexture = src.deviceTexture;
        rt.width = src.width;
        rt.height = src.height;
        rt.bundle = &frame.bundle;
        rt.preProcess = pre;
        rt.sourceIndex = static_cast<int32_t>(i);
        rt.lastPreparedIndex = last;
        rt.pipelineIndex = param.number;
        rt.timestamp = frame.timestamp;
        rt.frameSequence = frame.taskValue;
        rt.orientation = static_cast<int32_t>(frame.orientation);
        rt.rotation = rotationForward ? 0 : 2;
        side->prepareGraph(graph, rt);
        last = static_cast<int>(i);
        if (graph.servesFrame) side->executeGraph(graph, rt);
        VqeRequirement tasks = frame.requirement;
        if (graph.servesFrame) tasks = without(tasks, graph.requirement);

        AlgorithmFrameTask* task = param.taskInUse[i] ? param.tasks[i].get() : nullptr;
        auto* system = dynamic_cast<AlgorithmSystem*>(side);
        if (task && system) {
            // The task's picture: the pre-processed image and the caller's CPU
            // pixels when the frame has them, else a read-back at the
            // detection size (the graph's blit image when it made one).
            task->setParam(static_cast<int32_t>(frame.taskValue), tasks, frame.detectWidth, frame.detectHeight,
                           task->resultSlot());
            if (frame.preprocessedImage) task->setPreprocessedImage(frame.preprocessedImage.get());
            if (i == 0 && frame.cpuBuffer && frame.cpuBuffer->data) {
                task->setInputImage(frame.cpuBuffer.get());
            } else {
                task->setReadBackUtils(utils);
                task->allocateImageBuffer(static_cast<int32_t>(frame.detectWidth),
                                          static_cast<int32_t>(frame.detectHeight),
                                          static_cast<int32_t>(frame.orientation), frame.scaleX, frame.scaleY);
                if (!(graph.servesFrame && system->copyGraphBlitImage(*task))) {
                    task->preProcessImageBuffer(src.textureId);
                    if (device) device->flush();
                }
            }
            side->refreshAlgorithm(tasks);
            task->doExecute(this, &frame.bundle);
            continue;
        }
        // An algorithm side without frame tasks of its own runs the job itself.
        side->refreshAlgorithm(tasks);
        FrameTaskInfo job;
        job.frameSequence = frame.taskValue;
        job.requirement = tasks;
        job.textureId = src.textureId;
        job.width = static_cast<int32_t>(pre.width);
        job.height = static_cast<int32_t>(pre.height);
        job.orientation = static_cast<int32_t>(frame.orientation);
        job.relativeWidth = pre.width > 0 ? static_cast<float>(src.width) / static_cast<float>(pre.width) : 1.0f;
        job.relativeHeight = pre.height > 0 ? static_cast<float>(src.height) / static_cast<float>(pre.height) : 1.0f;
        job.bundle = &frame.bundle;
        job.taskId = static_cast<int32_t>(i);
        job.resultSlot = frame.textureCount == 1 ? -1 : static_cast<int32_t>(i);
        job.preProcess = pre;
        job.effect = this;
        sideTasks = true;
        const int ret = side->createFrameTask(job);
        if (ret != 0) VQE_LOG(6, "pipeline detection task of source %u failed, ret = %d", i, ret);
    }
    if (sideTasks) side->releaseFrameTask();
    if (param.activated) side->cleanUnusedHandle();
}

}  // namespace VQE
