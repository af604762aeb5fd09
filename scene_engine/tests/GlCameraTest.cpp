// Scene cameras on a real OpenGL ES 3 context: defaults, the caches each
// setter makes stale, explicit projections, world/screen round trips,
// culling under a script-set view, rays, rectangles, parameter vectors,
// queue sorters and clearing a render texture.

#include <gtest/gtest.h>
#include <GLES3/gl3.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/log/LELogSystem.h"
#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/GLES2/GLES2Records.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Camera.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RenderQueueSorter.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"
#include "scene_engine/tests/CountingInstance.h"

namespace calv_testing {
namespace {

class GlCamera : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        m_instance = std::make_unique<CountingInstance>(false);
        m_camera = make<Camera>();
    }
    void TearDown() override {
        m_camera = nullptr;
        m_instance.reset();
        GlTest::TearDown();
    }
    template <class T>
    SharePtr<T> make() {
        return SharePtr<T>(lustrin_create_object<T>());
    }
    SharePtr<RenderTexture> target(int w, int h) {
        SharePtr<RenderTexture> rt = make<RenderTexture>();
        rt->setWidth(w);
        rt->setHeight(h);
        return rt;
    }
    // Reads every cache so that no dirty bit is left.
    void settle(Camera* c) {
        c->getWorldToCameraMatrix();
        c->getProjectionMatrix();
        c->getWorldToClipMatrix();
        c->getCameraToWorldMatrix();
        c->getInverseViewProjectionMatrix();
        c->isOutOfFrustum(AABB(Vector3f(0, 0, -2), Vector3f(1, 1, -1)));
    }

    std::unique_ptr<CountingInstance> m_instance;
    SharePtr<Camera> m_camera;
};

void expectMatrixNear(const Matrix4x4f& a, const Matrix4x4f& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.Get(r, c), b.Get(r, c), 1e-5f) << r << "," << c;
}

void expectNear(const Vector3f& a, const Vector3f& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(GlCamera, NewCameraIsA60DegreePerspectiveOverDefaultAspectSeeing64Layers) {
    Camera* c = m_camera.get();
    EXPECT_EQ(c->getDirtyBits(), 0x3F);
    Matrix4x4f expected;
    expected.SetPerspective(60.0f, 0.5625f, 0.1f, 1000.0f);
    expectMatrixNear(c->getProjectionMatrix(), expected);
    EXPECT_TRUE(c->isLayerVisible(0));
    EXPECT_TRUE(c->isLayerVisible(63));
    EXPECT_FALSE(c->isLayerVisible(64));
    EXPECT_EQ(c->getClearType(), LTGCameraClearType::DONT);
    EXPECT_EQ(c->getClearColor().r, 0.5f);
    EXPECT_EQ(c->getNormalizedViewportRect(), Rect(0, 0, 1, 1));
    ASSERT_NE(c->getRTTI(), nullptr);
}

TEST_F(GlCamera, EachSetterMakesItsCachesStale) {
    SharePtr<RenderTexture> rt = target(32, 16);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1, 2, 3));
    struct Case {
        const char* name;
        std::function<void(Camera*)> change;
        int bits;
    };
    const std::vector<Case> cases = {
        {"type", [](Camera* c) { c->setCameraType(LTGCameraType::ORTHO); }, 0x3F},
        {"same type", [](Camera* c) { c->setCameraType(LTGCameraType::PERSPECTIVE); }, 0},
        {"transform", [](Camera* c) { c->onTransformChanged(POSITION_CHANGED); }, 0x3D},
        // The planes follow a script-set view too, so culling matches drawing.
        {"custom view", [&](Camera* c) { c->setWorldToCameraMatrix(view); }, 0x3D},
        {"reset view", [](Camera* c) { c->resetWorldToCameraMatrix(); }, 0x3D},
        {"render texture", [&](Camera* c) { c->setRenderTexture(rt.get()); }, 0x36},
        {"viewport", [](Camera* c) { c->SetNormalizedViewportRect(Rect(0, 0, 0.5f, 0.5f)); }, 0x36},
        {"screen viewport", [](Camera* c) { c->SetScreenViewportRect(Rect(0, 0, 1, 1)); }, 0x36},
        {"zNear", [](Camera* c) { c->setZNear(0.5f); }, 0x36},
        {"same zNear", [](Camera* c) { c->setZNear(0.1f); }, 0},
        {"zFar", [](Camera* c) { c->setZFar(50.0f); }, 0x36},
        {"fovy", [](Camera* c) { c->setFovy(45.0f); }, 0x36},
        {"ortho scale while perspective", [](Camera* c) { c->setOrthoScale(3.0f); }, 0},
        {"size changed", [](Camera* c) { c->onRenderTextureSizeChanged(); }, 0x36},
        {"projection", [&](Camera* c) { c->setProjectionMatrix(view); }, 0x34},
    };
    // Without an entity the view is the identity and its bit never clears,
    // so it is left out of the comparison.
    const int kView = Camera::VIEW_DIRTY;
    for (const Case& k : cases) {
        SharePtr<Camera> c = make<Camera>();
        settle(c.get());
        ASSERT_EQ(c->getDirtyBits() & ~kView, 0) << k.name;
        k.change(c.get());
        EXPECT_EQ(c->getDirtyBits() & ~kView, k.bits & ~kView) << k.name;
    }
}

