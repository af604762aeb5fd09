#pragma once
// The "main thread" of the render core: an explicit run loop that the
// embedding code pumps.
//
// Work posted to the loop (for example messages posted through
// VRC::MessageCenter::postMessage) runs only when the main thread calls
// pump() or pumpFor(), in the order it was posted.  The main thread is the one
// that called bindCurrentThread(); when none was bound, the first thread that
// pumps becomes the main thread.  Code that must run "on the main thread"
// checks isMainThread() and, when true, runs at once instead of posting.
//
// Typical embedding: the application's UI/event thread calls
// bindCurrentThread() once and pump() from its own loop (once per frame or
// per event-loop turn).  A loop that is never pumped keeps its work queued.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace VRC {

class MainRunLoop {
public:
    static MainRunLoop& instance();

    // Makes the calling thread the main thread (replacing any earlier one).
    void bindCurrentThread();
    // Forgets the main thread; the next thread that pumps becomes it.
    void unbindThread();
    bool isMainThread() const;

    // Queues work for the main thread; callable from any thread.
    void post(std::function<void()> work);

    // Runs the items queued when it is called, in order; items posted while
    // it runs wait for the next pump.  Returns the number run, or -1 when
    // called on a thread other than the main thread.
    int pump();
    // Waits up to `maxWait` for at least one queued item, then pumps.
    int pumpFor(std::chrono::milliseconds maxWait);

    size_t pendingCount() const;

private:
    MainRunLoop() = default;
    bool claimMainThread();

    mutable std::mutex m_lock;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_queue;
    std::thread::id m_mainThread;
    bool m_bound = false;
};

}  // namespace VRC
