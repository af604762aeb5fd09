#include "effect/base/EffectProcessor.h"

#include "effect/base/EffectManager.h"
#include "effect/base/RenderManager.h"
#include "effect/base/RenderUtils.h"
#include "effect/effect_framework/protocol/VQEFilter.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/TextureManager.h"

namespace VQE {

// ---------------------------------------------------------------- parameters

LustrinParams_t* EffectProcessor::LustrinParamManager::createParam(int number,
                                                                   const effect_processor_create_info& info) {
    auto* param = new LustrinParams_t();
    param->renderManager = info.renderManager;
    param->algorithmSystem = info.algorithmSystem;
    param->effectManager = info.effectManager;
    param->algorithmManager = info.algorithmManager;
    param->number = number;
    for (auto& task : param->tasks) task = new AlgorithmFrameTask(&param->info.bundle);
    return param;
}

// ---------------------------------------------------------------- detection stage

EffectProcessor::StageFuncAlgorithm::StageFuncAlgorithm(PipeFifo* finished) : StageFuncBase(finished) {}

EffectProcessor::StageFuncAlgorithm::~StageFuncAlgorithm() {
    if (!m_engine) return;
    if (VRC::TextureManager* textures = m_engine->getTextureManager()) textures->clear();
    if (VRC::ProgramManager* programs = m_engine->getProgramManager()) programs->clear();
}

std::function<void()> EffectProcessor::StageFuncAlgorithm::createExecutable(Executor* executor, int number,
                                                                            void* /*ptr*/,
                                                                            LustrinParams_t* param) {
    return [this, executor, number, param] { process(executor, number, param); };
}

void EffectProcessor::StageFuncAlgorithm::releaseUtils() { m_utils.reset(); }

void EffectProcessor::StageFuncAlgorithm::onStageThreadExit() {
    if (!m_engine || !m_engine->getRenderDevice()) return;
    VRC::RenderDevice* device = m_engine->getRenderDevice();
    // The utilities' GL objects live in the shared context: freed while it is current.
    if (m_utils && device->makeShareContextCurrent()) releaseUtils();
    // The shared context must not stay current on a thread that is gone.
    device->doneShareContextCurrent();
}

void EffectProcessor::StageFuncAlgorithm::deliverWithoutDetection(Executor* executor, int number,
                                                                  LustrinParams_t* param) {
    param->info.noDetection = true;
    deliver(executor, number);
}

void EffectProcessor::StageFuncAlgorithm::process(Executor* executor, int number, LustrinParams_t* param) {
    EffectManager* manager = param->effectManager;
    if (manager && !manager->abSwitches().pesmAlgorithm) {
        // Detection is switched off: the frame passes through.
        deliver(executor, number);
        return;
    }
    VRC::RenderEngine* engine = param->renderManager ? param->renderManager->getAlgorithmRenderEngine() : nullptr;
    if (!engine || !engine->getRenderDevice()) {
        VQE_LOG(6, "pipeline process StageFuncAlgorithm getAlgorithmRenderEngine nullptr");
        deliverWithoutDetection(executor, number, param);
        return;
    }
    VRC::RenderDevice* device = engine->getRenderDevice();
    if (!device->makeShareContextCurrent()) {
        VQE_LOG(6, "pipeline process StageFuncAlgorithm makeShareContextCurrent failed");
        deliverWithoutDetection(executor, number, param);
        return;
    }
    m_renderManager = param->renderManager;
    m_engine = engine;
    const bool glFix = manager && manager->enableGLfFixTest();
    if (glFix && param->stop) {
        releaseUtils();
        device->clearFbo();
        if (VRC::TextureManager* textures = engine->getTextureManager()) textures->clear();
        if (VRC::ProgramManager* programs = engine->getProgramManager()) programs->clear();
        device->finish();
        deliver(executor, number);
        device->doneShareContextCurrent();
        device->releaseShareContext();
        VQE_LOG(8, "pipeline process StageFuncAlgorithm process end");
        return;
    }
    if (m_utils && m_utils->getRenderEngine() != engine) releaseUtils();
    if (!m_utils) m_utils = std::make_unique<RenderUtils>(engine);
    if (manager) manager->runPipelineDetection(*param, m_utils.get(), device);
    if (!glFix) device->clearFbo();
    ProcessInfo& frame = param->info;
    if (frame.replaceTextureId != 0) frame.textures[0].textureId = static_cast<uint32_t>(frame.replaceTextureId);
    deliver(executor, number);
}

// ---------------------------------------------------------------- processor

EffectProcessor::EffectProcessor(const effect_processor_create_info& info, const StageFactory& stage) {
    m_stage = stage ? stage(&m_finished) : std::make_unique<StageFuncAlgorithm>(&m_finished);
    m_executor = std::make_unique<Executor>(&m_params, m_stage.get(), kPipelineCount, info, "algorithm", &m_signal,
                                            &m_finished);
}

EffectProcessor::~EffectProcessor() {
    m_executor->stop();
    // The processor goes away: a frame still taken is given back first, so
    // the drain below only waits for the stage.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_current != -1) {
            m_executor->push(m_current);
            m_current = -1;
        }
    }
    drain();
    m_executor.reset();
    m_stage.reset();
}

