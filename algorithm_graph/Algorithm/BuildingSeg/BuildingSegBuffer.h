#pragma once
// Result of the building-segmentation node (result type 54): a byte mask of
// width x height with its shift.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_BUILDING_SEG = static_cast<AlgorithmResultType>(54);

class BuildingSegInfo : public LustrinEngine::RefBase {
public:
    int32_t width = 0;
    int32_t height = 0;
    float shiftX = 0.0f;
    float shiftY = 0.0f;
    std::vector<uint8_t> mask_data;  // width x height x channels bytes
};

class BuildingSegBuffer : public ZaskBuffer {
public:
    BuildingSegBuffer() : ZaskBuffer(RESULT_BUILDING_SEG) {}
    LustrinEngine::SharePtr<BuildingSegInfo> info;

protected:
    ~BuildingSegBuffer() override = default;
};

}  // namespace Zask
