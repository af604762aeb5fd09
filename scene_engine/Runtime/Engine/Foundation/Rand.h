#pragma once
// The engine's xorshift128 generator.  Two process-wide generators serve the
// random value generators; both start as SetSeed(0) leaves them.  They are
// meant for the frame thread and take no lock.

#include <cstdint>

namespace LustrinEngine {

class Rand {
public:
    explicit Rand(uint32_t seed = 0) { SetSeed(seed); }

    void SetSeed(uint32_t seed);
    // The next word of the sequence.
    uint32_t Get();
    // In [0, 1], both ends included.
    float GetFloat();

    uint32_t x = 0, y = 0, z = 0, w = 0;
};

// The generator of ValueRandom.
Rand& ValueRandomGenerator();
// The generator of FloatValueRandom (no seeding operation is offered for it).
Rand& FloatValueRandomGenerator();

}  // namespace LustrinEngine
