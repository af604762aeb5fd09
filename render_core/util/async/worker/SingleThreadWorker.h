#pragma once
// A worker with one thread that runs queued tasks one at a time, in the order
// the queue hands them out (first in, first out with the blocking policy).
//
// Lifecycle: created (0) -> started (1) by the first start() -> stopped (2) by
// stop(), for good.  stop() wakes the thread, lets a running task finish and
// joins the thread; tasks still queued are released without running (their
// status stays "queued").  Tasks added after stop() are refused: the
// shared-pointer form returns false and the task is marked cancelled.
// Thread-local values recorded before start() are installed on the worker
// thread for its whole life and the thread's former values restored at its end.

#include <pthread.h>

#include <atomic>
#include <map>
#include <memory>

#include "render_core/util/async/worker/SimpleThread.h"
#include "render_core/util/async/worker/SyncQueue.h"
#include "render_core/util/async/worker/Worker.h"

namespace VRC {

using TaskQueue = SyncQueue<std::shared_ptr<Task>>;

class SingleThreadWorker : public Worker {
public:
    static constexpr int kDefaultCapacity = 10000;
    enum State : int { STATE_CREATED = 0, STATE_STARTED = 1, STATE_STOPPED = 2 };

    SingleThreadWorker();
    // Takes over the given queue (with its capacity and policy); a null queue
    // is replaced by a default one.
    explicit SingleThreadWorker(std::unique_ptr<TaskQueue>& queue);
    ~SingleThreadWorker() override;

    // Records a thread-specific value for the worker thread; call before start().
    void setThreadLocalVariable(pthread_key_t key, void* value);

    bool start(int stackSize) override;
    std::shared_ptr<Task> addTask(Task* task) override;
    bool addTask(std::shared_ptr<Task>& task) override;
    // Does nothing: a task is cancelled through its own cancel().
    void cancelTask(int id) override;
    void stop() override;
    // True when nothing is queued and nothing is executing.
    bool isIdle() override;

    State getState() const { return static_cast<State>(m_state.load()); }

private:
    void work();

    std::atomic<int> m_state{STATE_CREATED};
    int m_flag = 111;
    std::unique_ptr<SimpleThread<SingleThreadWorker>> m_thread;
    std::unique_ptr<TaskQueue> m_queue;
    std::map<pthread_key_t, void*> m_threadLocals;
};

}  // namespace VRC
