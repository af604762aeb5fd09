#include "foundation/Math/PerlinNoise.h"

#include <cmath>

namespace LustrinEngine {

const unsigned char PerlinNoise::kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,
    142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252,
    219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,
    175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230,
    220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209,
    76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186,
    3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,
    227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,
    221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178,
    185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,
    145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,
    45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,
    215, 61,  156, 180};

namespace {

// The table behaves as if repeated: every index is taken modulo 256.
inline int perm(int i) { return PerlinNoise::kPermutation[i & 255]; }

inline double fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }
inline double lerp(double t, double a, double b) { return a + t * (b - a); }

inline double grad3(int hash, double x, double y, double z) {
    const int h = hash & 15;
    const double u = h < 8 ? x : y;
    const double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

inline double grad2(int hash, double x, double y) {
    const int h = hash & 15;
    const double u = (h < 8 || h == 12 || h == 13) ? x : y;
    const double v = (h < 4 || h == 12 || h == 13) ? y : 0.0;
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

double noise3(double x, double y, double z) {
    const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const int X = static_cast<int>(fx) & 255, Y = static_cast<int>(fy) & 255, Z = static_cast<int>(fz) & 255;
    x -= fx;
    y -= fy;
    z -= fz;
    const double u = fade(x), v = fade(y), w = fade(z);
    const int A = perm(X) + Y, AA = perm(A) + Z, AB = perm(A + 1) + Z;
    const int B = perm(X + 1) + Y, BA = perm(B) + Z, BB = perm(B + 1) + Z;
    return lerp(w,
                lerp(v, lerp(u, grad3(perm(AA), x, y, z), grad3(perm(BA), x - 1, y, z)),
                     lerp(u, grad3(perm(AB), x, y - 1, z), grad3(perm(BB), x - 1, y - 1, z))),
                lerp(v, lerp(u, grad3(perm(AA + 1), x, y, z - 1), grad3(perm(BA + 1), x - 1, y, z - 1)),
                     lerp(u, grad3(perm(AB + 1), x, y - 1, z - 1), grad3(perm(BB + 1), x - 1, y - 1, z - 1))));
}

double noise2(double x, double y) {
    const double fx = std::floor(x), fy = std::floor(y);
    const int X = static_cast<int>(fx) & 255, Y = static_cast<int>(fy) & 255;
    x -= fx;
    y -= fy;
    const double u = fade(x), v = fade(y);
    const int A = perm(X) + Y, B = perm(X + 1) + Y;
    return lerp(v, lerp(u, grad2(perm(A), x, y), grad2(perm(B), x - 1, y)),
                lerp(u, grad2(perm(A + 1), x, y - 1), grad2(perm(B + 1), x - 1, y - 1)));
}

}  // namespace

float PerlinNoise::Perlin2D(const Vector2f& p, float offset) {
    return static_cast<float>(noise2(static_cast<double>(p.x) + offset, p.y));
}

float PerlinNoise::Perlin3D(const Vector3f& p, float offset) {
    return static_cast<float>(noise3(static_cast<double>(p.x) + offset, p.y, p.z));
}

Vector2f PerlinNoise::Perlin2DVector(const Vector2f& p, const Vector2f& offsets) {
    return {Perlin2D(p, offsets.x), Perlin2D(p, offsets.y)};
}

Vector3f PerlinNoise::Perlin3DVector(const Vector3f& p, const Vector3f& offsets) {
    return {Perlin3D(p, offsets.x), Perlin3D(p, offsets.y), Perlin3D(p, offsets.z)};
}

float PerlinNoise::FractalPerlin3D(const Vector3f& p, float amplitude, float offset) {
    const float n = Perlin3D(p, offset) + 0.5f * Perlin3D(p * 2.0f, offset) + 0.25f * Perlin3D(p * 4.0f, offset) +
                    0.125f * Perlin3D(p * 8.0f, offset);
    return n * amplitude / 255.0f;
}

Vector3f PerlinNoise::FractalPerlin3DVector(const Vector3f& p, float amplitude, const Vector3f& offsets) {
    return {FractalPerlin3D(p, amplitude, offsets.x), FractalPerlin3D(p, amplitude, offsets.y),
            FractalPerlin3D(p, amplitude, offsets.z)};
}

}  // namespace LustrinEngine
