#pragma once

#include <functional>

namespace LustrinEngine {

// One queued unit of work of a ThreadPool.
struct LETask {
    std::function<void()> func;
    int tag = 0;
};

}  // namespace LustrinEngine
