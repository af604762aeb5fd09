#include "scene_engine/Runtime/Engine/Foundation/Rand.h"

#include <cstring>

namespace LustrinEngine {

void Rand::SetSeed(uint32_t seed) {
    x = seed;
    y = x * 1812433253u + 1u;
    z = y * 1812433253u + 1u;
    w = z * 1812433253u + 1u;
}

uint32_t Rand::Get() {
    uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    return w;
}

float Rand::GetFloat() {
    // Just above 2^-23, so the largest 23-bit value maps to 1.
    const uint32_t bits = 0x34000001u;
    float scale;
    std::memcpy(&scale, &bits, sizeof(scale));
    return static_cast<float>(Get() & 0x007FFFFFu) * scale;
}

Rand& ValueRandomGenerator() {
    static Rand generator(0);
    return generator;
}

Rand& FloatValueRandomGenerator() {
    static Rand generator(0);
    return generator;
}

}  // namespace LustrinEngine
