#pragma once
// A queue of the blit device: makes command buffers and executes submitted
// ones, on a worker thread or synchronously on the submitting thread.
// Public operations forward to the protected underscore operations.

#include <memory>

#include "algorithm_graph/Base/blit/LECommandBuffer.h"

namespace Zask {

class LEGPUQueue {
public:
    virtual ~LEGPUQueue() = default;

    // Null while the queue is not started.
    std::shared_ptr<LECommandBuffer> createCommandBuffer() { return _createCommandBuffer(); }
    void start() { _start(); }
    void submit(std::shared_ptr<LECommandBuffer>& buffer) { _submit(buffer); }
    void stop() { _stop(); }

protected:
    virtual std::shared_ptr<LECommandBuffer> _createCommandBuffer() = 0;
    virtual void _start() = 0;
    virtual void _submit(std::shared_ptr<LECommandBuffer>& buffer) = 0;
    virtual void _stop() = 0;
};

}  // namespace Zask
