#pragma once
// Result of the joints-2 node (result type 82): eight fixed joints with a
// detected flag each.  Coordinates are normalised (origin bottom left).

#include <cstdint>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_JOINTS2 = static_cast<AlgorithmResultType>(82);

class JointV2Info : public LustrinEngine::RefBase {
public:
    static constexpr int kPoints = 8;
    int32_t count = 0;
    float points[kPoints][2] = {};
    uint8_t detected[kPoints] = {};
};

class Joints2Buffer : public ZaskBuffer {
public:
    Joints2Buffer() : ZaskBuffer(RESULT_JOINTS2) {}
    LustrinEngine::SharePtr<JointV2Info> info;

protected:
    ~Joints2Buffer() override = default;
};

}  // namespace Zask
