#include "second_engine/Foundation3DModule/Component/PerlinNoise.h"

#include <cmath>
#include <limits>

namespace QuorEngine {

const int permutations[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

namespace {

// Two's-complement masking wraps negative values into 0..255 as well.
inline int P(int i) { return permutations[i & 255]; }
inline float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
inline float lerp(float t, float a, float b) { return a + t * (b - a); }

}  // namespace

float PerlinNoise::improveGradiant3D(int hash, float x, float y, float z) {
    const int h = hash & 15;
    const float a = h < 8 ? x : y;
    const float b = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) ? -a : a) + ((h & 2) ? -b : b);
}

float PerlinNoise::improveGradiant2D(int hash, float x, float y) {
    const int h = hash & 15;
    const float a = (h < 8 || h == 12 || h == 13) ? x : y;
    const float b = (h < 4 || h == 12 || h == 13) ? y : 0.0f;
    return ((h & 1) ? -a : a) + ((h & 2) ? -b : b);
}

float PerlinNoise::Perlin2D(const VRC::Vec2& p, float offset) {
    const float px = p.x + offset;
    const float fx = std::floor(px), fy = std::floor(p.y);
    const int X = static_cast<int>(fx), Y = static_cast<int>(fy);
    const float x = px - fx, y = p.y - fy;
    const float u = fade(x), v = fade(y);
    const int A = P(X) + Y, B = P(X + 1) + Y;
    return lerp(v, lerp(u, improveGradiant2D(P(P(A)), x, y), improveGradiant2D(P(P(B)), x - 1.0f, y)),
                lerp(u, improveGradiant2D(P(P(A + 1)), x, y - 1.0f),
                     improveGradiant2D(P(P(B + 1)), x - 1.0f, y - 1.0f)));
}

float PerlinNoise::Perlin3D(const VRC::Vec3& p, float offset) {
    const float px = p.x + offset;
    const float fx = std::floor(px), fy = std::floor(p.y), fz = std::floor(p.z);
    const int X = static_cast<int>(fx), Y = static_cast<int>(fy), Z = static_cast<int>(fz);
    const float x = px - fx, y = p.y - fy, z = p.z - fz;
    const float u = fade(x), v = fade(y), w = fade(z);
    const int A = P(X) + Y, B = P(X + 1) + Y;
    const int AA = P(A) + Z, AB = P(A + 1) + Z, BA = P(B) + Z, BB = P(B + 1) + Z;
    const float low = lerp(v, lerp(u, improveGradiant3D(P(AA), x, y, z), improveGradiant3D(P(BA), x - 1, y, z)),
                           lerp(u, improveGradiant3D(P(AB), x, y - 1, z), improveGradiant3D(P(BB), x - 1, y - 1, z)));
    const float high =
        lerp(v, lerp(u, improveGradiant3D(P(AA + 1), x, y, z - 1), improveGradiant3D(P(BA + 1), x - 1, y, z - 1)),
             lerp(u, improveGradiant3D(P(AB + 1), x, y - 1, z - 1),
                  improveGradiant3D(P(BB + 1), x - 1, y - 1, z - 1)));
    return lerp(w, low, high);
}

VRC::Vec2 PerlinNoise::Perlin2DVector(const VRC::Vec2& p, const VRC::Vec2& offsets) {
    return VRC::Vec2(Perlin2D(p, offsets.x), Perlin2D(p, offsets.y));
}

VRC::Vec3 PerlinNoise::Perlin3DVector(const VRC::Vec3& p, const VRC::Vec3& offsets) {
    return VRC::Vec3(Perlin3D(p, offsets.x), Perlin3D(p, offsets.y), Perlin3D(p, offsets.z));
}

float PerlinNoise::FractalPerlin3D(const VRC::Vec3& p, int n, float amplitude, float offset) {
    (void)n;  // always four octaves
    const float sum = Perlin3D(p, offset) + 0.5f * Perlin3D(p * 2.0f, offset) + 0.25f * Perlin3D(p * 4.0f, offset) +
                      0.125f * Perlin3D(p * 8.0f, offset);
    return sum * amplitude / 255.0f;
}

