#pragma once
// Result of the tracking-AR node (result type 32): the tracked object's pose
// and the projection.

#include <cstdint>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_TRACKING_AR = static_cast<AlgorithmResultType>(32);

class TrackingArInfo : public LustrinEngine::RefBase {
public:
    int32_t objectId = 0;
    int32_t status = 0;  // 1 tracked
    float accuracy = 0.0f;
    bool mirrored = false;
    float pose[16] = {};  // zero unless tracked
    float projection[16] = {};
};

class TrackingArBuffer : public ZaskBuffer {
public:
    TrackingArBuffer() : ZaskBuffer(RESULT_TRACKING_AR) {}
    LustrinEngine::SharePtr<TrackingArInfo> info;

protected:
    ~TrackingArBuffer() override = default;
};

}  // namespace Zask
