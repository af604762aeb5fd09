#pragma once
// Improved Perlin noise (values in about [-1, 1], 0 at integer lattice points).
// The offset shifts the x coordinate, so one point gives several independent
// values (one per offset component).

#include "foundation/Math/Vector2f.h"
#include "foundation/Math/Vector3f.h"

namespace LustrinEngine {

class PerlinNoise {
public:
    static float Perlin2D(const Vector2f& point, float offset);
    static float Perlin3D(const Vector3f& point, float offset);
    static Vector2f Perlin2DVector(const Vector2f& point, const Vector2f& offsets);
    static Vector3f Perlin3DVector(const Vector3f& point, const Vector3f& offsets);
    // Four octaves (1, 1/2, 1/4, 1/8 at doubling frequency) scaled by amplitude / 255.
    static float FractalPerlin3D(const Vector3f& point, float amplitude, float offset);
    static Vector3f FractalPerlin3DVector(const Vector3f& point, float amplitude, const Vector3f& offsets);

    // The reference permutation of 0..255.
    static const unsigned char kPermutation[256];
};

}  // namespace LustrinEngine
