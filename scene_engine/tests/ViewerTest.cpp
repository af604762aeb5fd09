// Viewers without a device: scene membership, viewer and handheld input
// events with their arguments, resize reaching the calibration service,
// unloading only what the viewer holds, and the render list's updates.
// The builtin time uniforms from the instance's clock.

#include <cmath>
#include <string>
#include <vector>

#include "foundation/Math/Vector2f.h"
#include "foundation/Math/Vector3f.h"
#include "foundation/Math/Vector4f.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/InitRTTIOnStart.h"
#include "scene_engine/Runtime/Engine/Foundation/Script/ScriptManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/UniformBuiltinName.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Viewer.h"
#include "scene_engine/tests/RecordingScriptManager.h"
#include "scene_engine/tests/SceneFixture.h"

namespace calv_testing {

// Keeps every event it is given, arguments included.
class EventLogSystem : public System {
    LTG_DECLARE_RTTI(EventLogSystem)
public:
    void onNotifyComponentAdded(Component*) override {}
    void onNotifyComponentRemoved(Component*) override {}
    void onUpdate(double) override { ++updates; }
    void onEvent(Event* e) override { events.push_back({e->getType(), e->getArgs().copy()}); }
    struct Seen {
        int type;
        Vector args;
    };
    std::vector<Seen> events;
    int updates = 0;
};

LTG_CLASS_RTTI(EventLogSystem, System, "EventLogSystem", "calv_testing::EventLogSystem", )

void registerViewerTestRttis() {
    registerSceneTestRttis();
    InitRTTIOnStart<EventLogSystem, System>();
}

namespace {

struct CalibrateRecord {
    int calls = 0;
    int width = 0;
    int height = 0;
};
CalibrateRecord g_calibrate;

class ViewerTest : public SceneTest {
protected:
    RTTIManager::RegistrationList extraRegistrations() const override { return &registerViewerTestRttis; }
    void SetUp() override {
        g_calibrate = CalibrateRecord();
        m_savedCalibrate = Quorer::getModuleHooks(QuorerModule::Calibrate);
        QuorerModuleHooks hooks;
        hooks.create = []() -> void* { return &g_calibrate; };
        hooks.viewportSize = [](void* module, int w, int h) {
            auto* r = static_cast<CalibrateRecord*>(module);
            ++r->calls;
            r->width = w;
            r->height = h;
        };
        Quorer::setModuleHooks(QuorerModule::Calibrate, hooks);
        ScriptManager::registerFactory(&makeRecordingManager);
        SceneTest::SetUp();
        m_viewer = new ViewerHandheld(1080, 1920, true, "main", 0.5f);
    }
    void TearDown() override {
        m_viewer = nullptr;
        SceneTest::TearDown();
        ScriptManager::registerFactory(nullptr);
        Quorer::setModuleHooks(QuorerModule::Calibrate, m_savedCalibrate);
    }
    // A scene of the viewer with an event log; started by its first update.
    Scene* sceneWithLog() {
        Scene* s = makeScene();
        s->addSystem(Name("EventLogSystem"));
        m_viewer->addScene(s);
        s->onUpdate(0.0);
        return s;
    }
    static EventLogSystem* logOf(Scene* s) { return s->getSystem<EventLogSystem>(); }
    // Delivers what was posted and answers what the scene's log saw.
    std::vector<EventLogSystem::Seen>& deliver(Scene* s) {
        s->onUpdate(0.0);
        return logOf(s)->events;
    }

