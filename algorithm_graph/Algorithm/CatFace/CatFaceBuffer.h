#pragma once
// Cat faces as the effect side's converter of older detection results hands
// them to the scene engine (no graph node makes them): one record per face.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

class CatFace : public LustrinEngine::RefBase {
public:
    float rect[4] = {};  // x, y, width, height
    float score = 0.0f;
    std::vector<LustrinEngine::Vector2f> points_array;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    int32_t ID = -1;
    uint32_t action = 0;
};

class CatFaceBuffer : public ZaskBuffer {
public:
    // No graph output kind: the converter stores it under its algorithm type.
    CatFaceBuffer() : ZaskBuffer(RESULT_INVALID, NoTypeCheck{}) {}
    std::vector<LustrinEngine::SharePtr<CatFace>> faces;

protected:
    ~CatFaceBuffer() override = default;
};

}  // namespace Zask
