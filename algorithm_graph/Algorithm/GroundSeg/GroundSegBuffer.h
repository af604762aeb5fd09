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
    int32_t width = 0;  // mask size
    int32_t height = 0;
    int32_t srcWidth = 0;  // source image size
    int32_t srcHeight = 0;
    std::vector<uint8_t> mask;  // width x height bytes
};

class GroundSegBuffer : public ZaskBuffer {
public:
    GroundSegBuffer() : ZaskBuffer(RESULT_GROUND_SEG) {}
    LustrinEngine::SharePtr<GroundSegResult> result;

protected:
    ~GroundSegBuffer() override = default;
};

}  // namespace Zask
