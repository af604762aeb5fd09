// The pipeline processor's queues with a scripted stage (no GL): which frame
// the frame thread gets when, how drain and failures behave across threads,
// and that a pipeline number is never lost or held twice.  Threads meet on
// latches; a watchdog turns a hang into a failure.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "effect/base/EffectProcessor.h"
#include "effect/base/Fifo.h"

namespace {

using VQE::EffectProcessor;
using VQE::Executor;
using VQE::LustrinParams_t;
using VQE::PipeFifo;
using VQE::ProcessInfo;

constexpr auto kWatchdog = std::chrono::seconds(20);

// Runs fn on its own thread; a hang past the watchdog fails the whole run
// (the thread cannot be cancelled, so the process ends).
void withinWatchdog(const char* what, const std::function<void()>& fn) {
    std::packaged_task<void()> task(fn);
    std::future<void> done = task.get_future();
    std::thread worker(std::move(task));
    if (done.wait_for(kWatchdog) != std::future_status::ready) {
        std::fprintf(stderr, "watchdog: %s did not return\n", what);
        std::abort();
    }
    worker.join();
    done.get();
}

// A stage that records each frame it takes and, while held, waits for a
// release before delivering it.
class ScriptedStage : public VQE::StageFuncBase {
public:
    explicit ScriptedStage(PipeFifo* finished) : StageFuncBase(finished) {}
    std::function<void()> createExecutable(Executor* executor, int number, void*, LustrinParams_t* param) override {
        return [this, executor, number, param] { run(executor, number, param); };
    }
    void hold(bool on) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = on;
        m_cond.notify_all();
    }
    void release(int frames = 1) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_releases += frames;
        m_cond.notify_all();
    }
    void failNext(bool on) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fail = on;
    }
    // Waits (watchdog) until the stage has taken / delivered that many frames.
    void waitEntered(int count) { waitFor([&] { return m_entered >= count; }, "stage entry"); }
    void waitDelivered(int count) { waitFor([&] { return m_delivered >= count; }, "stage delivery"); }
    int delivered() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_delivered;
    }

private:
    void run(Executor* executor, int number, LustrinParams_t* param) {
        bool fail = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_entered;
            m_cond.notify_all();
            m_cond.wait(lock, [&] { return !m_hold || m_releases > 0; });
            if (m_hold) --m_releases;
            fail = m_fail;
        }
        if (fail)
            param->info.noDetection = true;
        else
            param->info.bundle.SetInt("detected", static_cast<int32_t>(param->info.taskValue));
        deliver(executor, number);
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_delivered;
        m_cond.notify_all();
    }
    template <class Pred>
    void waitFor(Pred pred, const char* what) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_cond.wait_for(lock, kWatchdog, pred)) {
            std::fprintf(stderr, "watchdog: %s\n", what);
            std::abort();
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_hold = false;
    bool m_fail = false;
    int m_releases = 0;
    int m_entered = 0;
    int m_delivered = 0;
};

ProcessInfo frameOf(uint32_t value, bool reset = false) {
    ProcessInfo frame;
    frame.taskValue = value;
    frame.textureCount = 1;
    frame.reset = reset;
    return frame;
}

int detectedValue(const ProcessInfo* frame) {
    return frame && frame->bundle.ContainsKey("detected") ? frame->bundle.GetInt("detected") : -1;
}

class PipelineProcessor : public ::testing::Test {
protected:
    void SetUp() override {
        processor = std::make_unique<EffectProcessor>(VQE::effect_processor_create_info{}, [this](PipeFifo* finished) {
            auto s = std::make_unique<ScriptedStage>(finished);
            stage = s.get();
            return s;
        });
    }
    void TearDown() override {
        if (stage) stage->hold(false);
        withinWatchdog("destruction", [&] { processor.reset(); });
    }
    void expectEveryNumberInOnePlace() {
        for (int n = 0; n < EffectProcessor::kPipelineCount; ++n)
            EXPECT_EQ(processor->placesOf(n), 1) << "pipeline " << n;
    }
    std::unique_ptr<EffectProcessor> processor;
    ScriptedStage* stage = nullptr;
};

