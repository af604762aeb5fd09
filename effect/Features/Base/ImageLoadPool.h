#pragma once
// The shared decoder threads of package image loaders.
//
// Sticker and makeup parts decode their frames in the background.  A thread
// per part would let a package decide how many threads the process starts
// (a sticker of a thousand parts, a thousand threads), so every loader posts
// its decodes to one fixed pool of kThreads workers instead; work runs in the
// order it was posted, so the frames asked for first decode first.
//
// A loader owns an ImageLoadPool::Queue: post() schedules one run of the
// loader's step on the pool, close() (called before the loader goes) makes
// every later run a no-op and waits for a run in progress, so no step ever
// touches a destroyed loader.  Steps of one loader may run on several workers
// at once: the step must be safe for that.

#include <functional>
#include <memory>

namespace VQE {

class ImageLoadPool {
public:
    // Decoding is bound by memory bandwidth and the frame thread's uploads,
    // not by cores: a few workers keep up with any real package.
    static constexpr int kThreads = 3;

    class Queue {
    public:
        explicit Queue(std::function<void()> step);
        ~Queue();  // closes
        Queue(const Queue&) = delete;
        Queue& operator=(const Queue&) = delete;

        // Schedules one run of the step; false when the pool cannot take work.
        bool post();
        // After it, no run starts; waits for the runs in progress.
        void close();

    private:
        struct State;
        std::shared_ptr<State> m_state;
    };

    // Workers the pool has started (at most kThreads); for tests.
    static int threadCount();
};

}  // namespace VQE
