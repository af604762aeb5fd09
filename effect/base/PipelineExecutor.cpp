#include "effect/base/PipelineExecutor.h"

#include <algorithm>

#include "effect/base/EffectManager.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEContext.h"
#include "effect/effect_framework/algorithm/AlgorithmSystem.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/RenderDevice.h"

namespace VQE {

void StageFuncBase::deliver(Executor* executor, int number) {
    executor->leaveStage(number);
    const int dropped = m_finished->preempt(number, 2);
    // The oldest finished frame gives way: results stay at most one frame old.
    if (dropped != -1) executor->push(dropped);
}

Executor::Executor(ParamManager* params, StageFuncBase* stage, int count, const effect_processor_create_info& info,
                   const std::string& stageName, PushSignal* signal, PipeFifo* finished)
    : PipeFifo(signal),
      m_context(VQEContext::instance()),
      m_params(params),
      m_stage(stage),
      m_stageName(stageName),
      m_signal(signal),
      m_finished(finished) {
    for (int i = 0; i < count; ++i) {
        auto pipeline = std::make_unique<Pipeline>();
        pipeline->param = m_params->createParam(i, info);
        m_stage->prepare(pipeline->param, this, i, info);
        pipeline->run = m_stage->createExecutable(this, i, nullptr, pipeline->param);
        m_pipelines.push_back(std::move(pipeline));
        push(i);
    }
    m_waiting = std::make_unique<PipeFifo>(signal);
    m_thread = std::make_unique<SimpleThread<Executor>>(this, &Executor::stageThread);
    m_stageStarted = m_thread->start(kStageStackSize);
    if (!m_stageStarted) VQE_LOG(6, "pipeline processor %s stage thread did not start", m_stageName.c_str());
}

Executor::~Executor() {
    VQE_LOG(8, "pipeline processor Executor::~Executor()");
    m_waiting->push(-1);
    m_thread.reset();  // joins
    m_waiting.reset();
    for (auto& pipeline : m_pipelines) m_params->destroyParam(pipeline->param);
    m_pipelines.clear();
}

LustrinParams_t* Executor::param(int number) const {
    if (number < 0 || number >= pipelineCount()) return nullptr;
    return m_pipelines[static_cast<size_t>(number)]->param;
}

void Executor::leaveStage(int number) {
    int expected = number;
    m_inStage.compare_exchange_strong(expected, -1);
}

int Executor::takePipeline() {
    for (;;) {
        const uint64_t seen = m_signal ? m_signal->generation() : 0;
        int number = fetch();
        if (number != -1) return number;
        // Every pipeline is current or finished: the oldest finished frame is
        // recycled, as the stage would do, rather than waiting for ever.
        if (m_finished && (number = m_finished->fetch()) != -1) {
            VQE_LOG(8, "pipeline processor recycles finished pipeline %d", number);
            return number;
        }
        if (!m_signal) return poll();
        m_signal->waitChange(seen);
    }
}

void Executor::execute(const ProcessInfo& frame) {
    const int number = takePipeline();
    LustrinParams_t* p = param(number);
    p->info = frame;
    p->info.noDetection = false;
    p->stop = false;
    VRC::CBundle& bundle = p->info.bundle;
    bundle.SetDouble("effect_frame_time_stamp", frame.timestamp);
    bundle.SetDouble("slam_timestamp", frame.timestamp);
    bundle.SetInt("frame_device_orientation", static_cast<int32_t>(frame.frameOrientation));
    if (p->renderManager) bundle.SetBundle("requireparam", p->renderManager->getRequireParam());
    bundle.SetBool("ALGORITHM_FORCE", frame.forceDetect);
    bundle.SetBool("force_draw", frame.forceDraw);
    bundle.SetHandle("resource_dir", frame.resourceDir);
    p->info.frameWord = 0;
    prepareTasks(*p);
    if (p->renderManager) {
        if (VRC::RenderEngine* engine = p->renderManager->getAlgorithmRenderEngine()) {
            if (VRC::RenderDevice* device = engine->getRenderDevice()) device->createSharedContext();
        }
    }
    // The graph's request is the pipeline's own: built here, with the frame,
    // so the stage never reads a request a later frame replaced.
    p->graph = GraphProcessInfo();
    p->activated = false;
    if (AlgorithmSystemInterface* side = p->algorithmSystem) {
        if (m_effectManager) side->setGraphExtParam(m_effectManager->getAlgorithmExtParam());
        p->graph = side->getProcessInfo(p->info.requirement);
        p->activated = side->graphActivated();
    }
    m_pipelines[static_cast<size_t>(number)]->run = m_stage->createExecutable(this, number, p, p);
    if (!m_stageStarted) {
        // No stage thread: the frame is handed back without detection.
        p->info.noDetection = true;
        m_stage->deliver(this, number);
        return;
    }
    m_waiting->push(number);
}

void Executor::prepareTasks(LustrinParams_t& p) {
    for (uint32_t i = 0; i < ProcessInfo::kMaxTextures; ++i) {
        p.taskInUse[i] = false;
        if (p.tasks[i]) p.tasks[i]->rebind(&p.info.bundle);
    }
    // Only the framework's own algorithm system runs frame tasks; another
    // algorithm side runs the frame's detection jobs itself.
    auto* system = dynamic_cast<AlgorithmSystem*>(p.algorithmSystem);
    if (!system) return;
    const ProcessInfo& frame = p.info;
    const uint32_t count = std::min(frame.textureCount, ProcessInfo::kMaxTextures);
    for (uint32_t i = 0; i < count; ++i) {
        AlgorithmFrameTask* task = p.tasks[i].get();
        if (!task) continue;
        task->setAlgorithmSystem(system);
        task->setParam(static_cast<int32_t>(frame.taskValue), frame.requirement, frame.detectWidth,
                       frame.detectHeight, count == 1 ? -1 : static_cast<int32_t>(i));
        task->setPipeline(true);
        p.taskInUse[i] = true;
    }
}

void Executor::stop() {
    if (!m_effectManager || !m_effectManager->enableGLfFixTest() || !m_stageStarted) return;
    VQE_LOG(8, "pipeline processor Executor::stop() ");
    const int number = takePipeline();
    LustrinParams_t* p = param(number);
    p->stop = true;
    m_pipelines[static_cast<size_t>(number)]->run = m_stage->createExecutable(this, number, p, p);
    m_waiting->push(number);
}

void Executor::stageThread() {
    VQEContextSetter context(m_context);
    if (!m_waiting) {
        VQE_LOG(6, "UnSupposed!! stageName %s", m_stageName.c_str());
        return;
    }
    bool stopped = false;
    for (;;) {
        const int number = m_waiting->poll();
        if (number < 0 || number >= pipelineCount()) break;
        m_inStage.store(number);
        Pipeline& pipeline = *m_pipelines[static_cast<size_t>(number)];
        if (pipeline.run) pipeline.run();
        if (m_effectManager && m_effectManager->enableGLfFixTest() && pipeline.param->stop) {
            stopped = true;
            break;
        }
    }
    m_stage->onStageThreadExit();
    if (stopped) VQE_LOG(8, "pipeline processor %s stageThread exit", m_stageName.c_str());
}

}  // namespace VQE
