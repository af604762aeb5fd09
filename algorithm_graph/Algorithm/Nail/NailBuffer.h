#pragma once
// Result of the nail node (result type 68): the nail mask with the nail
// count, and per nail its class, box and key points.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_NAIL = static_cast<AlgorithmResultType>(68);

class NailInfo : public LustrinEngine::RefBase {
public:
    int32_t width = 0;  // size of `alpha`
    int32_t height = 0;
    int32_t nailRtNum = 0;       // nails with key points
    std::vector<uint8_t> alpha;  // width x height bytes
};

class NailKeyPointInfo : public LustrinEngine::RefBase {
public:
    float nailRect[4] = {};                     // x, y, width, height, normalised
    std::vector<LustrinEngine::Vector2f> kpts;  // 8, normalised
    uint8_t cls = 0;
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
