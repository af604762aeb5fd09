#pragma once
// Result of the nail node (result type 68): the nail mask with the nail
// count, and per nail its class, box and key points.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_NAIL = static_cast<AlgorithmResultType>(68);

class NailInfo : public LustrinEngine::RefBase {
public:
    std::vector<uint8_t> mask;  // maskWidth x maskHeight bytes
    int32_t maskWidth = 0;
    int32_t maskHeight = 0;
    int32_t nailCount = 0;
};

class NailKeyPointInfo : public LustrinEngine::RefBase {
public:
    uint8_t nailClass = 0;
    float x = 0.0f;  // normalised box
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    std::vector<float> points;  // x, y pairs, normalised; the node delivers 8
};

class NailBuffer : public ZaskBuffer {
public:
    NailBuffer() : ZaskBuffer(RESULT_NAIL) {}
    LustrinEngine::SharePtr<NailInfo> info;
    std::vector<LustrinEngine::SharePtr<NailKeyPointInfo>> keyPoints;

protected:
    ~NailBuffer() override = default;
};

}  // namespace Zask
