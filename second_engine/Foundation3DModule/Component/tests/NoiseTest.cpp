// Perlin noise against a reference written here from the published
// algorithm, the animated spline, and billboards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "second_engine/Camera.h"
#include "second_engine/Entity.h"
#include "second_engine/Foundation3DModule/Component/Billboard.h"
#include "second_engine/Foundation3DModule/Component/PerlinNoise.h"
#include "second_engine/RenderContext.h"
#include "second_engine/Scene.h"

using namespace QuorEngine;

namespace {

// The reference form: a doubled table and coordinates masked to 0..255.
struct Reference {
    int p[512];
    Reference() {
        for (int i = 0; i < 256; ++i) p[i] = p[i + 256] = permutations[i];
    }
    static double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
    static double lerp(double t, double a, double b) { return a + t * (b - a); }
    static double grad3(int hash, double x, double y, double z) {
        int h = hash & 15;
        double u = h < 8 ? x : y, v = h < 4 ? y : h == 12 || h == 14 ? x : z;
        return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
    }
    static double grad2(int hash, double x, double y) {
        int h = hash & 15;
        double u = (h < 8 || h == 12 || h == 13) ? x : y;
        double v = (h < 4 || h == 12 || h == 13) ? y : 0.0;
        return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
    }
    double noise3(double x, double y, double z) const {
        int X = (int)std::floor(x) & 255, Y = (int)std::floor(y) & 255, Z = (int)std::floor(z) & 255;
        x -= std::floor(x);
        y -= std::floor(y);
        z -= std::floor(z);
        double u = fade(x), v = fade(y), w = fade(z);
        int A = p[X] + Y, AA = p[A] + Z, AB = p[A + 1] + Z, B = p[X + 1] + Y, BA = p[B] + Z, BB = p[B + 1] + Z;
        return lerp(w,
                    lerp(v, lerp(u, grad3(p[AA], x, y, z), grad3(p[BA], x - 1, y, z)),
                         lerp(u, grad3(p[AB], x, y - 1, z), grad3(p[BB], x - 1, y - 1, z))),
                    lerp(v, lerp(u, grad3(p[AA + 1], x, y, z - 1), grad3(p[BA + 1], x - 1, y, z - 1)),
                         lerp(u, grad3(p[AB + 1], x, y - 1, z - 1), grad3(p[BB + 1], x - 1, y - 1, z - 1))));
    }
    double noise2(double x, double y) const {
        int X = (int)std::floor(x) & 255, Y = (int)std::floor(y) & 255;
        x -= std::floor(x);
        y -= std::floor(y);
        double u = fade(x), v = fade(y);
        int A = p[X] + Y, B = p[X + 1] + Y;
        return lerp(v, lerp(u, grad2(p[p[A]], x, y), grad2(p[p[B]], x - 1, y)),
                    lerp(u, grad2(p[p[A + 1]], x, y - 1), grad2(p[p[B + 1]], x - 1, y - 1)));
    }
};

TEST(PerlinNoise, TableIsTheReferencePermutation) {
    std::set<int> values(permutations, permutations + 256);
    EXPECT_EQ(values.size(), 256u);
    EXPECT_EQ(*values.begin(), 0);
    EXPECT_EQ(*values.rbegin(), 255);
    const int head[] = {151, 160, 137, 91, 90, 15};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(permutations[i], head[i]);
    EXPECT_EQ(permutations[254], 156);
    EXPECT_EQ(permutations[255], 180);
    // The reference's own published sample.
    EXPECT_NEAR(PerlinNoise::Perlin3D(VRC::Vec3(3.14f, 42.0f, 7.0f), 0.0f), 0.13691995878, 1e-4);
}

TEST(PerlinNoise, MatchesTheReferenceOverAGridWithNegativeCoordinates) {
    const Reference ref;
    for (float x = -3.7f; x < 3.0f; x += 0.61f)
        for (float y = -2.3f; y < 3.0f; y += 0.53f) {
            EXPECT_NEAR(PerlinNoise::Perlin2D(VRC::Vec2(x, y), 0.0f), ref.noise2(x, y), 1e-5) << x << "," << y;
            for (float z = -1.9f; z < 2.0f; z += 0.77f)
                EXPECT_NEAR(PerlinNoise::Perlin3D(VRC::Vec3(x, y, z), 0.0f), ref.noise3(x, y, z), 1e-5)
                    << x << "," << y << "," << z;
        }
}

TEST(PerlinNoise, LatticeOffsetAndPeriod) {
    for (int x = -3; x <= 3; ++x) {
        EXPECT_EQ(PerlinNoise::Perlin3D(VRC::Vec3(float(x), 2.0f, -5.0f), 0.0f), 0.0f);
        EXPECT_EQ(PerlinNoise::Perlin2D(VRC::Vec2(float(x), -1.0f), 0.0f), 0.0f);
    }
    EXPECT_EQ(PerlinNoise::Perlin2D(VRC::Vec2(0.5f, 0.5f), 1.0f), PerlinNoise::Perlin2D(VRC::Vec2(1.5f, 0.5f), 0.0f));
    EXPECT_EQ(PerlinNoise::Perlin3D(VRC::Vec3(0.5f, 0.5f, 0.25f), 1.0f),
              PerlinNoise::Perlin3D(VRC::Vec3(1.5f, 0.5f, 0.25f), 0.0f));
    for (float y : {0.3f, 200.7f, -7.1f}) {
        EXPECT_EQ(PerlinNoise::Perlin2D(VRC::Vec2(255.5f, y), 0.0f), PerlinNoise::Perlin2D(VRC::Vec2(511.5f, y), 0.0f));
        EXPECT_EQ(PerlinNoise::Perlin3D(VRC::Vec3(255.5f, y, y), 0.0f),
                  PerlinNoise::Perlin3D(VRC::Vec3(511.5f, y, y), 0.0f));
    }
}

TEST(PerlinNoise, FractalIsFourOctavesWhateverN) {
    const VRC::Vec3 p(0.3f, 1.7f, -0.6f);
    const float sum = PerlinNoise::Perlin3D(p, 0.2f) + 0.5f * PerlinNoise::Perlin3D(p * 2.0f, 0.2f) +
                      0.25f * PerlinNoise::Perlin3D(p * 4.0f, 0.2f) + 0.125f * PerlinNoise::Perlin3D(p * 8.0f, 0.2f);
    EXPECT_FLOAT_EQ(PerlinNoise::FractalPerlin3D(p, 3, 255.0f, 0.2f), sum);
    EXPECT_EQ(PerlinNoise::FractalPerlin3D(p, 1, 255.0f, 0.2f), PerlinNoise::FractalPerlin3D(p, 9, 255.0f, 0.2f));
    const VRC::Vec3 v = PerlinNoise::Perlin3DVector(p, VRC::Vec3(0.0f, 1.0f, 2.0f));
    EXPECT_EQ(v.z, PerlinNoise::Perlin3D(p, 2.0f));
}

PerlinNoiseSpline spline(int points) {
    PerlinNoiseSpline s(PerlinNoiseSpline::SplineInfo{1, 1.0f});
    for (int i = 0; i < points; ++i) {
        Transform t;
        t.setPosition(VRC::Vec3(float(i), 0.25f * i, 0.0f));
        s.addControlPoint(t);
    }
    return s;
}

TEST(PerlinNoiseSpline, UpdatesAtItsRate) {
    PerlinNoiseSpline s = spline(3);
    s.m_usePerlinNoise = true;
    s.update(0.01f);
    EXPECT_EQ(s.getOutputPointCount(), 0u) << "below 1/60 s nothing happens";
    s.update(0.01f);
    ASSERT_EQ(s.getOutputPointCount(), 3u);
    const float t = std::fmod(0.02f, 10.0f);
    const VRC::Vec3 c = s.getControlPoint(1).getWorldPosition();
    const VRC::Vec3 out = s.getOutputPoint(1).getWorldPosition();
    EXPECT_FLOAT_EQ(out.y, PerlinNoise::Perlin2D(VRC::Vec2(c.y, c.y), t + c.x));
    EXPECT_EQ(out.x, c.x);
    EXPECT_EQ(s.getOutputPoint(0).getWorldPosition().y, s.getControlPoint(0).getWorldPosition().y);
}

TEST(PerlinNoiseSpline, FewerThanThreePointsNeverChange) {
    struct Mode {
        int mode;
        bool fractal, perlin;
    };
    for (const Mode m : {Mode{0, false, false}, Mode{0, false, true}, Mode{1, true, false}, Mode{1, false, true}})
        for (int points = 0; points < 3; ++points) {
            PerlinNoiseSpline s = spline(points);
            s.m_mode = m.mode;
            s.m_useFractalNoise = m.fractal;
            s.m_usePerlinNoise = m.perlin;
            s.update(0.5f);
            ASSERT_EQ(s.getOutputPointCount(), size_t(points));
            for (int i = 0; i < points; ++i) {
                const VRC::Vec3 a = s.getControlPoint(i).getWorldPosition(), b = s.getOutputPoint(i).getWorldPosition();
                EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z);
            }
        }
}

