#pragma once
// Result of the hair node (result type 15): the hair mask with its box,
// reflection and, when the node refines a second box, its alpha values.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_HAIR_COLOR = static_cast<AlgorithmResultType>(15);

class HairResult : public LustrinEngine::RefBase {
public:
    float x = 0.0f;  // normalised box
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float reflection = 0.0f;
    int32_t maskWidth = 0;
    int32_t maskHeight = 0;
    std::vector<uint8_t> mask;  // maskWidth x maskHeight bytes
    int32_t rotateType = 0;
    float mAlphal = 0.0f;
    float mAlphac = 0.0f;
    float mAlphas = 0.0f;
    float x2 = 0.0f;  // second box, normalised
    float y2 = 0.0f;
    float width2 = 0.0f;
    float height2 = 0.0f;
};

class HairColorBuffer : public ZaskBuffer {
public:
    HairColorBuffer() : ZaskBuffer(RESULT_HAIR_COLOR) {}
    LustrinEngine::SharePtr<HairResult> result;

protected:
    ~HairColorBuffer() override = default;
};

}  // namespace Zask
