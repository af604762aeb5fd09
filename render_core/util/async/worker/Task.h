#pragma once
// A unit of background work for VRC::Worker.
//
// A task is shared between the producer and the worker through
// std::shared_ptr<Task>.  The status and the cancel flag are atomics and may be
// read or written from any thread; execute() and onCancel() run on the worker
// thread only.

#include <atomic>
#include <string>

namespace VRC {

class Task {
public:
    enum Status : int {
        STATUS_CREATED = 0,
        STATUS_QUEUED = 1,
        STATUS_RUNNING = 2,
        STATUS_FINISHED = 3,
        STATUS_CANCELED = 4,
    };

    Task() = default;
    virtual ~Task() = default;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    virtual void execute() = 0;
    virtual int getId() = 0;
    // Called on the worker thread in place of execute() for a cancelled task.
    virtual void onCancel() {}

    Status getStatus() const { return static_cast<Status>(m_status.load()); }
    void setStatus(Status status) { m_status.store(status); }

    // Marks the task so that the worker calls onCancel() instead of execute()
    // when its turn comes; a task already running is not interrupted.
    void cancel() { m_canceled.store(true); }
    bool isCanceled() const { return m_canceled.load(); }

protected:
    // Free for subclasses (a description, a key, ...).
    std::string m_info;

private:
    std::atomic<int> m_status{STATUS_CREATED};
    std::atomic<bool> m_canceled{false};
};

}  // namespace VRC
