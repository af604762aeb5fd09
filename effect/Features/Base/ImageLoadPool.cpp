#include "effect/Features/Base/ImageLoadPool.h"

#include <condition_variable>
#include <mutex>

#include "foundation/Thread/ThreadPool.h"

namespace VQE {

namespace {

// Made on first use and never destroyed: loaders may still close at exit.
LustrinEngine::ThreadPool& pool() {
    static LustrinEngine::ThreadPool* shared = [] {
        auto* p = new LustrinEngine::ThreadPool(ImageLoadPool::kThreads);
        p->run();
        return p;
    }();
    return *shared;
}

}  // namespace

struct ImageLoadPool::Queue::State {
    std::mutex mutex;
    std::condition_variable idle;
    bool open = true;
    int running = 0;
    std::function<void()> step;
};

ImageLoadPool::Queue::Queue(std::function<void()> step) : m_state(std::make_shared<State>()) {
    m_state->step = std::move(step);
}

ImageLoadPool::Queue::~Queue() { close(); }

bool ImageLoadPool::Queue::post() {
    std::shared_ptr<State> state = m_state;
    auto queued = pool().commit(0, [state] {
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (!state->open) return;
            ++state->running;
        }
        // Counted out however the step ends, so close() never waits forever.
        struct Done {
            State& s;
            ~Done() {
                std::lock_guard<std::mutex> lock(s.mutex);
                if (--s.running == 0) s.idle.notify_all();
            }
        } done{*state};
        state->step();
    });
    return queued.valid();
}

void ImageLoadPool::Queue::close() {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    m_state->open = false;
    m_state->idle.wait(lock, [this] { return m_state->running == 0; });
}

int ImageLoadPool::threadCount() { return pool().getThreadCount(); }

}  // namespace VQE
