// A capsule collider with drawing on, drawn by the animation system on real
// GL: opaque green lines where the CPU outline lies, nothing elsewhere.
#include <cmath>

#include "second_engine/AnimationModule/Component/DynamicJoint.h"
#include "second_engine/Foundation3DModule/Component/tests/GlComponentFixture.h"

using namespace QuorEngine;
using se3d_test::pixel;

namespace {

using GlCollider = se3d_test::GlComponentTest;

// Distance in pixels from pixel centre (x, y) to the outline's line loop.
float distanceToLoop(const std::vector<VRC::Vec3>& world, int x, int y) {
    const float px = x + 0.5f, py = y + 0.5f;
    float best = 1e9f;
    for (size_t i = 0; i < world.size(); ++i) {
        const VRC::Vec3& a = world[i];
        const VRC::Vec3& b = world[(i + 1) % world.size()];
        const float ax = (a.x + 1) * 32, ay = (a.y + 1) * 32, bx = (b.x + 1) * 32, by = (b.y + 1) * 32;
        const float dx = bx - ax, dy = by - ay;
        const float len2 = dx * dx + dy * dy;
        float t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0f;
        t = std::fmax(0.0f, std::fmin(1.0f, t));
        best = std::fmin(best, std::hypot(ax + t * dx - px, ay + t * dy - py));
    }
    return best;
}

TEST_F(GlCollider, CapsuleOutlineIsDrawnInGreenWhereTheCpuOutlineLies) {
    addScene(0, {}, {"AnimationSystem"});
    Entity* entity = m_scene->createEntity("collider");
    entity->getTransform().setPosition(VRC::Vec3(0.1f, -0.05f, 0));
    auto* collider = entity->addComponent<DynamicJointCollider>();
    collider->m_radius = 0.25f;
    collider->m_height = 1.5f;
    collider->m_direction = 1;
    const auto dark = frame();
    int lit = 0;
    for (size_t i = 0; i < dark.size(); i += 4) lit += dark[i + 1] > 127;
    EXPECT_EQ(lit, 0) << "drawing is off by default";

    collider->setRenderEnable(true);
    const auto image = frame();
    ColliderRenderer* renderer = collider->getRenderer();
    ASSERT_FALSE(renderer->getPoints().empty());
    std::vector<VRC::Vec3> world;
    for (const VRC::Vec3& p : renderer->getPoints()) world.push_back(p + VRC::Vec3(0.1f, -0.05f, 0));

    int green = 0, misplaced = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const unsigned char* p = pixel(image, 64, x, y);
            if (p[1] > 127) {
                ++green;
                EXPECT_LT(p[0], 10);
                EXPECT_LT(p[2], 10);
                if (distanceToLoop(world, x, y) > 1.5f) ++misplaced;
            }
        }
    EXPECT_GT(green, 60);
    EXPECT_EQ(misplaced, 0);
    // Both cap tips are drawn: the end centres lie 0.5 from the middle, the caps 0.25 beyond.
    for (float tipY : {-0.05f + 0.75f, -0.05f - 0.75f}) {
        const int px = static_cast<int>((0.1f + 1) * 32), py = static_cast<int>((tipY + 1) * 32);
        bool tip = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) tip = tip || pixel(image, 64, px + dx, py + dy)[1] > 127;
        EXPECT_TRUE(tip) << tipY;
    }
    ASSERT_NE(renderer->getPass(), nullptr);
    EXPECT_FALSE(renderer->getPass()->m_graphicsState.m_depthTest);
}

}  // namespace
