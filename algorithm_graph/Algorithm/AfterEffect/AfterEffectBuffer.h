#pragma once
// Result of the after-effect scoring node (result type 34): the scores of the
// last scored frame.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_AFTER_EFFECT = static_cast<AlgorithmResultType>(34);

class LEScoreInfo : public LustrinEngine::RefBase {
public:
    int32_t time = 0;  // frame time handed to the module
    float score = 0.0f;
    float face_score = 0.0f;
    float quality_score = 0.0f;
    float sharepness_score = 0.0f;
    float meaningless_score = 0.0f;
    float portrait_score = 0.0f;
};

class AfterEffectBuffer : public ZaskBuffer {
public:
    AfterEffectBuffer() : ZaskBuffer(RESULT_AFTER_EFFECT) {}
    // One entry after a successful run.
    std::vector<LustrinEngine::SharePtr<LEScoreInfo>> scores;

protected:
    ~AfterEffectBuffer() override = default;
};

}  // namespace Zask
