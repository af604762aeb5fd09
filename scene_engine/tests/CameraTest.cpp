// A camera on an entity: its view follows the entity's transform through
// the transform-changed listener, and detaching stops the listening.

#include "scene_engine/Runtime/Engine/LustrinFramework/Camera.h"
#include "scene_engine/tests/SceneFixture.h"

namespace calv_testing {
namespace {

class CameraTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        makeScene();
    }
};

TEST_F(CameraTest, ViewFollowsTheEntityTransform) {
    Entity* e = node("cam");
    Camera* c = addComp<Camera>(e);
    ASSERT_NE(c, nullptr);
    e->getTransform()->setLocalPosition(Vector3f(1, 2, 3));
    Matrix4x4f expected;
    expected.SetTranslate(Vector3f(-1, -2, -3));
    const Matrix4x4f& view = c->getWorldToCameraMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(view[i], expected[i], 1e-5f) << i;
    EXPECT_EQ(c->getPosition(), Vector3f(1, 2, 3));
    c->getCameraToWorldMatrix();
    EXPECT_EQ(c->getDirtyBits() & Camera::CAMERA_TO_WORLD_DIRTY, 0);

    e->getTransform()->setLocalPosition(Vector3f(0, 0, 5));
    EXPECT_EQ(c->getDirtyBits() & 0x3D, 0x3D);
    EXPECT_NEAR(c->getCameraToWorldMatrix().GetPosition().z, 5.0f, 1e-5f);
    // Culling sees the moved view: a box at the old position's front is still in.
    EXPECT_FALSE(c->isOutOfFrustum(AABB(Vector3f(-0.5f, -0.5f, 0), Vector3f(0.5f, 0.5f, 1))));
    EXPECT_TRUE(c->isOutOfFrustum(AABB(Vector3f(-0.5f, -0.5f, 6), Vector3f(0.5f, 0.5f, 7))));

    EXPECT_TRUE(e->removeComponentBy(Name("Camera")));
}

TEST_F(CameraTest, ScriptsSeeItsPropertiesAndMethods) {
    Camera* c = addComp<Camera>(node("cam"));
    ASSERT_NE(c, nullptr);
    RTTI* record = c->getRTTI();
    Property* fovy = record->getProperty(Name("fovy"), true);
    ASSERT_NE(fovy, nullptr);
    fovy->set(c, Variant(45.0f));
    EXPECT_EQ(c->getFovy(), 45.0f);
    EXPECT_EQ(c->getDirtyBits() & Camera::PROJECTION_DIRTY, Camera::PROJECTION_DIRTY);
    Property* type = record->getProperty(Name("type"), true);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->get(c).toString(), "PERSPECTIVE");
    Method* visible = record->getMethod(Name("isLayerVisible"), true);
    ASSERT_NE(visible, nullptr);
    EXPECT_TRUE(static_cast<bool>(visible->call(c, Variant(63))));
    EXPECT_FALSE(static_cast<bool>(visible->call(c, Variant(64))));
    Method* clear = record->getMethod(Name("clearTarget"), true);
    ASSERT_NE(clear, nullptr);
    ASSERT_EQ(clear->getDefaultValues().size(), 1u);
    EXPECT_TRUE(static_cast<bool>(clear->getDefaultValues()[0]));
    for (const char* name : {"screenToWorldPoint", "viewportToWorldPoint", "worldToViewportPoint", "isOutOfFrustum",
                             "getWorldToClipMatrix", "getCameraToWorldMatrix", "getWorldToCameraMatrix",
                             "setWorldToCameraMatrix", "resetWorldToCameraMatrix", "getPosition", "getLookAt",
                             "ScreenPointToRay", "ViewportPointToRay"})
        EXPECT_NE(record->getMethod(Name(name), true), nullptr) << name;
    EXPECT_NE(RTTI::getRTTI("CameraType"), nullptr);
    EXPECT_NE(RTTI::getRTTI("CameraEvent"), nullptr);
}

}  // namespace
}  // namespace calv_testing
