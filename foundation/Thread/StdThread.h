#pragma once
// ThreadWrapper over std::thread.  Started at most once; joined before it is destroyed.

#include <memory>
#include <thread>

#include "foundation/Thread/ThreadWrapper.h"

namespace LustrinEngine {

class StdThread : public ThreadWrapper {
public:
    explicit StdThread(std::unique_ptr<ThreadTask> task) : m_task(std::move(task)) {}
    ~StdThread() override;

    void start() override;
    void join() override;
    bool joinable() const override { return m_thread.joinable(); }
    bool isCurrent() const override { return m_thread.get_id() == std::this_thread::get_id(); }
    void setThreadName(const char*) override {}

private:
    std::unique_ptr<ThreadTask> m_task;
    std::thread m_thread;
};

}  // namespace LustrinEngine
