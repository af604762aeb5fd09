#pragma once
// Result of the head-segmentation node (result type 26): one mask per head
// with the affine matrix from the image to the mask and the two scales.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_HEAD_SEG = static_cast<AlgorithmResultType>(26);

class HeadSegInfo : public LustrinEngine::RefBase {
public:
    std::vector<uint8_t> mask;  // width x height x channels bytes
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;
    std::vector<float> affine;  // 2 x 3, row by row
    float scale[2] = {};
};

class HeadSegBuffer : public ZaskBuffer {
public:
    HeadSegBuffer() : ZaskBuffer(RESULT_HEAD_SEG) {}
    std::vector<LustrinEngine::SharePtr<HeadSegInfo>> heads;

protected:
    ~HeadSegBuffer() override = default;
};

}  // namespace Zask
