#pragma once
// Command buffers of the blit device.
//
// A queue makes a buffer, the buffer makes an encoder, the encoder records
// commands and hands them over on endEncoding; the buffer is submitted to its
// queue, executed on a GL context of the queue's worker and can be waited on.
// The status is written by the executing thread and read by waiters.

#include <atomic>
#include <cstdint>
#include <memory>

#include "algorithm_graph/Base/blit/LECommandEncoder.h"

namespace Zask {

enum LEBlitStatus : int32_t {
    LE_BLIT_STATUS_MADE = 0,
    LE_BLIT_STATUS_EXECUTING = 2,
    LE_BLIT_STATUS_COMPLETED = 3,
    // No execution environment, or a command failed.
    LE_BLIT_STATUS_FAILED = 4,
};

// What a blit result holds.
class LECommandBufferBase {
public:
    virtual ~LECommandBufferBase() = default;
    virtual void execute() = 0;
    virtual int32_t getBlitStatus() = 0;
    virtual void waitUntilCompleted() = 0;
};

// Public operations forward to the protected underscore operations that back
// ends override.
class LECommandBuffer : public LECommandBufferBase {
public:
    void execute() override { _execute(); }
    int32_t getBlitStatus() override { return blitStatus.load(std::memory_order_acquire); }
    void waitUntilCompleted() override { _waitUntilCompleted(); }
    std::unique_ptr<LECommandEncoder> createEncoder() { return _createEncoder(); }

protected:
    virtual void _execute() = 0;
    virtual void _waitUntilCompleted() = 0;
    virtual void _waitUntilScheduled() = 0;
    virtual std::unique_ptr<LECommandEncoder> _createEncoder() = 0;

    std::atomic<int32_t> blitStatus{LE_BLIT_STATUS_MADE};
};

}  // namespace Zask
