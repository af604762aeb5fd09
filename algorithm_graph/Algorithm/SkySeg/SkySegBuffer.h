#pragma once
// Result of the sky-segmentation node (result type 53).

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_SKY_SEG = static_cast<AlgorithmResultType>(53);

class SkyResult : public LustrinEngine::RefBase {
public:
    int32_t width = 0;
    int32_t height = 0;
    int32_t channel = 0;
    std::vector<uint8_t> mask_data;  // width x height bytes
    bool valid = false;
};

class SkySegBuffer : public ZaskBuffer {
public:
    SkySegBuffer() : ZaskBuffer(RESULT_SKY_SEG) {}
    LustrinEngine::SharePtr<SkyResult> result;

protected:
    ~SkySegBuffer() override = default;
};

}  // namespace Zask
