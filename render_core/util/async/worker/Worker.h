#pragma once
// The interface of a background executor of VRC::Task objects.
//
// Producers on any thread add tasks; the worker runs them on its own thread(s).
// A worker is started once and stopped once; stop() is called by the owner,
// never from inside a task.

#include <memory>
#include <string>

#include "render_core/util/async/worker/Task.h"

namespace VRC {

class Worker {
public:
    Worker() = default;
    virtual ~Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    virtual bool start(int stackSize) = 0;
    // Takes ownership of `task`; returns the shared pointer now holding it.
    virtual std::shared_ptr<Task> addTask(Task* task) = 0;
    virtual bool addTask(std::shared_ptr<Task>& task) = 0;
    virtual void cancelTask(int id) = 0;
    virtual void stop() = 0;
    virtual bool isIdle() { return false; }

    const std::string& getName() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }

protected:
    std::string m_name = "no-name";
};

}  // namespace VRC
