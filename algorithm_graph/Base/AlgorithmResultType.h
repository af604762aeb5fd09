#pragma once
// Kinds of result buffers.  Values from 10 to 119 are the algorithm-specific
// kinds of the registration table; each names one buffer class.

#include <cstdint>
#include <functional>

namespace Zask {

enum AlgorithmResultType : int32_t {
    RESULT_INVALID = -1,
    RESULT_INPUT = 0,
    RESULT_IMAGE = 1,
    RESULT_TEXTURE = 2,
    RESULT_BLIT_IMAGE = 3,
    RESULT_GAN_IMAGE = 4,
    RESULT_GAN_IMAGE_ARRAY = 5,
    RESULT_BLIT_TEXTURE = 6,
    RESULT_ARRAY = 7,
    RESULT_FACE = 8,
};

struct AlgorithmResultTypeHash {
    size_t operator()(AlgorithmResultType type) const { return std::hash<int32_t>()(type); }
};

// Slot under which producers keep buffers no output table names.
constexpr uint32_t kHiddenBufferSlot = 0xFFFFFFFFu;

// The input slot the texture blitter reads.
constexpr uint32_t INPUT_0 = 0;

}  // namespace Zask
