#pragma once
// One operating-system thread behind a small interface.
//
// A wrapper owns the task it runs.  It is created stopped, started once,
// joined, then destroyed; destroying a started wrapper without joining it is
// a caller error (the thread pool always joins first).

#include <functional>
#include <memory>

namespace LustrinEngine {

using ThreadTask = std::function<void()>;

class ThreadWrapper {
public:
    virtual void start() = 0;
    virtual void join() = 0;
    virtual bool joinable() const = 0;
    virtual bool isCurrent() const = 0;
    virtual void setThreadName(const char* name) = 0;
    virtual ~ThreadWrapper() = default;
};

// Both take ownership of the task and return a wrapper that is not started.
ThreadWrapper* _threadWrapper_create_PThread(int stackSize, std::unique_ptr<ThreadTask> task);
ThreadWrapper* _threadWrapper_create_StdThread(std::unique_ptr<ThreadTask> task);

}  // namespace LustrinEngine
