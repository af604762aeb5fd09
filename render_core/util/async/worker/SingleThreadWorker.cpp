#include "render_core/util/async/worker/SingleThreadWorker.h"

#include <utility>
#include <vector>

namespace VRC {

namespace {
// The worker whose loop runs on this thread, if any.
thread_local const SingleThreadWorker* t_runningWorker = nullptr;
}  // namespace

SingleThreadWorker::SingleThreadWorker()
    : m_queue(std::make_unique<TaskQueue>(kDefaultCapacity, QP_BLOCK)) {}

SingleThreadWorker::SingleThreadWorker(std::unique_ptr<TaskQueue>& queue)
    : m_queue(std::move(queue)) {
    if (!m_queue) m_queue = std::make_unique<TaskQueue>(kDefaultCapacity, QP_BLOCK);
}

SingleThreadWorker::~SingleThreadWorker() {
    stop();
    m_flag = 0;
}

void SingleThreadWorker::setThreadLocalVariable(pthread_key_t key, void* value) {
    m_threadLocals[key] = value;
}

bool SingleThreadWorker::start(int stackSize) {
    int expected = STATE_CREATED;
    if (!m_state.compare_exchange_strong(expected, STATE_STARTED)) return false;
    m_thread = std::make_unique<SimpleThread<SingleThreadWorker>>(this, &SingleThreadWorker::work);
    return m_thread->start(stackSize);
}

std::shared_ptr<Task> SingleThreadWorker::addTask(Task* task) {
    std::shared_ptr<Task> shared(task);
    if (shared) addTask(shared);
    return shared;
}

bool SingleThreadWorker::addTask(std::shared_ptr<Task>& task) {
    if (!task) return false;
    task->setStatus(Task::STATUS_QUEUED);
    if (!m_queue->put(task)) {
        // The worker is stopped: nothing will ever run the task.
        task->setStatus(Task::STATUS_CANCELED);
        VQE_LOGW("SingleThreadWorker::addTask %s is stopped, task %d refused", m_name.c_str(),
                 task->getId());
        return false;
    }
    return true;
}

void SingleThreadWorker::cancelTask(int /*id*/) {}

bool SingleThreadWorker::isIdle() { return m_queue->isEmptyByExtern(); }

void SingleThreadWorker::stop() {
    if (m_state.exchange(STATE_STOPPED) != STATE_STOPPED) m_queue->stop();
    if (m_flag != 111) VQE_LOGF("SingleThreadWorker::stop m_flag!=111 =%d", m_flag);
    if (t_runningWorker == this) {
        // Called from a task: the loop ends after this task; the owner's later
        // stop() or the destructor joins the thread.
        VQE_LOGE("SingleThreadWorker::stop called on the worker thread; join deferred");
        return;
    }
    if (!m_thread) return;
    m_thread->join();
    m_thread.reset();
}

void SingleThreadWorker::work() {
    t_runningWorker = this;
    std::vector<std::pair<pthread_key_t, void*>> previous;
    previous.reserve(m_threadLocals.size());
    for (const auto& [key, value] : m_threadLocals) {
        previous.emplace_back(key, pthread_getspecific(key));
        pthread_setspecific(key, value);
    }

    while (m_state.load() != STATE_STOPPED) {
        if (m_queue->flag() != 111 || m_queue->flag2() != 111) {
            VQE_LOGF("SingleThreadWorker::work flag=%d flag2=%d", m_queue->flag(), m_queue->flag2());
            break;
        }
        std::shared_ptr<Task> task;
        const bool taken = m_queue->Take(task);
        if (m_queue->flag() != 111 || m_queue->flag2() != 111) {
            VQE_LOGF("SingleThreadWorker::work flag=%d flag2=%d", m_queue->flag(), m_queue->flag2());
            break;
        }
        if (task) {
            if (task->isCanceled()) {
                task->onCancel();
                task->setStatus(Task::STATUS_CANCELED);
            } else {
                task->setStatus(Task::STATUS_RUNNING);
                task->execute();
                task->setStatus(Task::STATUS_FINISHED);
            }
        }
        task.reset();
        if (taken) m_queue->Pop();
    }

    for (const auto& [key, value] : previous) pthread_setspecific(key, value);
    t_runningWorker = nullptr;
}

}  // namespace VRC
