#pragma once
// Persistent AR hits over the SLAM node's per-frame planes and anchors.  AR
// components ask for a hit in a slot (a screen ray against tracked planes, or
// the tracked anchors), call update every frame so active hits follow their
// plane or anchor, and read the hit list.  The hold counter marks a pending
// hit request: while it is above 0, shouldUpdate is false.
//
// The toolkit reads the SLAM result of the node the component names through
// the current pipeline's result store.  Everything but the hold counter runs
// on the frame thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "algorithm_graph/Algorithm/TarnSlam/LETrackable.h"
#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Math/Vector3f.h"
#include "foundation/Thread/RefBase.h"

namespace LustrinEngine {
class LEAlgorithmResult;
}

namespace Zask {

class SlamHitResult : public LustrinEngine::RefBase {
public:
    SlamHitResult() = default;
    ~SlamHitResult() override = default;

    int32_t index = 0;
    std::string trackableName;
    LustrinEngine::Matrix4x4f offsetMatrix;     // identity
    LustrinEngine::Matrix4x4f trackableMatrix;  // identity
    bool valid = false;
    bool active = false;
    bool planeHit = false;
};

class SlamToolkit : public LETrackable {
public:
    SlamToolkit() = default;
    ~SlamToolkit() override = default;

    // The hold counter stands in for the reference count: releasing never
    // frees the toolkit (its manager deletes it) and never goes below 0.
    void retain() override;
    void release() override;
    int getRefCount() const override { return m_holdCount.load(); }
    bool shouldUpdate() const { return m_holdCount.load() == 0; }

    // Active hits follow their plane (centre moves both matrices) or anchor.
    void update(LustrinEngine::LEAlgorithmResult* result, std::string nodeName);
    // Plane hits along the ray into slot `index`; false when there is no
    // tracking SLAM result or the ray misses a tracked plane.
    bool rayCastHit(int index, const LustrinEngine::Vector3f& origin, const LustrinEngine::Vector3f& direction,
                    LustrinEngine::LEAlgorithmResult* result, std::string nodeName);
    // Tracked anchors into slot `index`; x and y are not used.
    bool hitTest(int index, float x, float y, LustrinEngine::LEAlgorithmResult* result, std::string nodeName);
    // The ray against normal . p + offset = 0, in front of the origin.
    bool rayHitPlane(const LustrinEngine::Vector3f& origin, const LustrinEngine::Vector3f& direction,
                     const LustrinEngine::Vector3f& normal, float offset, LustrinEngine::Vector3f& point);

    std::vector<std::shared_ptr<SlamHitResult>>& getHitResults() { return m_hitResults; }

private:
    std::vector<std::shared_ptr<SlamHitResult>> m_hitResults;
    std::atomic<int32_t> m_holdCount{0};
};

}  // namespace Zask
