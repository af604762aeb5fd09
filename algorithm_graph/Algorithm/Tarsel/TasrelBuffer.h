#pragma once
// Decoded codes of the code scan as the effect side's converter of older
// detection results hands them to the scene engine (no graph node makes
// them), with the scan's factor.

#include <cstdint>
#include <string>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

class TasrelInfo : public LustrinEngine::RefBase {
public:
    int32_t type = 0;
    std::string text;
    std::vector<LustrinEngine::Vector2f> points;
};

class TasrelBuffer : public ZaskBuffer {
public:
    // No graph output kind: the converter stores it under its algorithm type.
    TasrelBuffer() : ZaskBuffer(RESULT_INVALID, NoTypeCheck{}) {}
    std::vector<LustrinEngine::SharePtr<TasrelInfo>> codes;
    float factor = 0.0f;

protected:
    ~TasrelBuffer() override = default;
};

}  // namespace Zask
