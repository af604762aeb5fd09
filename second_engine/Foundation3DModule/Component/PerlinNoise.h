#pragma once
// Gradient noise (the improved scheme with its reference permutation) in two
// and three dimensions, a four-octave fractal sum, and a polyline whose
// interior points are animated with noise or random jitter.
//
// Every table index wraps into 0..255, negative lattice coordinates
// included, so the pattern repeats every 256 units.

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "second_engine/Transform.h"

namespace QuorEngine {

extern const int permutations[256];

class PerlinNoise {
public:
    // Noise at p with `offset` added to x only.
    static float Perlin2D(const VRC::Vec2& p, float offset);
    static float Perlin3D(const VRC::Vec3& p, float offset);
    static VRC::Vec2 Perlin2DVector(const VRC::Vec2& p, const VRC::Vec2& offsets);
    static VRC::Vec3 Perlin3DVector(const VRC::Vec3& p, const VRC::Vec3& offsets);
    // Four octaves whatever n: (N(p) + N(2p)/2 + N(4p)/4 + N(8p)/8) * amplitude / 255.
    static float FractalPerlin3D(const VRC::Vec3& p, int n, float amplitude, float offset);
    static VRC::Vec3 FractalPerlin3DVector(const VRC::Vec3& p, int n, float amplitude, const VRC::Vec3& offsets);

    static float improveGradiant2D(int hash, float x, float y);
    static float improveGradiant3D(int hash, float x, float y, float z);
};

class PerlinNoiseSpline {
public:
    struct SplineInfo {
        int32_t type = 1;
        float scale = 1.0f;
    };

    explicit PerlinNoiseSpline(const SplineInfo& info);

    void addControlPoint(const Transform& t);
    void updateControlPoint(size_t index, const Transform& t);
    // Recomputes the output points from the control points when an update is due.
    void update(float dt);

    size_t getControlPointCount() const { return m_controlPoints.size(); }
    const Transform& getControlPoint(size_t i) const { return *m_controlPoints[i]; }
    size_t getOutputPointCount() const { return m_outputPoints.size(); }
    const Transform& getOutputPoint(size_t i) const { return *m_outputPoints[i]; }

    bool m_useFractalNoise = false;
    bool m_usePerlinNoise = false;
    int32_t m_mode = 0;
    float m_time = 0.0f;
    float m_timeSinceUpdate = 0.0f;
    float m_timeOffset = 0.0f;
    float m_period = 10.0f;
    float m_amplitude = 1.0f;
    float m_fps = 60.0f;
    SplineInfo m_splineInfo;

private:
    std::vector<std::unique_ptr<Transform>> m_controlPoints;
    std::vector<std::unique_ptr<Transform>> m_outputPoints;
    // The jitter's own generator: other users of random numbers are not disturbed.
    std::mt19937 m_random;
};

}  // namespace QuorEngine
