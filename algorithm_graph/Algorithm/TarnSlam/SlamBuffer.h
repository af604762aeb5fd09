#pragma once
// Result of the plane-tracking node (result type 17): the camera pose and
// projection, feature points, light estimate, anchors on the tracked plane,
// the touch that placed them, and the tracked circle.  Records are made once
// and reused every frame.  Consumers such as ground segmentation read the
// result and may hand the tracker handle back to the tracker.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Algorithm/TarnSlam/LETrackable.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_SLAM = static_cast<AlgorithmResultType>(17);

class SlamTouchInfo : public LustrinEngine::RefBase {
public:
    LustrinEngine::Matrix4x4f worldTransform;  // identity
    bool touchDirty = false;
    float touchX = 0.5f;
    float touchY = 0.5f;
};

class SlamResult : public LustrinEngine::RefBase {
public:
    bool valid = false;
    LustrinEngine::Matrix4x4f projection;  // identity
    LustrinEngine::Matrix4x4f view;
    float colorCorrection[4] = {};
    bool enable = false;
    int32_t trackStatus = -1;
    bool hitPlane = false;
    bool hitPoint = false;
    bool planeUpdate = false;
    int32_t sizeOfFeaturePoints = 0;
    std::vector<float> featurePoints;  // x, y per point
    std::vector<float> depths;         // one per point, with depth only
    bool withDepth = false;
    int32_t planeDetected = 0;
    int32_t trackingStateReason = 0;
    std::vector<LustrinEngine::SharePtr<LETrackable>> anchors;
    std::vector<LustrinEngine::SharePtr<LETrackable>> hitResults;
    LustrinEngine::SharePtr<SlamTouchInfo> touchInfo;
    void* tracker = nullptr;  // not owned
    LustrinEngine::Matrix4x4f planeTransform;
};

class SlamCircle : public LustrinEngine::RefBase {
public:
    int32_t ID = 0;
    float radius = 0.0f;
    float position[3] = {};
    float normal[3] = {};
    bool hasEllipse = false;
};

class SlamBuffer : public ZaskBuffer {
public:
    SlamBuffer() : ZaskBuffer(RESULT_SLAM) {}
    LustrinEngine::SharePtr<SlamResult> result;
    LustrinEngine::SharePtr<SlamCircle> circle;

protected:
    ~SlamBuffer() override = default;
};

}  // namespace Zask