VRC::Vec3 PerlinNoise::FractalPerlin3DVector(const VRC::Vec3& p, int n, float amplitude, const VRC::Vec3& offsets) {
    return VRC::Vec3(FractalPerlin3D(p, n, amplitude, offsets.x), FractalPerlin3D(p, n, amplitude, offsets.y),
                     FractalPerlin3D(p, n, amplitude, offsets.z));
}

PerlinNoiseSpline::PerlinNoiseSpline(const SplineInfo& info) : m_splineInfo(info) {}

void PerlinNoiseSpline::addControlPoint(const Transform& t) {
    m_controlPoints.push_back(std::make_unique<Transform>());
    m_controlPoints.back()->setWorldPosition(t.getWorldPosition());
}

void PerlinNoiseSpline::updateControlPoint(size_t index, const Transform& t) {
    if (index < m_controlPoints.size()) m_controlPoints[index]->setWorldPosition(t.getWorldPosition());
}

void PerlinNoiseSpline::update(float dt) {
    m_time += dt;
    m_timeSinceUpdate += dt;
    if (m_timeSinceUpdate < 1.0f / m_fps) return;
    m_timeSinceUpdate = 0.0f;

    const size_t count = m_controlPoints.size();
    m_outputPoints.resize(count);
    for (size_t i = 0; i < count; ++i) {
        if (!m_outputPoints[i]) m_outputPoints[i] = std::make_unique<Transform>();
        m_outputPoints[i]->setWorldPosition(m_controlPoints[i]->getWorldPosition());
    }
    if (count < 3) return;
    const float t = std::fmod(m_time, m_period) + m_timeOffset;
    const bool jitter = m_mode == 0 && !m_useFractalNoise && !m_usePerlinNoise;
    if (jitter) {
        const float seed = (t + m_time) * 1000.0f;
        const float limit = static_cast<float>(std::numeric_limits<uint32_t>::max());
        m_random.seed(seed > 0.0f ? static_cast<uint32_t>(std::min(seed, limit)) : 0u);
    }
    const float x0 = m_controlPoints[0]->getWorldPosition().x;
    for (size_t i = 1; i + 1 < count; ++i) {
        const VRC::Vec3 c = m_controlPoints[i]->getWorldPosition();
        VRC::Vec3 out = c;
        if (m_mode == 0) {
            if (m_useFractalNoise) {
                continue;
            } else if (m_usePerlinNoise) {
                out.y = m_amplitude * PerlinNoise::Perlin2D(VRC::Vec2(c.y, c.y), t + (c.x - x0));
            } else {
                // 31 random bits over 2^31, as from a C generator.
                const float r1 = static_cast<float>(m_random() >> 1) / 2147483648.0f;
                const float r2 = static_cast<float>(m_random() >> 1) / 2147483648.0f;
                out.x = c.x + m_amplitude * (2.0f * r1 - 1.0f);
                out.y = c.y + m_amplitude * (2.0f * r2 - 1.0f);
            }
        } else if (m_mode == 1) {
            if (m_useFractalNoise) {
                out = VRC::Vec3(PerlinNoise::FractalPerlin3D(VRC::Vec3(c.x, c.x, c.x), 3, 1.0f, t),
                                PerlinNoise::FractalPerlin3D(VRC::Vec3(c.y, c.y, c.y), 3, 1.0f, t),
                                PerlinNoise::FractalPerlin3D(VRC::Vec3(c.z, c.z, c.z), 3, 1.0f, t));
            } else if (m_usePerlinNoise) {
                out = PerlinNoise::Perlin3DVector(c, VRC::Vec3(t, t, t));
            } else {
                continue;
            }
        } else {
            continue;
        }
        m_outputPoints[i]->setWorldPosition(out);
    }
}

}  // namespace QuorEngine
