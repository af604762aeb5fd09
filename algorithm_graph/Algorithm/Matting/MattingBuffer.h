#pragma once
// Result of the portrait matting nodes (result type 16): the alpha mask of
// the portrait, a snapshot verdict and the portrait rectangle.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_MATTING = static_cast<AlgorithmResultType>(16);

class MattingResult : public LustrinEngine::RefBase {
public:
    int32_t width = 0;  // alpha mask size
    int32_t height = 0;
    std::vector<uint8_t> mask_data;  // width x height bytes, row-major
    int32_t take_this = 0;           // snapshot verdict: 0 none, 1 false, 2 true
    float rect[4] = {};              // portrait x, y, width, height, normalised
};

class MattingBuffer : public ZaskBuffer {
public:
    MattingBuffer() : ZaskBuffer(RESULT_MATTING) {}
    LustrinEngine::SharePtr<MattingResult> info;

protected:
    ~MattingBuffer() override = default;
};

}  // namespace Zask
