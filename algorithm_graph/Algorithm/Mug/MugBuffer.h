#pragma once
// Result of the mug node (result type 19): the detected cups.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_MUG = static_cast<AlgorithmResultType>(19);

class MugResult : public LustrinEngine::RefBase {
public:
    int32_t ID = -1;
    // Normalised box: x, y (bottom-left origin), width, height.
    float mug_region[4] = {};
    // The four corners, normalised with a bottom-left origin.
    std::vector<LustrinEngine::Vector2f> points;
    float prob = 0.0f;
};

class MugBuffer : public ZaskBuffer {
public:
    MugBuffer() : ZaskBuffer(RESULT_MUG) {}
    std::vector<LustrinEngine::SharePtr<MugResult>> mugs;

protected:
    ~MugBuffer() override = default;
};

}  // namespace Zask
