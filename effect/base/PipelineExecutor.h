#pragma once
// The pipelines of the pipeline processor and the executor that moves them
// between the frame thread and the detection stage thread.
//
// Design rules:
// - Three pipelines, each holding one frame's detection data; a pipeline's
//   number is always in exactly one place: the free queue (the executor
//   itself), the waiting queue, the stage thread, the finished queue or
//   "current" (taken by the frame thread for rendering).
// - A parameter is touched only by the thread that holds its number.
// - The stage always hands a frame it took to the finished queue (marked
//   "no detection" when it could not run), so whoever waits for it wakes.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effect/base/AlgorithmSystemInterface.h"
#include "effect/base/Fifo.h"
#include "effect/base/ProcessInfo.h"
#include "effect/effect_framework/algorithm/AlgorithmFrameTask.h"
#include "render_core/util/async/worker/SimpleThread.h"

namespace VQE {

class AlgorithmManager;
class AlgorithmSystemInterface;
class EffectManager;
class RenderManager;
class VQEContext;

using PipeFifo = Fifo<int, -1>;

// What the processor borrows from its effect manager.
struct effect_processor_create_info {
    RenderManager* renderManager = nullptr;
    AlgorithmSystemInterface* algorithmSystem = nullptr;
    EffectManager* effectManager = nullptr;
    AlgorithmManager* algorithmManager = nullptr;
};

// The parameter of one pipeline.
struct LustrinParams_t {
    RenderManager* renderManager = nullptr;
    AlgorithmSystemInterface* algorithmSystem = nullptr;
    EffectManager* effectManager = nullptr;
    AlgorithmManager* algorithmManager = nullptr;
    ProcessInfo info;
    int number = -1;
    bool stop = false;
    // The pipeline's own detection tasks, one per source texture: their
    // results stay with the pipeline's bundle until it is reused.
    LustrinEngine::SharePtr<AlgorithmFrameTask> tasks[ProcessInfo::kMaxTextures];
    bool taskInUse[ProcessInfo::kMaxTextures] = {false, false};
    // The graph's request for the frame (built on the frame thread when the
    // frame is queued).
    GraphProcessInfo graph;
    // Whether the graph path was active when the frame was queued.
    bool activated = false;
};

class ParamManager {
public:
    virtual ~ParamManager() = default;
    virtual LustrinParams_t* createParam(int number, const effect_processor_create_info& info) = 0;
    virtual void destroyParam(LustrinParams_t* param) = 0;
};

class Executor;

// One stage of the pipelines.  createExecutable gives the callable the stage
// thread runs for a queued pipeline; the callable must end with deliver().
class StageFuncBase {
public:
    explicit StageFuncBase(PipeFifo* finished) : m_finished(finished) {}
    virtual ~StageFuncBase() = default;
    StageFuncBase(const StageFuncBase&) = delete;
    StageFuncBase& operator=(const StageFuncBase&) = delete;

    // Called once per pipeline when it is built.
    virtual void prepare(LustrinParams_t* /*param*/, Executor* /*executor*/, int /*number*/,
                         const effect_processor_create_info& /*info*/) {}
    virtual std::function<void()> createExecutable(Executor* executor, int number, void* ptr,
                                                   LustrinParams_t* param) = 0;
    // On the stage thread just before it ends.
    virtual void onStageThreadExit() {}

    // Hands the pipeline to the finished queue; at most two finished frames
    // wait, the oldest one beyond that goes back to the free queue.
    void deliver(Executor* executor, int number);
    PipeFifo* finishedQueue() const { return m_finished; }

private:
    PipeFifo* m_finished;
};

struct Pipeline {
    LustrinParams_t* param = nullptr;
    std::function<void()> run;
};

// The free queue is the executor itself.
class Executor : public PipeFifo {
public:
    static constexpr int kStageStackSize = 1048576;

    // `signal` is bumped by every push of the free, waiting and finished
    // queues; `finished` lets execute recycle the oldest finished frame when
    // no pipeline is free (null: wait for a free one).
    Executor(ParamManager* params, StageFuncBase* stage, int count, const effect_processor_create_info& info,
             const std::string& stageName, PushSignal* signal, PipeFifo* finished);
    ~Executor() override;
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;

    // Frame thread: queues a copy of the frame for the stage.  Blocks while
    // no pipeline can be had.
    void execute(const ProcessInfo& frame);
    // Makes the stage thread leave after the frames queued before (only with
    // an effect manager whose GL crash fix switch is on).
    void stop();

    void setEffectManager(EffectManager* manager) { m_effectManager = manager; }
    EffectManager* effectManager() const { return m_effectManager; }
    int pipelineCount() const { return static_cast<int>(m_pipelines.size()); }
    LustrinParams_t* param(int number) const;
    const PipeFifo& waitingQueue() const { return *m_waiting; }
    // The pipeline the stage thread holds (-1: none).
    int inStage() const { return m_inStage.load(); }
    void leaveStage(int number);
    bool stageRunning() const { return m_stageStarted; }
    const std::string& stageName() const { return m_stageName; }

private:
    void stageThread();
    int takePipeline();
    // Readies the pipeline's detection tasks for the frame just copied in.
    void prepareTasks(LustrinParams_t& param);

    std::vector<std::unique_ptr<Pipeline>> m_pipelines;
    std::unique_ptr<PipeFifo> m_waiting;
    EffectManager* m_effectManager = nullptr;
    VQEContext* m_context;
    ParamManager* m_params;
    StageFuncBase* m_stage;
    std::string m_stageName;
    PushSignal* m_signal;
    PipeFifo* m_finished;
    std::atomic<int> m_inStage{-1};
    bool m_stageStarted = false;
    std::unique_ptr<SimpleThread<Executor>> m_thread;
};

}  // namespace VQE
