// Procedural meshes without GL: the band on the spline's output points, the
// update rate, the box, and control points added between updates.
#include <gtest/gtest.h>

#include "second_engine/Foundation3DModule/Component/ProceduralMesh.h"
#include "second_engine/Foundation3DModule/Component/tests/ComponentTestSupport.h"
#include "second_engine/ForwardRenderSystem.h"
#include "second_engine/Scene.h"
#include "second_engine/Transform.h"

using namespace QuorEngine;

namespace {

class ProceduralMeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_scene = Scene::create({"ProceduralMeshSystem", "ForwardRenderSystem"}, 0);
        m_system = m_scene->getSystem<ProceduralMeshSystem>();
        ASSERT_TRUE(m_system);
        m_mesh = m_scene->createEntity()->addComponent<ProceduralMesh>();
        ASSERT_TRUE(m_mesh);
    }

    void addPoint(VRC::Vec3 p) {
        Transform t;
        t.setPosition(p);
        m_mesh->getSpline().addControlPoint(t);
    }

    VRC::SharePtr<Scene> m_scene;
    ProceduralMeshSystem* m_system = nullptr;
    ProceduralMesh* m_mesh = nullptr;
};

TEST_F(ProceduralMeshTest, TwoControlPointsGiveOneQuadWithTheBandsUv) {
    addPoint(VRC::Vec3(0, 0, 0));
    addPoint(VRC::Vec3(0, 3, 0));
    m_mesh->setWidth(0.5f);
    m_system->onUpdate(0, 0.1);
    m_mesh->getRenderer()->updateMeshData(VRC::Vec3(0, 0, 1));
    const auto& v = m_mesh->getRenderer()->getVertices();
    ASSERT_EQ(v.size(), 4u);
    struct Expect {
        float x, y, u, v;
    };
    // Along +y across +z: side = (0.5, 0, 0); the last pair extrapolates the
    // last segment and keeps the same side.
    const Expect expected[4] = {{-0.5f, 0, 1, 1}, {0.5f, 0, 0, 1}, {-0.5f, 3, 1, 0}, {0.5f, 3, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(v[i].position.x, expected[i].x, 1e-5f);
        EXPECT_NEAR(v[i].position.y, expected[i].y, 1e-5f);
        EXPECT_EQ(v[i].uv.x, expected[i].u);
        EXPECT_EQ(v[i].uv.y, expected[i].v);
        EXPECT_NEAR(v[i].normal.z, 1.0f, 1e-5f);
    }
}

TEST_F(ProceduralMeshTest, AtTenFpsTheShapeChangesAtMostTenTimesASecond) {
    addPoint(VRC::Vec3(0, 0, 0));
    addPoint(VRC::Vec3(0, 1, 0));
    addPoint(VRC::Vec3(0, 2, 0));
    m_mesh->setFps(10.0f);
    EXPECT_EQ(m_mesh->getSpline().m_fps, 10.0f);
    m_mesh->getSpline().m_amplitude = 0.2f;
    VRC::Vec3 last(1e9f, 0, 0);
    int changes = 0;
    for (int step = 0; step < 60; ++step) {
        m_system->onUpdate(0, 1.0 / 60.0);
        m_mesh->getRenderer()->updateMeshData(VRC::Vec3(0, 0, 1));
        const auto& v = m_mesh->getRenderer()->getVertices();
        if (v.empty()) continue;
        if (!(v[2].position == last)) ++changes;
        last = v[2].position;
    }
    EXPECT_GE(changes, 5);
    EXPECT_LE(changes, 10);
}

TEST_F(ProceduralMeshTest, TheBoxFollowsTheBandAndKeysTransparentPassesByIt) {
    addPoint(VRC::Vec3(1, 0, 0));
    addPoint(VRC::Vec3(1, 4, -2));
    m_system->onUpdate(0, 0.1);
    EXPECT_NEAR(m_mesh->getBoundingBox().getMin().x, 1.0f, 1e-5f);
    EXPECT_NEAR(m_mesh->getBoundingBox().getMax().y, 4.0f, 1e-5f);
    EXPECT_NEAR(m_mesh->getBoundingBox().getMin().z, -2.0f, 1e-5f);
    se3d_test::giveMaterial(m_mesh->getEntity(), {se3d_test::makePass(3000)});
    RenderContext context;
    m_system->onRender(0, context);
    EXPECT_EQ(m_scene->getSystem<ForwardRenderSystem>()->pendingCommands(0), 1u);
}

TEST_F(ProceduralMeshTest, AControlPointAddedAfterADueUpdateDrawsNothingUntilTheNext) {
    addPoint(VRC::Vec3(0, 0, 0));
    m_system->onUpdate(0, 0.2);  // due: one output point
    addPoint(VRC::Vec3(0, 1, 0));
    m_mesh->getRenderer()->updateMeshData(VRC::Vec3(0, 0, 1));
    EXPECT_TRUE(m_mesh->getRenderer()->getVertices().empty());
    m_system->onUpdate(0, 0.2);
    m_mesh->getRenderer()->updateMeshData(VRC::Vec3(0, 0, 1));
    EXPECT_EQ(m_mesh->getRenderer()->getVertices().size(), 4u);
}

}  // namespace
