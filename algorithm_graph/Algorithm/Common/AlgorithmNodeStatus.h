#pragma once
// Statuses of the vision-module nodes.  Every lifecycle stage answers a bit
// set; bit 0 set means success.

#include <cstdint>

namespace Zask {

enum AlgorithmNodeStatus : uint32_t {
    NODE_STATUS_SUCCESS = 1,
    // Success without a result (no face, no target); the output was cleared.
    NODE_STATUS_NO_RESULT = 129,
    // No module handle, or the module or its model cannot be made or loaded.
    NODE_STATUS_NO_MODULE = 4,
    // A module call for a batch of faces failed.
    NODE_STATUS_BATCH_FAILED = 8,
    // The input image has a pixel format the module does not take.
    NODE_STATUS_BAD_FORMAT = 16,
    // An input or the buffer container is missing.
    NODE_STATUS_INPUT_MISSING = 32,
    // Switched off by its ability parameter, or configured for another type.
    NODE_STATUS_DISABLED = 64,
    // The module's per-frame call failed, or a model load that must succeed.
    NODE_STATUS_MODULE_FAILED = 256,
    // Initialisation failed in a way particular to the node.
    NODE_STATUS_INIT_FAILED = 2048,
};

// Profiler detail keys the host-side statistics read.
constexpr int32_t PROFILER_INIT_ERROR = 1;
constexpr int32_t PROFILER_EXECUTE_ERROR = 2;

// The vision library's code for a pixel format it does not know.
constexpr int32_t kPixelFormat_Unknown = 255;

}  // namespace Zask