TEST(PipelineFifo, PreemptKeepsAtMostTheLimitAndHandsBackTheOldest) {
    PipeFifo fifo;
    EXPECT_EQ(fifo.fetch(), -1);
    EXPECT_EQ(fifo.preempt(0, 2), -1);
    EXPECT_EQ(fifo.preempt(1, 2), -1);
    EXPECT_EQ(fifo.preempt(2, 2), 0);  // full: the oldest makes room
    EXPECT_EQ(fifo.size(), 2u);
    EXPECT_EQ(fifo.poll(), 1);
    EXPECT_EQ(fifo.fetch(), 2);
    EXPECT_EQ(fifo.fetch(), -1);
}

TEST_F(PipelineProcessor, FreshProcessorHasNoFrame) {
    EXPECT_EQ(processor->getFrameData(), nullptr);
    EXPECT_EQ(processor->getUnusedResultCount(), 0);
    EXPECT_EQ(processor->getCurrentPipelineIndex(), -1);
    expectEveryNumberInOnePlace();
}

TEST_F(PipelineProcessor, FirstGetIsEmptyAndTheSecondWaitsForTheStage) {
    stage->hold(true);
    processor->process(frameOf(1));
    EXPECT_EQ(processor->getFrameData(), nullptr);  // the first call after a start never waits
    stage->waitEntered(1);
    std::atomic<bool> returned{false};
    ProcessInfo* got = nullptr;
    std::thread getter([&] {
        got = processor->getFrameData();
        returned = true;
    });
    // The frame is still in the stage: the getter cannot have it yet.
    EXPECT_FALSE(returned.load());
    stage->release();
    withinWatchdog("getFrameData", [&] { getter.join(); });
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(detectedValue(got), 1);
    EXPECT_EQ(processor->getCurrentPipelineIndex() >= 0, true);
    processor->freeFrameData();
    expectEveryNumberInOnePlace();
}

TEST_F(PipelineProcessor, ThreeFramesBeforeRenderingKeepTheTwoNewest) {
    for (uint32_t v = 1; v <= 3; ++v) processor->process(frameOf(v));
    stage->waitDelivered(3);
    EXPECT_EQ(processor->finishedQueue().size(), 2u);
    EXPECT_EQ(processor->executor().size(), 1u);  // the oldest frame was recycled
    EXPECT_EQ(processor->getFrameData(), nullptr);
    const ProcessInfo* frame = processor->getFrameData();
    EXPECT_EQ(detectedValue(frame), 2);
    // Until it is freed, the same frame is handed out again.
    EXPECT_EQ(processor->getFrameData(), frame);
    processor->freeFrameData();
    EXPECT_EQ(detectedValue(processor->getFrameData()), 3);
    processor->freeFrameData();
    expectEveryNumberInOnePlace();
}

TEST_F(PipelineProcessor, ResetFrameDrainsBeforeItIsQueued) {
    processor->process(frameOf(1));
    processor->process(frameOf(2));
    stage->waitDelivered(2);
    EXPECT_EQ(processor->getFrameData(), nullptr);
    ASSERT_NE(processor->getFrameData(), nullptr);  // this thread holds frame 1
    processor->process(frameOf(9, true));
    stage->waitDelivered(3);
    EXPECT_EQ(processor->getCurrentPipelineIndex(), -1);
    EXPECT_EQ(processor->finishedQueue().size(), 1u);  // only the reset frame; frame 2 was drained
    const ProcessInfo* frame = processor->getFrameData();
    EXPECT_EQ(detectedValue(frame), 9);
    processor->freeFrameData();
    expectEveryNumberInOnePlace();
}

TEST_F(PipelineProcessor, UnusedResultCountLeavesOutTheCurrentFrame) {
    processor->process(frameOf(1));
    processor->process(frameOf(2));
    stage->waitDelivered(2);
    processor->getFrameData();
    ASSERT_NE(processor->getFrameData(), nullptr);  // one current, one finished
    EXPECT_EQ(processor->getUnusedResultCount(), 1);
    processor->freeFrameData();
    EXPECT_EQ(processor->getUnusedResultCount(), 1);
}

