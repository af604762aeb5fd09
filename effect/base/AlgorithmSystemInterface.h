#pragma once
// What the effect manager needs of the algorithm side (the detection tasks and
// the algorithm graph).  The algorithm system implements it; until one is
// attached the manager treats the algorithm side as absent and answers -9
// where a Part of the frame needs it.

#include <cstdint>
#include <string>

#include "effect/base/VqeRequirement.h"

namespace VRC {
class CBundle;
}
namespace VQS {
class VqeEventSystem;
}

class ResourceFinder;

namespace VQE {

class AlgorithmSystemInterface {
public:
    virtual ~AlgorithmSystemInterface() = default;

    // 0 or a negative code; a failure ends the instance's init with it.
    virtual int init(ResourceFinder* finder, const std::string& deviceName, VQS::VqeEventSystem* eventSystem) = 0;
    // Brings the running algorithms in line with the requirement.
    virtual int refreshAlgorithm(const VqeRequirement& requirement) = 0;
    virtual void setDisplayMetric(int32_t /*width*/, int32_t /*height*/) {}
    // The bits of the requirement the algorithm graph runs itself (handed on without them).
    virtual VqeRequirement graphRequirement(const VqeRequirement& /*requirement*/) { return VqeRequirement(); }
    // Analyses one RGBA (or `format`) CPU frame into the bundle.
    virtual int processWithBuffer(const uint8_t* data, int32_t width, int32_t height, int32_t orientation,
                                  int32_t format, VRC::CBundle& bundle, float scaleX, float scaleY) = 0;
    // Analyses one GPU frame (texture of the pre-process size or the source).
    virtual int processTexture(uint32_t /*textureId*/, int32_t /*width*/, int32_t /*height*/,
                               int32_t /*orientation*/, const VqeRequirement& /*requirement*/,
                               VRC::CBundle& /*bundle*/) {
        return 0;
    }
    virtual void resetAlgorithmConfig() {}
    virtual void destroyAlgorithm() {}
    virtual int setReplayMode(int32_t /*mode*/, const std::string& /*name*/) { return 0; }
    virtual int32_t getReplayMode() { return 0; }
};

}  // namespace VQE
