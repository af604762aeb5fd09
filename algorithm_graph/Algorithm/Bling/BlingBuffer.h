#pragma once
// Result of the bling node (result type 65): highlight corners for sparkle
// effects, each a position and a quality.

#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Math/Vector3f.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_BLING = static_cast<AlgorithmResultType>(65);

class BlingResult : public LustrinEngine::RefBase {
public:
    // Per point x (0 left to 1 right), y (0 bottom to 1 top) and a score in 0 ... 1.
    std::vector<LustrinEngine::Vector3f> points;
};

class BlingBuffer : public ZaskBuffer {
public:
    BlingBuffer() : ZaskBuffer(RESULT_BLING) {}
    LustrinEngine::SharePtr<BlingResult> result;

protected:
    ~BlingBuffer() override = default;
};

}  // namespace Zask
