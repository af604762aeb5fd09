#pragma once
// Anchors that place AR content: a trackable with a name, a kind and a
// tracking state; a point anchor with its transform; a plane anchor with its
// centre, boundary, offset, alignment and normal.  Scripts read them from the
// plane-tracking result.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Math/Vector3f.h"
#include "foundation/Thread/RefBase.h"

namespace Zask {

// How a plane lies: 100 faces down, 101 faces up, 300 any direction (its own normal).
enum LTGPlaneAlignment : int32_t {
    LTG_PLANE_ALIGNMENT_HORIZONTAL_DOWN = 100,
    LTG_PLANE_ALIGNMENT_HORIZONTAL_UP = 101,
    LTG_PLANE_ALIGNMENT_ARBITRARY = 300,
};

class LETrackable : public LustrinEngine::RefBase {
public:
    LETrackable() = default;

    std::string name;
    int32_t kind = 0;           // 1 plane, 5 point
    int32_t trackingState = 0;  // 0 none, 1 limited, 2 tracking
    bool flag0 = true;
    bool flag1 = true;
};

class LEAnchor : public LETrackable {
public:
    void setTransform(const LustrinEngine::Matrix4x4f& matrix) { transform = matrix; }
    const LustrinEngine::Matrix4x4f& getTransform() const { return transform; }

    LustrinEngine::Matrix4x4f transform;  // identity
};

class LEPlaneAnchor : public LETrackable {
public:
    void setCenter(const LustrinEngine::Vector3f& value) { center = value; }
    void setOffset(float value) { offset = value; }
    void setAlignment(LTGPlaneAlignment value) { alignment = value; }
    // A copy of `points`; the anchor's own boundary is kept as it is.
    void setBoundary(const std::vector<LustrinEngine::Vector3f>& points);
    // Only an arbitrary plane carries its own normal; the others have a fixed one.
    void setNormal(const LustrinEngine::Vector3f& value);
    // (0, -1, 0) facing down, (0, 1, 0) facing up (stored first), else the stored normal.
    LustrinEngine::Vector3f getNormal();

    const LustrinEngine::Vector3f& getCenter() const { return center; }
    float getOffset() const { return offset; }
    LTGPlaneAlignment getAlignment() const { return alignment; }
    const std::vector<LustrinEngine::Vector3f>& getBoundary() const { return boundary; }

private:
    LustrinEngine::Vector3f center;
    std::vector<LustrinEngine::Vector3f> boundary;
    LustrinEngine::Vector3f normal;
    float offset = 0.0f;
    LTGPlaneAlignment alignment = LTG_PLANE_ALIGNMENT_HORIZONTAL_UP;
};

}  // namespace Zask