TEST_F(GlCamera, FovyOnOrthoCameraKeepsTheCachedProjection) {
    Camera* c = m_camera.get();
    c->setCameraType(LTGCameraType::ORTHO);
    const Matrix4x4f before = c->getProjectionMatrix();
    c->setFovy(30.0f);
    EXPECT_EQ(c->getFovy(), 30.0f);
    expectMatrixNear(c->getProjectionMatrix(), before);
    c->setOrthoScale(2.0f);
    Matrix4x4f expected;
    expected.SetOrtho(-2 * 0.5625f, 2 * 0.5625f, -2, 2, 0.1f, 1000.0f);
    expectMatrixNear(c->getProjectionMatrix(), expected);
}

TEST_F(GlCamera, ExplicitProjectionHoldsUntilZFarChanges) {
    Camera* c = m_camera.get();
    Matrix4x4f explicitProjection;
    explicitProjection.SetOrtho(-1, 1, -1, 1, 0, 10);
    c->setProjectionMatrix(explicitProjection);
    expectMatrixNear(c->getProjectionMatrix(), explicitProjection);
    c->setZFar(500.0f);
    Matrix4x4f computed;
    computed.SetPerspective(60.0f, 0.5625f, 0.1f, 500.0f);
    expectMatrixNear(c->getProjectionMatrix(), computed);
}

TEST_F(GlCamera, WorldScreenWorldRoundTrips) {
    SharePtr<RenderTexture> rt = target(200, 100);
    Matrix4x4f cameraToWorld;
    cameraToWorld.SetTRS(Vector3f(1, 2, 3), Quaternionf(0, 0.2588190f, 0, 0.9659258f), Vector3f(1, 1, 1));
    Matrix4x4f view = cameraToWorld;
    view.Invert_Full();
    for (LTGCameraType type : {LTGCameraType::PERSPECTIVE, LTGCameraType::ORTHO}) {
        SharePtr<Camera> c = make<Camera>();
        c->setCameraType(type);
        c->setOrthoScale(4.0f);
        c->setRenderTexture(rt.get());
        c->setWorldToCameraMatrix(view);
        for (const Vector3f& world : {Vector3f(0, 1, -4), Vector3f(2.5f, 2, -1), Vector3f(-1, 3.5f, -8)}) {
            bool inFront = false;
            const Vector3f screen = c->WorldToScreenPoint(world, &inFront);
            EXPECT_TRUE(inFront);
            expectNear(c->ScreenToWorldPoint(screen), world, 1e-4f);
            expectNear(c->ViewportToWorldPoint(c->WorldToViewportPoint(world)), world, 1e-4f);
        }
    }
}

