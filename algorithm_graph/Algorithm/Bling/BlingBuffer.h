#pragma once
// Result of the bling node (result type 65): highlight corners for sparkle
// effects, each a position and a quality.

#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_BLING = static_cast<AlgorithmResultType>(65);

struct BlingCorner {
    float x = 0.0f;
    float y = 0.0f;
    float quality = 0.0f;
};

class BlingResult : public LustrinEngine::RefBase {
public:
    std::vector<BlingCorner> corners;
};

class BlingBuffer : public ZaskBuffer {
public:
    BlingBuffer() : ZaskBuffer(RESULT_BLING) {}
    LustrinEngine::SharePtr<BlingResult> result;

protected:
    ~BlingBuffer() override = default;
};

}  // namespace Zask
