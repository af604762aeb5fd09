#pragma once
// Result of the action-detection node (result type 64): one item per
// detected person with its static and sequence action bits.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_ACTION_DETECT = static_cast<AlgorithmResultType>(64);

class ActionDetectInfo : public LustrinEngine::RefBase {
public:
    int32_t ID = 0;
    int32_t index = 0;
    uint64_t staticAction = 0;
    uint64_t sequenceAction = 0;
};

class ActionDetectBuffer : public ZaskBuffer {
public:
    ActionDetectBuffer() : ZaskBuffer(RESULT_ACTION_DETECT) {}
    std::vector<LustrinEngine::SharePtr<ActionDetectInfo>> items;

protected:
    ~ActionDetectBuffer() override = default;
};

}  // namespace Zask
