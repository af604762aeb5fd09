// Cameras, views and viewers: which setters make which caches stale, the
// projections, coordinate round trips, viewports in pixels, touch and gesture
// input, and the engine object's frame over several viewers.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "second_engine/Camera.h"
#include "second_engine/Entity.h"
#include "second_engine/Event.h"
#include "second_engine/EventComponent.h"
#include "second_engine/EventSystem.h"
#include "second_engine/Quorer.h"
#include "second_engine/Scene.h"
#include "second_engine/View.h"
#include "second_engine/Viewer.h"
#include "second_engine/tests/EngineTestSupport.h"

using namespace QuorEngine;
using se_test::journal;

namespace {

constexpr uint8_t V = Camera::DIRTY_VIEW;
constexpr uint8_t P = Camera::DIRTY_PROJECTION;
constexpr uint8_t F = Camera::DIRTY_PLANES;

// Reads everything, so no cache is stale.
void refresh(const Camera& c) {
    c.getViewMatrix();
    c.getProjectionMatrix();
    c.getFrustumPlane(VRC::Frustum::FRUSTUM_PLANE_NEAR);
    ASSERT_EQ(c.getDirtyFlags(), 0);
}

void expectMatrixNear(const VRC::Mat4& a, const VRC::Mat4& b, float tol) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        se_test::registerTestClasses();
        m_scene = Scene::create({"EventSystem"}, 0);
        m_entity = m_scene->createEntity("camera");
        m_camera = m_entity->addComponent<Camera>();
        ASSERT_NE(m_camera, nullptr);
    }
    VRC::SharePtr<Scene> m_scene;
    Entity* m_entity = nullptr;
    Camera* m_camera = nullptr;
};

TEST_F(CameraTest, DefaultsAndClone) {
    EXPECT_EQ(m_camera->getCameraType(), Camera::CAMERA_PERSPECTIVE);
    EXPECT_EQ(m_camera->getFovy(), 60.0f);
    EXPECT_EQ(m_camera->getAspectRatio(), 1.0f);
    EXPECT_EQ(m_camera->getZNear(), 1.0f);
    EXPECT_EQ(m_camera->getZFar(), 100.0f);
    EXPECT_EQ(m_camera->getViewport().right, 1.0f);
    EXPECT_EQ(m_camera->getPiImageSize(), VRC::Vec2(720, 1280));
    expectMatrixNear(m_camera->getProjectionMatrix(), VRC::Mat4::perspective(60, 1, 1, 100), 0);

    m_camera->setZFar(500);
    m_camera->setFovy(30);
    m_camera->setCameraType(Camera::CAMERA_ORTHO);
    VRC::SharePtr<Camera> copy(static_cast<Camera*>(m_camera->clone()));
    EXPECT_EQ(copy->getZFar(), 100.0f);  // the far plane is not copied
    EXPECT_EQ(copy->getFovy(), 30.0f);
    EXPECT_EQ(copy->getCameraType(), Camera::CAMERA_ORTHO);
    EXPECT_EQ(copy->getEntity(), nullptr);
    QuorRegistry::destroy(copy.get());
}

TEST_F(CameraTest, SettersMakeTheirCachesStale) {
    struct Row {
        const char* name;
        Camera::CameraType type;
        std::function<void(Camera&)> change;
        uint8_t stale;
    };
    const Row rows[] = {
        {"type changes", Camera::CAMERA_PERSPECTIVE,
         [](Camera& c) { c.setCameraType(Camera::CAMERA_ORTHO); }, V | P | F},
        {"same type", Camera::CAMERA_PERSPECTIVE,
         [](Camera& c) { c.setCameraType(Camera::CAMERA_PERSPECTIVE); }, 0},
        {"viewport, even unchanged", Camera::CAMERA_PERSPECTIVE,
         [](Camera& c) { c.setViewport(VisualArea()); }, P | F},
        {"fovy, perspective", Camera::CAMERA_PERSPECTIVE, [](Camera& c) { c.setFovy(45); }, P | F},
        {"fovy, orthographic", Camera::CAMERA_ORTHO, [](Camera& c) { c.setFovy(45); }, 0},
        {"same fovy", Camera::CAMERA_PERSPECTIVE, [](Camera& c) { c.setFovy(60); }, 0},
        {"ortho scale, orthographic", Camera::CAMERA_ORTHO, [](Camera& c) { c.setOrthoScale(4); }, P | F},
        {"ortho scale, perspective", Camera::CAMERA_PERSPECTIVE, [](Camera& c) { c.setOrthoScale(4); }, 0},
        {"aspect", Camera::CAMERA_PERSPECTIVE, [](Camera& c) { c.setAspectRatio(2); }, P | F},
        {"near", Camera::CAMERA_ORTHO, [](Camera& c) { c.setZNear(0.5f); }, P | F},
        {"far", Camera::CAMERA_PERSPECTIVE, [](Camera& c) { c.setZFar(50); }, P | F},
        {"projection matrix", Camera::CAMERA_PERSPECTIVE,
         [](Camera& c) { c.setProjectionMatrix(VRC::Mat4::IDENTITY); }, F},
        {"transform", Camera::CAMERA_PERSPECTIVE,
         [](Camera& c) { c.getTransform()->setPosition(VRC::Vec3(0, 0, 5)); }, V | F},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_camera->setCameraType(row.type);
        refresh(*m_camera);
        row.change(*m_camera);
        EXPECT_EQ(m_camera->getDirtyFlags(), row.stale);
        // Reset for the next row.
        m_camera->setFovy(60);
        m_camera->setOrthoScale(15);
        m_camera->setAspectRatio(1);
        m_camera->setZNear(1);
        m_camera->setZFar(100);
        m_camera->setCameraType(Camera::CAMERA_PERSPECTIVE);
        m_camera->setViewport(VisualArea());
    }
}

