#pragma once
// Result of the clothes-segmentation node (result type 24): a byte mask of
// width x height with its box in the frame and its shift.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_CLOTHES_SEG = static_cast<AlgorithmResultType>(24);

class ClothesSegInfo : public LustrinEngine::RefBase {
public:
    int32_t width = 0;
    int32_t height = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    float shiftX = 0.0f;
    float shiftY = 0.0f;
    std::vector<uint8_t> mask_data;  // width x height bytes
};

class ClothesSegBuffer : public ZaskBuffer {
public:
    ClothesSegBuffer() : ZaskBuffer(RESULT_CLOTHES_SEG) {}
    LustrinEngine::SharePtr<ClothesSegInfo> info;

protected:
    ~ClothesSegBuffer() override = default;
};

}  // namespace Zask