TEST_F(PipelineProcessor, RandomSequenceNeverLosesOrDoublesAPipeline) {
    std::mt19937 rng(61);
    int queued = 0;
    for (int step = 0; step < 400; ++step) {
        switch (rng() % 6) {
            case 0:
            case 1:
                processor->process(frameOf(static_cast<uint32_t>(step), rng() % 10 == 0));
                ++queued;
                break;
            case 2:
                processor->getFrameData();
                break;
            case 3:
                processor->freeFrameData();
                break;
            case 4:
                processor->drain();
                break;
            default:
                processor->setWaitResult(rng() % 2 == 0);
                break;
        }
        stage->waitDelivered(queued);
        expectEveryNumberInOnePlace();
        if (HasFailure()) {
            ADD_FAILURE() << "at step " << step;
            return;
        }
    }
}

TEST_F(PipelineProcessor, DrainOnTheHoldingThreadReturns) {
    withinWatchdog("drain on the holder", [&] {
        processor->process(frameOf(1));
        processor->process(frameOf(2));
        processor->getFrameData();
        ASSERT_NE(processor->getFrameData(), nullptr);
        processor->drain();
        EXPECT_EQ(processor->getCurrentPipelineIndex(), -1);
        EXPECT_EQ(processor->executor().size(), 3u);
    });
    expectEveryNumberInOnePlace();
}

TEST_F(PipelineProcessor, DrainFromAnotherThreadWaitsForTheHoldersFree) {
    processor->process(frameOf(1));
    processor->process(frameOf(2));
    stage->waitDelivered(2);
    processor->getFrameData();
    ASSERT_NE(processor->getFrameData(), nullptr);
    std::atomic<bool> drained{false};
    std::thread other([&] {
        processor->drain();
        drained = true;
    });
    // This thread still holds its frame: drain cannot be done, and the frame
    // it holds is counted nowhere else.
    EXPECT_FALSE(drained.load());
    EXPECT_GE(processor->getCurrentPipelineIndex(), 0);
    expectEveryNumberInOnePlace();
    processor->freeFrameData();
    withinWatchdog("drain from another thread", [&] { other.join(); });
    EXPECT_TRUE(drained.load());
    EXPECT_EQ(processor->executor().size(), 3u);
    expectEveryNumberInOnePlace();
}

TEST_F(PipelineProcessor, DestructionWithFramesInFlightJoins) {
    stage->hold(true);
    processor->process(frameOf(1));
    processor->process(frameOf(2));
    stage->waitEntered(1);
    std::thread destroyer([&] { processor.reset(); });
    stage->release(2);
    withinWatchdog("destruction", [&] { destroyer.join(); });
    EXPECT_EQ(processor, nullptr);
    stage = nullptr;
}

// The real detection stage without an algorithm render engine: the frame is
// delivered marked "no detection" instead of being lost.
TEST(PipelineProcessorStage, FailingStageStillDeliversTheFrame) {
    withinWatchdog("failing stage", [] {
        EffectProcessor processor(VQE::effect_processor_create_info{});
        processor.process(frameOf(5));
        EXPECT_EQ(processor.getFrameData(), nullptr);
        const ProcessInfo* frame = processor.getFrameData();
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->noDetection);
        EXPECT_EQ(frame->taskValue, 5u);
        processor.freeFrameData();
        for (int n = 0; n < EffectProcessor::kPipelineCount; ++n) EXPECT_EQ(processor.placesOf(n), 1);
    });
}

}  // namespace

namespace {

TEST_F(PipelineProcessor, OnlyTheHoldingThreadGivesItsFrameBack) {
    processor->process(frameOf(1));
    stage->waitDelivered(1);
    processor->getFrameData();
    ASSERT_NE(processor->getFrameData(), nullptr);
    const int held = processor->getCurrentPipelineIndex();
    withinWatchdog("free from another thread", [&] { processor->freeFrameData(); });
    EXPECT_EQ(processor->getCurrentPipelineIndex(), held);  // still being drawn here
    processor->freeFrameData();
    EXPECT_EQ(processor->getCurrentPipelineIndex(), -1);
    expectEveryNumberInOnePlace();
}

}  // namespace
