#pragma once
// Result of the plane-tracking SLAM node (result type 17): the track status,
// the tracker's handle, the trackables found so far (planes among them) and
// the last touch on a plane.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_SLAM_TARN = static_cast<AlgorithmResultType>(17);

class LETrackable : public LustrinEngine::RefBase {
public:
    static constexpr int32_t kPlaneAnchor = 1;
    explicit LETrackable(int32_t type) : m_type(type) {}
    int32_t getType() const { return m_type; }

private:
    int32_t m_type;
};

class LEPlaneAnchor : public LETrackable {
public:
    // Horizontal planes face down (1) or up (2); any other alignment keeps
    // the normal it was given.
    enum Alignment : int32_t { kFree = 0, kHorizontalDown = 1, kHorizontalUp = 2 };

    LEPlaneAnchor() : LETrackable(kPlaneAnchor) {}
    void getNormal(float out[3]) const {
        out[0] = alignment == kFree ? normal[0] : 0.0f;
        out[1] = alignment == kHorizontalDown ? -1.0f : alignment == kHorizontalUp ? 1.0f : normal[1];
        out[2] = alignment == kFree ? normal[2] : 0.0f;
    }

    int32_t alignment = kFree;
    float normal[3] = {};
    float offset = 0.0f;
};

class SlamTouchInfo : public LustrinEngine::RefBase {
public:
    float worldTransform[16] = {};  // column-major
    // Set by the node with a new touch; the adapter clears it once handled.
    bool touchDirty = false;
    float touchX = 0.0f;
    float touchY = 0.0f;
};

class SlamResult : public LustrinEngine::RefBase {
public:
    int32_t trackStatus = -1;
    void* handle = nullptr;  // the tracker, not owned
    std::vector<LustrinEngine::SharePtr<LETrackable>> trackables;
    LustrinEngine::SharePtr<SlamTouchInfo> touch;
};

class SlamBuffer : public ZaskBuffer {
public:
    SlamBuffer() : ZaskBuffer(RESULT_SLAM_TARN) {}
    LustrinEngine::SharePtr<SlamResult> result;

protected:
    ~SlamBuffer() override = default;
};

}  // namespace Zask
