#pragma once
// Result of the hair node (result type 15): the hair mask with its box and
// reflection and, in colour mode, the hair-colour statistics.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_HAIR_COLOR = static_cast<AlgorithmResultType>(15);

class HairResult : public LustrinEngine::RefBase {
public:
    float rect[4] = {};  // hair box x, y, width, height, normalised
    float reflection = 0.0f;
    int32_t width = 0;  // mask size
    int32_t height = 0;
    std::vector<uint8_t> mask_data;  // at least width x height bytes, row-major
    int32_t rotateType = 0;
    int32_t outputWidth = 0;  // the module's output shape
    int32_t outputHeight = 0;
    // Colour statistics (colour mode only): lightness factor, two tones and
    // the box of the confident mask pixels.
    float mAlphal = 0.0f;
    float mAlphac = 0.0f;
    float mAlphas = 0.0f;
    float new_rect[4] = {};  // x, y, width, height, normalised
};

class HairColorBuffer : public ZaskBuffer {
public:
    HairColorBuffer() : ZaskBuffer(RESULT_HAIR_COLOR) {}
    LustrinEngine::SharePtr<HairResult> result;

protected:
    ~HairColorBuffer() override = default;
};

}  // namespace Zask