    SharePtr<ViewerHandheld> m_viewer;
    QuorerModuleHooks m_savedCalibrate;
};

TEST_F(ViewerTest, AddedScenesKnowTheirViewerAndRemovalForgetsThem) {
    EXPECT_EQ(m_viewer->getWidth(), 1080u);
    EXPECT_EQ(m_viewer->getName(), "main");
    EXPECT_FLOAT_EQ(m_viewer->getValue(), 0.5f);
    Scene* a = makeScene();
    Scene* b = makeScene();
    m_viewer->addScene(a);
    m_viewer->addScene(b);
    EXPECT_EQ(a->getViewer(), m_viewer.get());
    ASSERT_EQ(m_viewer->getScenes().size(), 2u);
    m_viewer->removeScene(a);
    EXPECT_EQ(m_viewer->getScenes().size(), 1u);
    EXPECT_EQ(a->getViewer(), nullptr);
    m_viewer->removeScene(a);
    EXPECT_EQ(m_viewer->getScenes().size(), 1u) << "a scene it does not hold changes nothing";
    EXPECT_TRUE(m_viewer->getActivedCameraList().empty());
    EXPECT_EQ(m_viewer->getViewByCoord(Vector2f(0.5f, 0.5f)), nullptr);
}

TEST_F(ViewerTest, ResizeStoresTheSizeTellsCalibrationAndPostsOneEvent) {
    Scene* s = sceneWithLog();
    m_viewer->onResize(720, 1280);
    EXPECT_EQ(m_viewer->getWidth(), 720u);
    EXPECT_EQ(m_viewer->getHeight(), 1280u);
    EXPECT_EQ(g_calibrate.calls, 1);
    EXPECT_EQ(g_calibrate.width, 720);
    EXPECT_EQ(g_calibrate.height, 1280);
    auto& seen = deliver(s);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, int(LTGEventType::VIEWER));
    ASSERT_EQ(seen[0].args.size(), 2);
    EXPECT_EQ(seen[0].args[0].getType(), VT_ENUM);
    EXPECT_EQ(int(seen[0].args[0].getEnum()->value), 1);
    EXPECT_EQ(seen[0].args[1].getObject(), m_viewer.get());
}

TEST_F(ViewerTest, LifeCycleNotificationsPostTheirValuesToEveryScene) {
    Scene* a = sceneWithLog();
    Scene* b = sceneWithLog();
    m_viewer->onCreated();
    m_viewer->onResume();
    m_viewer->onPause();
    m_viewer->onDestroy();
    for (Scene* s : {a, b}) {
        std::vector<int> values;
        for (const auto& e : deliver(s)) values.push_back(e.args[0].getEnum()->value);
        EXPECT_EQ(values, (std::vector<int>{0, 2, 3, 4}));
    }
}

TEST_F(ViewerTest, HandheldInputEntryPointsPostTheirArguments) {
    Scene* s = sceneWithLog();
    m_viewer->onClickEvent(0.25f, 0.75f);
    m_viewer->onPanEvent(1, 2, 3, 4.5);
    m_viewer->onRotationEvent(1, 2, 3, 4);
    m_viewer->onScaleEvent(5, 6, 7, 8);
    m_viewer->onSensorGyroEvent(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    auto& seen = deliver(s);
    ASSERT_EQ(seen.size(), 5u);
    const int types[] = {3, 4, 5, 6, 9};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(seen[i].type, types[i]);
    Vector2f click = Vector2f(seen[0].args[0]);
    EXPECT_EQ(click.x, 0.25f);
    EXPECT_EQ(click.y, 0.75f);
    struct Case {
        size_t at;
        Vector3f v;
        double d;
    } cases[] = {{1, Vector3f(1, 2, 3), 4.5}, {2, Vector3f(3, 2, 1), 4}, {3, Vector3f(5, 6, 7), 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        Vector3f v = Vector3f(seen[c.at].args[0]);
        EXPECT_EQ(v.x, c.v.x);
        EXPECT_EQ(v.y, c.v.y);
        EXPECT_EQ(v.z, c.v.z);
        EXPECT_EQ(seen[c.at].args[1].getType(), VT_DOUBLE);
        EXPECT_EQ(double(seen[c.at].args[1]), c.d);
    }
    EXPECT_EQ(seen[4].args[0].getType(), VT_ENUM);
    EXPECT_EQ(seen[4].args[0].getEnum()->value, 0) << "GYRO";
    Quaternionf q = Quaternionf(seen[4].args[1]);
    EXPECT_EQ(q.x, 0.1f);
    EXPECT_EQ(q.w, 0.9f);
}

TEST_F(ViewerTest, TouchesFindNoViewAndPostNothing) {
    Scene* s = sceneWithLog();
    const float a[1] = {0}, x[1] = {540}, y[1] = {960};
    m_viewer->onTouchsBegan(1, a, a, x, y);
    m_viewer->onTouchsMove(1, a, a, x, y);
    m_viewer->onTouchsEnd(0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(deliver(s).empty());
}

TEST_F(ViewerTest, UnloadingEmptiesAndDropsOnlyAHeldSceneThenClearsTheScriptHost) {
    auto* scripts = RecordingScriptManager::s_current;
    ASSERT_NE(scripts, nullptr);
    Scene* stranger = makeScene();
    stranger->createEntityBy("kept");
    m_viewer->unloadScene(stranger);
    m_viewer->unloadScene(nullptr);
    EXPECT_TRUE(scripts->calls.empty()) << "nothing for a scene the viewer does not hold";
    EXPECT_EQ(stranger->getEntities().size(), 1);

    Scene* held = sceneWithLog();
    held->createEntityBy("gone");
    m_viewer->unloadScene(held);
    EXPECT_TRUE(m_viewer->getScenes().empty());
    EXPECT_EQ(held->getEntities().size(), 0);
    EXPECT_EQ(held->getSystems().size(), 0);
    const std::vector<std::string> tail(scripts->calls.end() - 2, scripts->calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"clear", "garbageCollect"}));
}

TEST_F(ViewerTest, TheRenderListIsUpdatedInOrderAndInvisibleScenesStillUpdate) {
    Scene* a = sceneWithLog();
    Scene* b = sceneWithLog();
    b->setVisible(false);
    m_viewer->getRednerScenes().emplace_back(b);
    m_viewer->getRednerScenes().emplace_back(a);
    const int beforeA = logOf(a)->updates, beforeB = logOf(b)->updates;
    m_viewer->onUpdate(0.016);
    EXPECT_EQ(logOf(a)->updates, beforeA + 1);
    EXPECT_EQ(logOf(b)->updates, beforeB + 1) << "an invisible scene still updates";
}

// ---------------------------------------------------------------- builtin time uniforms

class BuiltinTimeTest : public EngineTest {};

TEST_F(BuiltinTimeTest, TimeValuesFollowTheInstancesClock) {
    m_quorer->onUpdateFrame(2.0);
    const Vector4f t = UniformBuiltinName::getTime();
    EXPECT_FLOAT_EQ(t.x, 0.1f);
    EXPECT_FLOAT_EQ(t.y, 2.0f);
    EXPECT_FLOAT_EQ(t.z, 4.0f);
    EXPECT_FLOAT_EQ(t.w, 6.0f);
    const Vector4f s = UniformBuiltinName::getSinTime();
    const Vector4f c = UniformBuiltinName::getCosTime();
    const float parts[4] = {0.25f, 0.5f, 1.0f, 2.0f};
    const float sines[4] = {s.x, s.y, s.z, s.w};
    const float cosines[4] = {c.x, c.y, c.z, c.w};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sines[i], std::sin(parts[i]));
        EXPECT_EQ(cosines[i], std::cos(parts[i]));
    }
    m_quorer->onUpdateFrame(0.04);
    const Vector4f d = UniformBuiltinName::getDeltaTime();
    EXPECT_FLOAT_EQ(d.x, 0.04f);
    EXPECT_FLOAT_EQ(d.y, 25.0f);
    EXPECT_EQ(d.z, 0.0f);
    EXPECT_EQ(d.w, 0.0f);
    EXPECT_FLOAT_EQ(UniformBuiltinName::getTime().y, 2.04f);
    EXPECT_TRUE(std::isinf(UniformBuiltinName::deltaTimeOf(0.0).y)) << "a paused frame's delta is 0";
}

TEST_F(BuiltinTimeTest, SetAutoBindingInsertsOrOverwrites) {
    UniformBuiltinName names;
    names.init();
    const size_t cameras = names.getCameraAutoBindingMap().size();
    names.setCamAutoBinding(Name("u_VP"), AutoBinding{8});
    EXPECT_EQ(names.getCameraAutoBindingMap().size(), cameras);
    EXPECT_EQ(names.getCameraAutoBindingMap().at(Name("u_VP")).builtinId, 8);
    names.setSysAutoBinding(Name("u_MyTime"), AutoBinding{11});
    EXPECT_EQ(names.getSysAutoBindingMap().size(), 5u);
    names.setNodeAutoBinding(Name("u_Model"), AutoBinding{5});
    EXPECT_EQ(names.getNodeAutoBindingMap().at(Name("u_Model")).builtinId, 5);
}

}  // namespace
}  // namespace calv_testing