TEST_F(GlCamera, ScreenDepthIsDistanceAlongTheViewingAxis) {
    Camera* c = m_camera.get();
    SharePtr<RenderTexture> rt = target(100, 100);
    c->setRenderTexture(rt.get());
    // Identity view: the eye at the origin looking down -z.
    c->setWorldToCameraMatrix(Matrix4x4f());
    expectNear(c->ScreenToWorldPoint(Vector3f(50, 50, 5)), Vector3f(0, 0, -5), 1e-4f);
    expectNear(c->getLookAt(), Vector3f(0, 0, -1), 1e-6f);
    const Ray ray = c->ScreenPointToRay(Vector2f(50, 50));
    expectNear(ray.direction, Vector3f(0, 0, -1), 1e-5f);
    expectNear(ray.origin, Vector3f(0, 0, -0.1f), 1e-5f);
}

TEST_F(GlCamera, CullingUsesTheViewTheCameraDrawsWith) {
    Camera* c = m_camera.get();
    const AABB box(Vector3f(9.5f, -0.5f, -10.5f), Vector3f(10.5f, 0.5f, -9.5f));
    EXPECT_TRUE(c->isOutOfFrustum(box));
    Matrix4x4f view;
    view.SetTranslate(Vector3f(-10, 0, 0));
    c->setWorldToCameraMatrix(view);
    EXPECT_FALSE(c->isOutOfFrustum(box));
    c->resetWorldToCameraMatrix();
    EXPECT_TRUE(c->isOutOfFrustum(box));
    EXPECT_TRUE(c->isOutOfFrustum(AABB()));
}

TEST_F(GlCamera, RayFromAnEmptyRectIsThePositionRayAndLogsNothing) {
    Camera* c = m_camera.get();
    c->SetNormalizedViewportRect(Rect(0, 0, 0, 0));
    EngineLogCapture log;
    const Ray ray = c->ScreenPointToRay(Vector2f(3, 4));
    LELogSystem::instance()->WaitForDelivery();
    expectNear(ray.origin, Vector3f(0, 0, 0), 0);
    expectNear(ray.direction, Vector3f(0, 0, 1), 0);
    EXPECT_EQ(log.count("out of view frustum"), 0);
}

TEST_F(GlCamera, RectanglesClampAndRound) {
    SharePtr<RenderTexture> rt = target(200, 100);
    Camera* c = m_camera.get();
    c->setRenderTexture(rt.get());
    c->SetNormalizedViewportRect(Rect(0.5f, -0.5f, 1.0f, 1.0f));
    EXPECT_EQ(c->getCameraRect(), Rect(100, 0, 100, 50));
    c->SetScreenViewportRect(Rect(50, 25, 100, 50));
    EXPECT_EQ(c->getNormalizedViewportRect(), Rect(0.25f, 0.25f, 0.5f, 0.5f));
    struct Case {
        Rect in;
        int out[4];
    };
    const std::vector<Case> cases = {
        {Rect(0.4f, 0.5f, 10.4f, 10.5f), {0, 1, 10, 11}},
        {Rect(-0.6f, -0.4f, 0.2f, 0.0f), {-1, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        int v[4];
        Camera::RectfToViewport(k.in, v);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], k.out[i]) << i;
    }
    SharePtr<Camera> noTarget = make<Camera>();
    noTarget->SetScreenViewportRect(Rect(0, 0, 1, 1));
    EXPECT_EQ(noTarget->getNormalizedViewportRect(), Rect(0, 0, 1, 1));
}

