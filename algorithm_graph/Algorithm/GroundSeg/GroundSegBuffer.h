#pragma once
// Result of the ground-segmentation node (result type 85): a byte mask of
// the ground plane with the size of the image it was computed on.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_GROUND_SEG = static_cast<AlgorithmResultType>(85);

class GroundSegResult : public LustrinEngine::RefBase {
public:
    int32_t width = 0;  // mask size: 128 x 224 after a run
    int32_t height = 0;
    int32_t srcImageWidth = 0;  // source image size
    int32_t srcImageHeight = 0;
    std::vector<uint8_t> mask_data;  // width x height probabilities as 32-bit floats
};

class GroundSegBuffer : public ZaskBuffer {
public:
    GroundSegBuffer() : ZaskBuffer(RESULT_GROUND_SEG) {}
    LustrinEngine::SharePtr<GroundSegResult> result;

protected:
    ~GroundSegBuffer() override = default;
};

}  // namespace Zask
