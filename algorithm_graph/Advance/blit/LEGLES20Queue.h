#pragma once
// Queues of the GL blit device.  An asynchronous queue feeds a FIFO that its
// worker threads drain, each on a context of its own in the device's share
// group; a synchronous queue runs a buffer inside submit on the caller's
// thread, on its own context or on the caller's current one.
//
// A buffer that will never run (dropped by stop, put on a stopped queue,
// refused by the synchronous worker, submitted to a queue that did not make
// it) is marked failed so no waiter hangs.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "algorithm_graph/Advance/blit/GLES20Env.h"
#include "algorithm_graph/Advance/blit/LEGLESContext.h"
#include "algorithm_graph/Base/blit/LEGPUQueue.h"

namespace Zask {

class LEGLES20CommandBuffer;

struct LEGLESQueueDescriptor {
    int32_t api = 2;
    int32_t value = 0;
    LEContextHandle context = nullptr;
    bool sync = false;
    uint32_t workerCount = 1;
    bool useCurrentContext = false;
};

// Blocking FIFO of command buffers.
class LECommandQueue {
public:
    ~LECommandQueue();
    void start();
    // Dropped (and failed) once stopped.
    void put(const std::shared_ptr<LECommandBuffer>& buffer);
    // Null once stopped.
    std::shared_ptr<LECommandBuffer> take();
    // Drops (and fails) everything waiting and releases every blocked taker and putter.
    void stop();

private:
    uint32_t m_capacity = 4294967295u;
    std::mutex m_mutex;
    std::condition_variable m_notEmpty;
    std::condition_variable m_notFull;
    bool m_stopped = false;
    std::deque<std::shared_ptr<LECommandBuffer>> m_fifo;
};

class LEGLES20Queue : public LEGPUQueue {
public:
    class BlitWorker {
    public:
        BlitWorker(LEGLES20Queue* queue, const LEContextHandle& share, int32_t api, int32_t value);
        ~BlitWorker();
        void start();
        void stop();
        bool running() const { return m_thread != nullptr; }
        // Threads this worker has started so far (a restart starts a new one).
        uint32_t threadsStarted() const { return m_threadsStarted; }

    private:
        void run();

        std::atomic<bool> m_stopping{false};
        std::unique_ptr<GLES20Env> m_env;
        LEGLES20Queue* m_queue;
        std::unique_ptr<std::thread> m_thread;
        uint32_t m_threadsStarted = 0;
        std::mutex m_mutex;
    };

    class SyncBlitWorker {
    public:
        SyncBlitWorker(const LEContextHandle& share, int32_t api, int32_t value, bool useCurrentContext);
        ~SyncBlitWorker();
        void run(LEGLES20CommandBuffer* buffer);

    private:
        std::unique_ptr<GLES20Env> m_env;
        bool m_useCurrentContext;
        std::unique_ptr<LEGLESContextBinder> m_binder;
        // Group of the caller's context the env was made in (current-context workers).
        std::shared_ptr<platform::GLShareGroup> m_shareGroup;
    };

    // Process-wide source of queue ids; the first queue gets 1.
    static std::atomic<uint32_t> QueueFamily;

    explicit LEGLES20Queue(const LEGLESQueueDescriptor& descriptor);
    ~LEGLES20Queue() override;

    uint32_t queueId() const { return m_queueId; }
    bool isStarted() const { return m_started; }
    // Worker threads currently running.
    size_t runningWorkers() const;
    // Worker threads started since the queue was made.
    uint32_t threadsStarted() const;

protected:
    std::shared_ptr<LECommandBuffer> _createCommandBuffer() override;
    void _start() override;
    void _submit(std::shared_ptr<LECommandBuffer>& buffer) override;
    void _stop() override;

private:
    bool m_sync;
    std::atomic<bool> m_started{false};
    uint32_t m_queueId;
    std::unique_ptr<LECommandQueue> m_commandQueue;
    std::unique_ptr<SyncBlitWorker> m_syncWorker;
    std::vector<std::unique_ptr<BlitWorker>> m_workers;
    bool m_useCurrentContext;
};

}  // namespace Zask