TEST_F(CameraTest, AGivenProjectionIsKeptUntilASettingChanges) {
    const VRC::Mat4 given = VRC::Mat4::ortho(-1, 1, -2, 2, 0.1f, 10);
    m_camera->setProjectionMatrix(given);
    EXPECT_EQ(m_camera->getProjectionMatrix(), given);
    m_camera->setFovy(60);  // unchanged value
    EXPECT_EQ(m_camera->getProjectionMatrix(), given);
    m_camera->setZNear(2);
    expectMatrixNear(m_camera->getProjectionMatrix(), VRC::Mat4::perspective(60, 1, 2, 100), 1e-6f);

    // On an orthographic camera a new fovy is stored but not used.
    m_camera->setCameraType(Camera::CAMERA_ORTHO);
    const VRC::Mat4 ortho = m_camera->getProjectionMatrix();
    m_camera->setFovy(20);
    EXPECT_EQ(m_camera->getFovy(), 20.0f);
    EXPECT_EQ(m_camera->getProjectionMatrix(), ortho);
}

TEST_F(CameraTest, ProjectionsFollowTheirSettings) {
    m_camera->setViewport({0.0f, 0.5f, 0.0f, 1.0f});
    m_camera->setAspectRatio(2);
    expectMatrixNear(m_camera->getProjectionMatrix(), VRC::Mat4::perspective(60, 2 * 0.5f, 1, 100), 1e-6f);
    m_camera->setCameraType(Camera::CAMERA_ORTHO);
    m_camera->setOrthoScale(4);
    // Half extents 2: horizontal aspect * 2 / height fraction, vertical 2 / width fraction.
    expectMatrixNear(m_camera->getProjectionMatrix(), VRC::Mat4::ortho(-4, 4, -4, 4, 1, 100), 1e-6f);
    m_camera->setCameraType(Camera::CAMERA_PERSPECTIVE);
    m_camera->setProjectionMode(1);
    expectMatrixNear(m_camera->getProjectionMatrix(),
                     VRC::Mat4::project(3000, 3000, 0, 720, 0, 1280, 1, 100), 1e-6f);
}

TEST_F(CameraTest, FrustumCornersFollowANewFieldOfView) {
    m_camera->getProjectionMatrix();
    m_camera->setFovy(90);
    VRC::Vec3 corners[8];
    m_camera->getFrustumCorners(corners);
    // Near plane at z = -1 with a 90 degree field of view: half height 1.
    EXPECT_NEAR(corners[0].z, -1.0f, 1e-4f);
    EXPECT_NEAR(corners[2].y, 1.0f, 1e-4f);
    EXPECT_NEAR(corners[6].z, -100.0f, 1e-2f);
}

TEST_F(CameraTest, WorldScreenWorldRoundTrips) {
    m_entity->getTransform().setPosition(VRC::Vec3(1, 2, 10));
    m_entity->getTransform().setOrientation(VRC::Quat(0.3f, VRC::Vec3(0, 1, 0)));
    const VRC::Vec3 points[] = {{0, 0, 0}, {1.5f, 2.5f, 3}, {-2, 1, -5}};
    for (Camera::CameraType type : {Camera::CAMERA_PERSPECTIVE, Camera::CAMERA_ORTHO}) {
        m_camera->setCameraType(type);
        for (const VRC::Vec3& p : points) {
            const VRC::Vec3 s = m_camera->convertWorldCoordsToScreenCoordsWithZDepth(p);
            const VRC::Vec3 back = m_camera->convertScreenCoordsToWorldCoords(VRC::Vec2(s.x, s.y), s.z);
            EXPECT_NEAR(back.x, p.x, 1e-4f) << type;
            EXPECT_NEAR(back.y, p.y, 1e-4f) << type;
            EXPECT_NEAR(back.z, p.z, 1e-4f) << type;
            const VRC::Vec2 flat = m_camera->convertWorldCoordsToScreenCoords(p);
            EXPECT_EQ(flat, VRC::Vec2(s.x, s.y));
        }
    }
}

