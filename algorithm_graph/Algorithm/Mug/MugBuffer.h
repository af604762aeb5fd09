#pragma once
// Result of the mug node (result type 19): the detected cups.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_MUG = static_cast<AlgorithmResultType>(19);

class MugResult : public LustrinEngine::RefBase {
public:
    int32_t id = 0;
    float prob = 0.0f;
    float x = 0.0f;  // normalised box
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float points[4][2] = {};  // normalised
};

class MugBuffer : public ZaskBuffer {
public:
    MugBuffer() : ZaskBuffer(RESULT_MUG) {}
    std::vector<LustrinEngine::SharePtr<MugResult>> mugs;

protected:
    ~MugBuffer() override = default;
};

}  // namespace Zask
