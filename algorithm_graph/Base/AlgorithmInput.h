#pragma once
// Frame inputs and the structured parameter that tells a producer node which
// of them it reads.

#include <cstdint>

#include "algorithm_graph/Base/ZaskStructParam.h"
#include "algorithm_graph/Base/blit/LEBlitTypes.h"

namespace Zask {

// Key of a frame input: 0 the camera frame, 1 the scaled copy of the frame.
using AlgorithmInputSource = int32_t;

// Kind of a producer's input.
enum AlgorithmInputType : int32_t {
    DATA = 0,
};

// Payload of producer nodes.
struct AlgorithmInputInfo : TemplatedStructParam<AlgorithmInputInfo> {
    // 0 for input channels 0 to 7, 1 for channels 8 to 15.
    int32_t inputType = 0;
    // The input channel the producer reads.
    AlgorithmInputSource inputSource = 0;
};

// One frame input.  For an array input, width is the size of one element in
// bytes and height the number of elements.
struct AlgorithmInput {
    uint32_t textureId = 0;  // 0: the input has no texture
    uint32_t width = 0;
    uint32_t height = 0;
    LEPixelFormat pixelFormat = LE_PIXEL_FORMAT_INVALID;
    LERotateMode rotateMode = LE_ROTATE_0;
    LEFlipMode flipMode = LE_FLIP_NONE;
    const void* data = nullptr;  // not owned
    uint64_t dataSize = 0;
    float xScale = 1.0f;
    float yScale = 1.0f;
};

}  // namespace Zask
