#pragma once
// The pipeline processor: detection of frame N on a stage thread (on the
// algorithm render engine's shared GL context) while the frame thread renders
// frame N-1.
//
// Design rules:
// - The frame thread calls process, getFrameData, freeFrameData; drain may be
//   called from any thread.  The stage thread runs the detection stage.
// - getFrameData hands out one pipeline at a time: until freeFrameData it
//   answers the same frame again, so no pipeline number is ever lost.  Only
//   the thread that took the frame gives it back.
// - drain waits on a condition variable: on the thread holding the current
//   pipeline it frees that pipeline first; on any other thread it waits for
//   the holder's freeFrameData.
// - No operation blocks for ever while the stage thread lives: the stage
//   delivers every frame it takes, failed ones marked "no detection".

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "effect/base/PipelineExecutor.h"

namespace VRC {
class RenderEngine;
}

namespace VQE {

class RenderUtils;

class EffectProcessorInterface {
public:
    virtual int process(const ProcessInfo& frame) = 0;
    // The oldest finished frame (owned by its pipeline), or null.
    virtual ProcessInfo* getFrameData() = 0;
    virtual void freeFrameData() = 0;
    virtual void drain() = 0;
    virtual ~EffectProcessorInterface() = default;
    // Pipelines queued, in the stage or finished but not taken.
    virtual int getUnusedResultCount() = 0;
    virtual void setWaitResult(bool wait) = 0;
    virtual int getCurrentPipelineIndex() = 0;
};

class EffectProcessor : public EffectProcessorInterface {
public:
    static constexpr int kPipelineCount = 3;

    class LustrinParamManager : public ParamManager {
    public:
        LustrinParams_t* createParam(int number, const effect_processor_create_info& info) override;
        void destroyParam(LustrinParams_t* param) override { delete param; }
    };

    // The detection stage on the algorithm render engine's shared context.
    class StageFuncAlgorithm : public StageFuncBase {
    public:
        explicit StageFuncAlgorithm(PipeFifo* finished);
        ~StageFuncAlgorithm() override;
        std::function<void()> createExecutable(Executor* executor, int number, void* ptr,
                                               LustrinParams_t* param) override;
        void onStageThreadExit() override;
        void process(Executor* executor, int number, LustrinParams_t* param);

    private:
        void deliverWithoutDetection(Executor* executor, int number, LustrinParams_t* param);
        // Made and destroyed on the stage thread with the shared context current.
        void releaseUtils();
        VRC::RenderEngine* m_engine = nullptr;
        RenderManager* m_renderManager = nullptr;
        // The read-back of the frame tasks on the stage's own engine.
        std::unique_ptr<RenderUtils> m_utils;
    };

    // Makes the stage from the finished queue (default: StageFuncAlgorithm).
    using StageFactory = std::function<std::unique_ptr<StageFuncBase>(PipeFifo* finished)>;

    explicit EffectProcessor(const effect_processor_create_info& info, const StageFactory& stage = {});
    ~EffectProcessor() override;
    EffectProcessor(const EffectProcessor&) = delete;
    EffectProcessor& operator=(const EffectProcessor&) = delete;

    int process(const ProcessInfo& frame) override;
    ProcessInfo* getFrameData() override;
    void freeFrameData() override;
    void drain() override;
    int getUnusedResultCount() override;
    void setWaitResult(bool wait) override;
    int getCurrentPipelineIndex() override;

    Executor& executor() { return *m_executor; }
    const PipeFifo& finishedQueue() const { return m_finished; }
    int waitState();
    // How many places hold the pipeline number (free, waiting, stage,
    // finished, current): 1 for every number whenever the stage is settled.
    int placesOf(int number);

private:
    PushSignal m_signal;
    LustrinParamManager m_params;
    PipeFifo m_finished{&m_signal};
    std::unique_ptr<StageFuncBase> m_stage;
    std::unique_ptr<Executor> m_executor;
    int m_current = -1;
    std::thread::id m_holder;
    int m_wait = -1;
    std::mutex m_mutex;
};

class EffectProcessorCreator {
public:
    // The caller owns the result.
    static EffectProcessorInterface* create(const effect_processor_create_info& info);
};

}  // namespace VQE