TEST_F(GlCamera, ParameterVectors) {
    Camera* c = m_camera.get();
    Vector4f s = c->getScreenParams();
    EXPECT_EQ(s.x + s.y + s.z + s.w, 0.0f);
    SharePtr<RenderTexture> empty = target(0, 0);
    c->setRenderTexture(empty.get());
    s = c->getScreenParams();
    EXPECT_EQ(s.z, 0.0f);
    EXPECT_FALSE(std::isinf(s.w));
    SharePtr<RenderTexture> rt = target(200, 100);
    c->setRenderTexture(rt.get());
    s = c->getScreenParams();
    EXPECT_FLOAT_EQ(s.z, 1.005f);
    EXPECT_FLOAT_EQ(s.w, 1.01f);
    const Vector4f z = c->getZBufferParams();
    EXPECT_FLOAT_EQ(z.y, 10000.0f);
    EXPECT_FLOAT_EQ(z.x, 1.0f - 10000.0f);
    const Vector4f o = c->getOrthoParams();
    EXPECT_FLOAT_EQ(o.x, 4.0f);
    EXPECT_FLOAT_EQ(o.y, 2.0f);
    EXPECT_EQ(o.w, 0.0f);
    EXPECT_FLOAT_EQ(c->getProjectionParams().w, 0.001f);
}

TEST_F(GlCamera, QueueSorters) {
    Camera* c = m_camera.get();
    RenderQueueSorter* fallback = c->getRenderQueueSorter(2000);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(c->getRenderQueueSorter(3000), fallback);
    EXPECT_EQ(fallback->getDepthSortingType(), 0);
    SharePtr<RenderQueueSorter> mine(new RenderQueueSorter());
    c->addRenderQueueSorter(3000, mine.get());
    EXPECT_EQ(mine->getRefCount(), 2);
    EXPECT_EQ(c->getRenderQueueSorter(3000), mine.get());
    EXPECT_EQ(c->getRenderQueueSorter(2000), fallback);
}

void expectRgb(const Vector4f& p, float r, float g, float b, float tol) {
    EXPECT_NEAR(p.x, r, tol);
    EXPECT_NEAR(p.y, g, tol);
    EXPECT_NEAR(p.z, b, tol);
}

Vector4f pixelAfterClear(Camera* c, RenderTexture* rt) {
    c->setRenderTexture(rt);
    c->clearTarget(true);
    return rt->getPixel(10, 10);
}

TEST_F(GlCamera, ClearTargetFillsTheRenderTexture) {
    SharePtr<RenderTexture> rt = target(64, 64);
    ASSERT_NE(rt->getFboHandle(), nullptr);
    Camera* c = m_camera.get();
    c->setClearColor(Color(0.2f, 0.4f, 0.6f, 1.0f));
    c->setClearType(LTGCameraClearType::COLOR);
    expectRgb(pixelAfterClear(c, rt.get()), 0.2f, 0.4f, 0.6f, 1.0f / 255);
    EXPECT_EQ(deviceCounts().count("beginFrame"), 1);
    EXPECT_EQ(deviceCounts().count("endFrame"), 1);
}

TEST_F(GlCamera, ClearTargetWithAnInputTextureShowsTheInput) {
    SharePtr<RenderTexture> input = target(64, 64);
    auto* f = reinterpret_cast<GL::Framebuffer*>(input->getFboHandle());
    ASSERT_NE(f, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, f->name);
    glViewport(0, 0, 64, 64);
    glClearColor(0.8f, 0.1f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SharePtr<RenderTexture> rt = target(64, 64);
    ASSERT_NE(rt->getFboHandle(), nullptr);
    Camera* c = m_camera.get();
    c->setInputTexture(input.get());
    c->setClearType(LTGCameraClearType::COLOR);
    expectRgb(pixelAfterClear(c, rt.get()), 0.8f, 0.1f, 0.3f, 2.0f / 255);
    EXPECT_EQ(deviceCounts().count("drawImage"), 1);
}

TEST_F(GlCamera, ClearTargetWithDontBeginsNoFrame) {
    SharePtr<RenderTexture> rt = target(64, 64);
    ASSERT_NE(rt->getFboHandle(), nullptr);
    Camera* c = m_camera.get();
    c->setClearType(LTGCameraClearType::DONT);
    c->setInputTexture(rt.get());
    c->setRenderTexture(rt.get());
    c->clearTarget(true);
    EXPECT_EQ(deviceCounts().count("beginFrame"), 0);
    EXPECT_EQ(deviceCounts().count("drawImage"), 0);
}

}  // namespace
}  // namespace calv_testing
