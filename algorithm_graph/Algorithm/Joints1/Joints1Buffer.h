#pragma once
// Result of the joints-1 node (result type 81): a variable list of joints,
// each a normalised position, a normalised radius and a type code.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_JOINTS1 = static_cast<AlgorithmResultType>(81);

struct JointPoint {
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
    int32_t type = 0;
};

class JointInfo : public LustrinEngine::RefBase {
public:
    int32_t count = 0;
    std::vector<JointPoint> joints;  // the first min(count, size) are valid
};

class Joints1Buffer : public ZaskBuffer {
public:
    Joints1Buffer() : ZaskBuffer(RESULT_JOINTS1) {}
    LustrinEngine::SharePtr<JointInfo> info;

protected:
    ~Joints1Buffer() override = default;
};

}  // namespace Zask