// Records the events an event component receives.
struct Inbox {
    std::vector<Event> events;
    void attach(Scene* scene) {
        auto* c = scene->createEntity("inbox")->addComponent<EventComponent>();
        c->setEventHandler([this](const Event& e, const FrameContext&) {
            events.push_back(e);
            return true;
        });
    }
};

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override { se_test::registerTestClasses(); }

    // A scene with an event system and a camera over the given area.
    Scene* makeScene(const VisualArea& area, Camera** camera = nullptr) {
        Scene* scene = Scene::create({"EventSystem", "RecordA"}, 0);
        m_scenes.emplace_back(scene);
        auto* c = scene->createEntity("camera")->addComponent<Camera>();
        c->setViewport(area);
        if (camera) *camera = c;
        return scene;
    }
    View* makeView(Scene* scene) {
        return new View(scene, new VRC::RenderPipelineSingleAtt("view"));
    }

    std::vector<VRC::SharePtr<Scene>> m_scenes;
    se_test::NullRenderEngine m_engine;
};

TEST_F(ViewerTest, CameraAreasBecomePixelViewports) {
    ViewerHandheld viewer(720, 1280, "MainViewer", 1.0f);
    viewer.getRenderLib()->setRenderEngine(&m_engine);
    Scene* scene = makeScene({0.5f, 1.0f, 0.0f, 1.0f});
    View* view = makeView(scene);
    ASSERT_TRUE(viewer.addView(view));
    EXPECT_FALSE(viewer.addView(view));
    viewer.getRenderLib()->onFlush(0.5, &viewer);
    EXPECT_EQ(view->getRenderPipeline()->m_viewport, VRC::Viewport(360, 0, 360, 1280));
    EXPECT_EQ(viewer.getRenderLib()->getTotalTime(), 0.5);
}

TEST_F(ViewerTest, TouchesMapIntoTheCameraArea) {
    ViewerHandheld viewer(720, 1280, "MainViewer", 1.0f);
    Scene* scene = makeScene(VisualArea());
    Inbox inbox;
    inbox.attach(scene);
    View* view = makeView(scene);
    viewer.addView(view);
    float lx[] = {0.0f, 720.0f}, ly[] = {0.0f, 1280.0f};
    float x[] = {1.0f, 720.0f}, y[] = {1.0f, 1280.0f};
    viewer.onTouchsBegan(2, lx, ly, x, y);
    scene->onUpdate(0.0);
    ASSERT_EQ(inbox.events.size(), 1u);
    const Event& e = inbox.events[0];
    EXPECT_EQ(e.getName(), LE_TOUCH_EVENT);
    EXPECT_EQ(e.getParam(TouchEvent::TYPE)->asInt(), 0);
    EXPECT_EQ(EventHelper::castView(e.getParam(TouchEvent::TOUCH_VIEW)->asPointer()), view);
    const auto& latest = e.getParam(TouchEvent::LATEST_COORD)->asVariantList();
    ASSERT_EQ(latest.size(), 2u);
    EXPECT_EQ(latest[0].asVec2(), VRC::Vec2(0, 1));
    EXPECT_EQ(latest[1].asVec2(), VRC::Vec2(1, 0));

    // A first touch on the area's edge selects no view; nothing is queued.
    inbox.events.clear();
    float edge[] = {0.0f};
    viewer.onTouchsMove(1, edge, edge, edge, edge);
    viewer.onTouchsEnd(0, nullptr, nullptr, nullptr, nullptr);
    viewer.onTouchsEnd(1, nullptr, nullptr, nullptr, nullptr);
    scene->onUpdate(0.0);
    EXPECT_TRUE(inbox.events.empty());
}

TEST_F(ViewerTest, APointOnAViewportEdgeSelectsNoView) {
    ViewerHandheld viewer(100, 100, "v", 1.0f);
    viewer.addView(makeView(makeScene({0.0f, 0.5f, 0.0f, 1.0f})));
    viewer.addView(makeView(makeScene({0.5f, 1.0f, 0.0f, 1.0f})));
    EXPECT_EQ(viewer.getViewByCoord(VRC::Vec2(0.5f, 0.5f)), nullptr);
    EXPECT_EQ(viewer.getViewByCoord(VRC::Vec2(0.25f, 0.5f)), viewer.getView(0));
    EXPECT_EQ(viewer.getViewByCoord(VRC::Vec2(0.75f, 0.5f)), viewer.getView(1));
    EXPECT_EQ(viewer.getViewByCoord(VRC::Vec2(0.75f, 1.0f)), nullptr);
}