TEST(PerlinNoiseSpline, JitterUsesItsOwnGenerator) {
    std::srand(77);
    const int expected = std::rand();
    std::srand(77);
    PerlinNoiseSpline a = spline(4), b = spline(4);
    a.update(0.5f);
    b.update(0.5f);
    EXPECT_EQ(std::rand(), expected) << "the process-wide generator is untouched";
    for (size_t i = 1; i < 3; ++i) {
        const VRC::Vec3 pa = a.getOutputPoint(i).getWorldPosition(), pb = b.getOutputPoint(i).getWorldPosition();
        const VRC::Vec3 c = a.getControlPoint(i).getWorldPosition();
        EXPECT_EQ(pa.x, pb.x) << "seeded from the time: repeatable";
        EXPECT_LE(std::fabs(pa.x - c.x), 1.0f);
        EXPECT_LE(std::fabs(pa.y - c.y), 1.0f);
        EXPECT_EQ(pa.z, c.z);
    }
}

TEST(Billboard, FacesItsCameraAndDropsItWhenTheCameraEntityGoes) {
    VRC::SharePtr<Scene> scene(Scene::create({}, 0));
    Entity* cameraEntity = scene->createEntity("camera");
    auto* camera = cameraEntity->addComponent<Camera>();
    Entity* parent = scene->createEntity("parent");
    parent->getTransform().setOrientation(VRC::Quat(0.4f, VRC::Vec3(0, 0, 1)));
    Entity* e = scene->createEntity("board");
    parent->getTransform().addTransform(&e->getTransform());
    e->getTransform().setPosition(VRC::Vec3(1, 2, 3));
    auto* board = e->addComponent<Billboard>();
    RenderContext context;
    board->onBeforeRender(context);  // no camera: nothing
    board->setCamera(camera);
    cameraEntity->getTransform().setOrientation(VRC::Quat(1.1f, VRC::Vec3(0, 1, 0)));
    board->onBeforeRender(context);
    const VRC::Quat want = cameraEntity->getTransform().getWorldOrientation();
    const VRC::Quat got = e->getTransform().getWorldOrientation();
    EXPECT_NEAR(std::fabs(want.dot(got)), 1.0f, 1e-5f);
    EXPECT_NEAR(e->getTransform().getPosition().x, 1.0f, 1e-6f) << "position untouched";

    scene->removeEntity(cameraEntity);
    board->onBeforeRender(context);  // reads nothing of the removed camera (AddressSanitizer)
    EXPECT_EQ(board->getCamera(), nullptr);
}

}  // namespace
