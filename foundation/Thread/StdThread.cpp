#include "foundation/Thread/StdThread.h"

#include "foundation/Thread/ThreadLog.h"

namespace LustrinEngine {

ThreadWrapper* _threadWrapper_create_StdThread(std::unique_ptr<ThreadTask> task) {
    return new StdThread(std::move(task));
}

StdThread::~StdThread() {
    // Destroying a joinable std::thread terminates the process; detach instead
    // and say so, the task object stays alive with the thread.
    if (m_thread.joinable()) {
        LE_THREAD_LOG(10, "StdThread destroyed without join, detaching");
        m_thread.detach();
        m_task.release();  // the running thread still uses it
    }
}

void StdThread::start() {
    if (m_thread.joinable()) {
        LE_THREAD_LOG(10, "StdThread Has Already run!");
        return;
    }
    ThreadTask* task = m_task.get();
    m_thread = std::thread([task] { if (task && *task) (*task)(); });
}

void StdThread::join() {
    if (m_thread.joinable() && !isCurrent()) m_thread.join();
}

}  // namespace LustrinEngine
