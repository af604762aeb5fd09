#pragma once
// Result of the teeth node (result type 67): eight teeth points per face.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_TEETH = static_cast<AlgorithmResultType>(67);

class TeethInfo : public LustrinEngine::RefBase {
public:
    int32_t faceCount = 0;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    int32_t faceId = 0;
    std::vector<float> points;  // x, y pairs; the node delivers 8
};

class TeethBuffer : public ZaskBuffer {
public:
    TeethBuffer() : ZaskBuffer(RESULT_TEETH) {}
    // A null entry is a face the node left without teeth.
    std::vector<LustrinEngine::SharePtr<TeethInfo>> faces;

protected:
    ~TeethBuffer() override = default;
};

}  // namespace Zask
