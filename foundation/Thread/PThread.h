#pragma once
// ThreadWrapper over a POSIX thread with an optional explicit stack size.

#include <pthread.h>

#include <memory>

#include "foundation/Thread/ThreadWrapper.h"

namespace LustrinEngine {

class PThread : public ThreadWrapper {
public:
    explicit PThread(std::unique_ptr<ThreadTask> task);
    ~PThread() override;
    PThread(const PThread&) = delete;
    PThread& operator=(const PThread&) = delete;

    void start() override;
    void join() override;
    bool joinable() const override;
    bool isCurrent() const override;
    void setThreadName(const char* name) override;

    // Values below 1 are ignored.
    void setStackSize(int size);
    int stackSize() const { return m_stackSize; }
    bool running() const;

private:
    static void* threadMain(void* self);

    std::unique_ptr<ThreadTask> m_task;
    pthread_t m_handle{};
    bool m_hasHandle = false;
    pthread_attr_t m_attr{};
    bool m_attrInited = false;
    int m_stackSize = 0;
    bool m_running = false;  // guarded by m_endLock once the thread exists
    pthread_mutex_t m_endLock{};
    pthread_cond_t m_endSignal{};
    bool m_endLockInited = false;
    bool m_endSignalInited = false;
};

}  // namespace LustrinEngine
