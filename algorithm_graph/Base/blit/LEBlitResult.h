#pragma once
// The command buffer of one submitted blit; empty when nothing was submitted.

#include <memory>

#include "algorithm_graph/Base/blit/LECommandBuffer.h"

namespace Zask {

struct LEBlitResult {
    std::shared_ptr<LECommandBufferBase> commandBuffer;

    // Returns at once when nothing was submitted.
    void waitUntilCompleted() const {
        if (commandBuffer) commandBuffer->waitUntilCompleted();
    }
};

}  // namespace Zask
