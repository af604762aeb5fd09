#pragma once
// Result of the tracking-AR node (result type 32): the tracked object's pose
// and the projection.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_TRACKING_AR = static_cast<AlgorithmResultType>(32);

class TrackingArInfo : public LustrinEngine::RefBase {
public:
    int32_t status = 0;  // 1 tracked
    int32_t accuracy = 0;
    int32_t objectId = 0;
    bool isMirrored = false;
    LustrinEngine::Matrix4x4f pose;  // identity when created, zero unless tracked
    LustrinEngine::Matrix4x4f projection;
    int32_t planeImgWidth = 0;
    int32_t planeImgHeight = 0;
    // The target's plane, 3 bytes per pixel, row-major; empty unless asked for.
    std::vector<uint8_t> planeImg;
};

class TrackingArBuffer : public ZaskBuffer {
public:
    TrackingArBuffer() : ZaskBuffer(RESULT_TRACKING_AR) {}
    LustrinEngine::SharePtr<TrackingArInfo> info;

protected:
    ~TrackingArBuffer() override = default;
};

}  // namespace Zask
