#pragma once
// Wraps a callable and its arguments (a member function with its object, a
// lambda, a free function) into a thread wrapper that is not started yet.

#include <functional>
#include <memory>
#include <tuple>
#include <utility>

#include "foundation/Thread/ThreadWrapper.h"

namespace LustrinEngine {

class ThreadFactory {
public:
    template <class F, class... Args>
    static std::unique_ptr<ThreadTask> makeTask(F&& f, Args&&... args) {
        return std::make_unique<ThreadTask>(
            [fn = std::forward<F>(f), tup = std::make_tuple(std::forward<Args>(args)...)]() mutable {
                std::apply(fn, tup);
            });
    }

    template <class F, class... Args>
    static ThreadWrapper* createPThread(int stackSize, F&& f, Args&&... args) {
        return _threadWrapper_create_PThread(
            stackSize, makeTask(std::forward<F>(f), std::forward<Args>(args)...));
    }

    template <class F, class... Args>
    static ThreadWrapper* createStdThread(F&& f, Args&&... args) {
        return _threadWrapper_create_StdThread(makeTask(std::forward<F>(f), std::forward<Args>(args)...));
    }
};

}  // namespace LustrinEngine
