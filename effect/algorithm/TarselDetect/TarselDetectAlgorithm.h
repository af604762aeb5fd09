#pragma once
// Detector wrapper of requirement bit 16: QR and round codes, published under
// "tarsel" as one shared record.  Scanning normally runs on this wrapper's own
// thread: intake copies the frame and wakes the thread, and a frame that
// arrives while a scan runs is dropped (never queued), so the frame thread
// pays at most one copy.  The synchronous flag of the extra parameters scans
// on the calling thread instead.
//
// One recursive lock guards the scanner, the pending frame and the flags; the
// scanning thread holds it for the whole scan, which is what makes intake
// (a try-lock) drop frames.  The shared record has its own mutex: readers
// hold it while they read the codes.  Status message 24 tells the app when
// something was found, unless the app muted it with message 22 (0).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "effect/base/CpuImageBuffer.h"
#include "effect/base/VqeAlgorithmArrayExtParam.h"
#include "effect/effect_framework/algorithm/AlgorithmBase.h"
#include "effect/effect_framework/algorithm/AlgorithmResultTarsel.h"
#include "effect/effect_framework/algorithm/AlgorithmTask.h"
#include "render_core/util/async/worker/SimpleThread.h"
#include "render_core/util/message/MessageCenter.h"

namespace VQE {

// True when the region lies inside the frame with a positive size.
bool checkExtParam(const vqe_tarsel_detect_ext_param_st& param);

class TarselDetectAlgorithm : public AlgorithmBase, public VRC::Receiver {
public:
    static constexpr int kInitFailed = -41;
    static constexpr int kStatusMessage = 24;
    static constexpr int kSteerMessage = 22;
    static constexpr int kStatusFound = 1;
    static constexpr int kStatusBadRegion = 2;

    struct InputFrame {
        LustrinEngine::SharePtr<CpuImageBuffer> image;
        vqe_tarsel_detect_ext_param_st param;
    };

    // The algorithm system runs this task; the scan itself happens elsewhere.
    class TarselDetectTask : public AlgorithmTask {
    public:
        int getId() override { return 1; }
        void doExecute() override {}
    };

    TarselDetectAlgorithm();
    ~TarselDetectAlgorithm() override;
    const char* getClassName() const override { return "TarselDetectAlgorithm"; }

    // Registers the creator for requirement bit 16; returns 1.
    static int registerAlgorithm();

    int init(ResourceFinder* finder) override;
    void release() override;
    const std::string getHandleKey() override { return "tarsel"; }
    int getAdditionalResources(const char* const*& list) override;
    int process(const uint8_t* data, int32_t width, int32_t height, int32_t rotation, int32_t pixelFormat,
                VRC::CBundle& bundle, float scaleX, float scaleY, EffectInterface* effect) override;
    int processTask(AlgorithmFrameTask* frameTask, EffectInterface* effect, CpuImageBuffer* image) override;
    AlgorithmTask* generateTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                VRC::CBundle& bundle, double timestamp, float scaleX, float scaleY) override;
    void SetResult(VRC::CBundle& bundle) override;
    algorithm_internal_result_st* getResult(int slot) override;
    std::unique_ptr<algorithm_internal_result_st> copyResultBuffer() override { return nullptr; }

    bool Update(unsigned int msgId, long first, long second, const char* text) override;

    // The worker thread's body.
    void execute();
    void doExecute(const InputFrame& frame);
    void setDecodeHint(const vqe_tarsel_detect_ext_param_st& param);
    void ntfClient(int status);

    // Test and diagnostic access.
    const std::shared_ptr<algorithm_result_tarsel_st>& sharedResult() const { return m_sharedResult; }
    bool muted() const { return m_mute.load(); }
    bool hasScanThread() const { return m_scanWorker != nullptr; }
    // Waits (up to `timeoutMs`) until no frame is pending and no scan runs.
    bool waitIdle(int timeoutMs);

private:
    struct WorkerDeleter {
        void operator()(SimpleThread<TarselDetectAlgorithm>* thread) const;
    };
    vqe_tarsel_detect_ext_param_st currentParam() const;

    void* m_scanner = nullptr;
    std::shared_ptr<algorithm_result_tarsel_st> m_sharedResult;
    std::recursive_mutex m_lock;
    std::unique_ptr<SimpleThread<TarselDetectAlgorithm>, WorkerDeleter> m_scanWorker;
    std::condition_variable_any m_signal;
    // Signalled when a pending frame has been scanned (for waitIdle).
    std::condition_variable_any m_idle;
    InputFrame m_input;
    bool m_stop = false;
    bool m_framePending = false;
    std::atomic<bool> m_mute{false};
    // Pixel format of the frame being taken in (set by process/processTask).
    int32_t m_intakeFormat = 0;
};

}  // namespace VQE
