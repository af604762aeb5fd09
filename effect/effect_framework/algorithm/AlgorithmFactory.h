#pragma once
// Process-wide registry from requirement bits to wrapper creators.  Keys are
// compared exactly, so only the one-bit sets the system asks with are found.
// Creators run under the registry lock and must not call the factory.

#include <functional>
#include <memory>

#include "effect/effect_framework/algorithm/AlgorithmInterface.h"

namespace VQE {

class AlgorithmFactory {
public:
    using Creator = std::function<AlgorithmInterface*()>;

    // Replaces any creator registered for the same bits.
    static void registerAlgorithm(const AlgorithmBits& bits, Creator creator);
    // A new wrapper for exactly these bits, or null.
    static std::unique_ptr<AlgorithmInterface> makeAlgorthm(const AlgorithmBits& bits);
    // Test support: forgets every registration.
    static void clearForTesting();
};

// The SLAM family's registration: bit 3 gets the plane tracker made with the
// bit value 8; bit 17 gets the platform tracker when the platform says it
// supports one, else the plane tracker made with the bit value 131072.  The
// choice is made now, at registration.
using PlaneTrackerCreator = std::function<AlgorithmInterface*(uint64_t bitValue)>;
void registerSlamAlgorithm(PlaneTrackerCreator planeTracker, AlgorithmFactory::Creator platformTracker);

// Fills the factory with the built-in wrappers; safe to call again.
void registerBuiltInAlgorithm();

}  // namespace VQE