TEST_F(ViewerTest, GesturesReachEveryViewNamingIt) {
    ViewerHandheld viewer(100, 100, "v", 1.0f);
    Scene* a = makeScene(VisualArea());
    Scene* b = makeScene(VisualArea());
    Inbox inboxA, inboxB;
    inboxA.attach(a);
    inboxB.attach(b);
    viewer.addView(makeView(a));
    viewer.addView(makeView(b));
    viewer.onClickEvent(10, 20);
    viewer.onRotationEvent(1, 2, 3, 0.5f);
    a->onUpdate(0.0);
    b->onUpdate(0.0);
    ASSERT_EQ(inboxA.events.size(), 2u);
    ASSERT_EQ(inboxB.events.size(), 2u);
    EXPECT_EQ(inboxA.events[0].getParam(ClickEvent::VIEW)->asPointer(), viewer.getView(0));
    EXPECT_EQ(inboxB.events[0].getParam(ClickEvent::VIEW)->asPointer(), viewer.getView(1));
    EXPECT_EQ(inboxA.events[0].getParam(ClickEvent::CLICK)->asVec2(), VRC::Vec2(10, 20));
    EXPECT_EQ(inboxB.events[1].getParam(RotationEvent::ROTATION)->asVec3(), VRC::Vec3(3, 2, 1));
    EXPECT_EQ(inboxB.events[1].getParam(RotationEvent::FACTOR)->asFloat(), 0.5f);
    EXPECT_EQ(inboxB.events[1].getParam(RotationEvent::VIEW)->asPointer(), viewer.getView(1));
}

TEST_F(ViewerTest, LifeCycleAndSensorEventsGoToEachSceneOnceOnEveryLayer) {
    ViewerHandheld viewer(100, 100, "v", 1.0f);
    Scene* scene = makeScene(VisualArea());
    scene->addLayer(4);
    scene->createEntity("l4")->m_layer = 4;
    viewer.addView(makeView(scene));
    viewer.addView(makeView(scene));
    // A scene without an event system is skipped, not dereferenced.
    VRC::SharePtr<Scene> silent(Scene::create({"RecordA"}, 0));
    silent->createEntity("camera")->addComponent<Camera>();
    viewer.addView(makeView(silent.get()));
    viewer.onResize(200, 300);
    viewer.onSensorGyroEvent(VRC::Quat(0.5f, 0.5f, 0.5f, 0.5f));
    auto* events = scene->getSystem<EventSystem>();
    EXPECT_EQ(events->pendingEvents(0), 2u);
    EXPECT_EQ(events->pendingEvents(4), 2u);
    EXPECT_EQ(viewer.getWidth(), 200u);
    viewer.onClickEvent(1, 1);  // the silent scene's view is skipped too
    EXPECT_EQ(events->pendingEvents(0), 4u);
}

TEST_F(ViewerTest, TwoViewersShowingOneSceneUpdateItOnceAndBothRenderIt) {
    Quorer engine({"RecordB", "ModelSystem"});
    EXPECT_EQ(engine.getSystems().size(), 1u);
    Scene* scene = makeScene(VisualArea());
    for (int i = 0; i < 2; ++i) {
        auto* viewer = new ViewerHandheld(64, 64, "MainViewer", 1.0f);
        viewer->getRenderLib()->setRenderEngine(&m_engine);
        viewer->addView(makeView(scene));
        engine.addViewer(viewer);
    }
    journal().clear();
    engine.onUpdateFrame(0.016);
    int updates = 0, renders = 0;
    for (const std::string& line : journal()) {
        if (line == "RecordA.update(0)") ++updates;
        if (line == "RecordA.render(0)") ++renders;
    }
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(renders, 2);

    // Without viewers nothing is updated or rendered.
    Quorer idle({});
    journal().clear();
    idle.onUpdateFrame(0.016);
    EXPECT_TRUE(journal().empty());
}

TEST_F(ViewerTest, AViewDropsACameraRemovedFromItsEntity) {
    Camera* camera = nullptr;
    Scene* scene = makeScene(VisualArea(), &camera);
    std::unique_ptr<View> view(makeView(scene));
    EXPECT_EQ(view->getCamera(), camera);
    camera->getEntity()->removeComponent("Camera");
    EXPECT_EQ(view->getCamera(), nullptr);
    Entity* other = scene->createEntity("other");
    Camera* second = other->addComponent<Camera>();
    EXPECT_EQ(view->getCamera(), second);
}

}  // namespace