int EffectProcessor::process(const ProcessInfo& frame) {
    if (frame.reset) {
        drain();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wait = -1;
    } else {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_wait == -1) m_wait = 1;
    }
    m_executor->execute(frame);
    return 0;
}

ProcessInfo* EffectProcessor::getFrameData() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (static_cast<int>(m_executor->size()) == kPipelineCount) return nullptr;
    // The frame taken is handed out again until it is freed.
    if (m_current != -1) return &m_executor->param(m_current)->info;
    if (m_wait != 1) {
        m_current = m_finished.poll();
        m_holder = std::this_thread::get_id();
        return &m_executor->param(m_current)->info;
    }
    m_wait = 0;
    return nullptr;
}

void EffectProcessor::freeFrameData() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_current == -1) return;
    if (m_holder != std::this_thread::get_id()) {
        // The frame is still being drawn by the thread that took it; giving
        // its pipeline away now would let the next frame overwrite it.
        VQE_LOG(6, "pipeline processor freeFrameData from a thread that does not hold the frame ignored");
        return;
    }
    m_executor->push(m_current);
    m_current = -1;
}

void EffectProcessor::drain() {
    bool holder = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        holder = m_current != -1 && m_holder == std::this_thread::get_id();
    }
    if (holder) freeFrameData();
    for (;;) {
        const uint64_t seen = m_signal.generation();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (int number = m_finished.fetch(); number != -1; number = m_finished.fetch()) m_executor->push(number);
            if (static_cast<int>(m_executor->size()) == kPipelineCount) {
                m_wait = 1;
                break;
            }
        }
        // Woken by the stage's delivery or the holder's freeFrameData.
        m_signal.waitChange(seen);
    }
    VQE_LOG(8, "pipeline processor drain end");
}

int EffectProcessor::getUnusedResultCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return kPipelineCount - static_cast<int>(m_executor->size()) - (m_current != -1 ? 1 : 0);
}

void EffectProcessor::setWaitResult(bool wait) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wait = wait ? 0 : 1;
}

int EffectProcessor::getCurrentPipelineIndex() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_current;
}

int EffectProcessor::waitState() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_wait;
}

int EffectProcessor::placesOf(int number) {
    std::lock_guard<std::mutex> lock(m_mutex);
    int places = 0;
    if (m_executor->contains(number)) ++places;
    if (m_executor->waitingQueue().contains(number)) ++places;
    if (m_executor->inStage() == number) ++places;
    if (m_finished.contains(number)) ++places;
    if (m_current == number) ++places;
    return places;
}

EffectProcessorInterface* EffectProcessorCreator::create(const effect_processor_create_info& info) {
    auto* processor = new EffectProcessor(info);
    processor->executor().setEffectManager(info.effectManager);
    VQE_LOG(8, "EffectProcessorCreator::create pipeline processor");
    return processor;
}

}  // namespace VQE
