#pragma once
// Results of the action nodes: per-person action bit sets of the static and
// sequence models (result type 64), and per-person recognised action labels
// with their scores (result type 100).

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_ACTION_DETECT = static_cast<AlgorithmResultType>(64);
constexpr AlgorithmResultType RESULT_ACTION_RECOGNITION = static_cast<AlgorithmResultType>(100);

class ActionDetectInfo : public LustrinEngine::RefBase {
public:
    int32_t ID = -1;     // the person's skeleton id
    int32_t index = -1;  // the person's position in the skeleton buffer
    int64_t staticResult = 0;
    int64_t sequenceResult = 0;
};

class ActionDetectBuffer : public ZaskBuffer {
public:
    ActionDetectBuffer() : ZaskBuffer(RESULT_ACTION_DETECT) {}
    std::vector<LustrinEngine::SharePtr<ActionDetectInfo>> actions;

protected:
    ~ActionDetectBuffer() override = default;
};

class ActionRecognitionInfo : public LustrinEngine::RefBase {
public:
    bool isValid = false;
    int32_t actionLabel = -1;
    float actionScore = 0.0f;
};

class ActionRecognitionBuffer : public ZaskBuffer {
public:
    ActionRecognitionBuffer() : ZaskBuffer(RESULT_ACTION_RECOGNITION) {}
    bool valid = false;
    std::vector<LustrinEngine::SharePtr<ActionRecognitionInfo>> actions;

protected:
    ~ActionRecognitionBuffer() override = default;
};

}  // namespace Zask
