// Scripts: the script base and its listener records, the recording script
// manager the host's factory would make, the vector helpers, script
// components and the script system.

#include <filesystem>
#include <fstream>
#include <set>

#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/NotificationCenter.h"
#include "scene_engine/Runtime/Engine/Foundation/Script/LustrinUtil.h"
#include "scene_engine/Runtime/Engine/Foundation/Script/Script.h"
#include "scene_engine/Runtime/Engine/Foundation/Script/ScriptManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/ScriptComponent.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/ScriptSystem.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/TweenSystem.h"
#include "scene_engine/tests/RecordingScriptManager.h"
#include "scene_engine/tests/SceneFixture.h"

namespace calv_testing {
namespace {

// Receives the notification centre's messages.
struct MessageLog : Receiver {
    std::vector<std::string> messages;
    bool onMessage(int id, int64_t a, int64_t b, const char* text) override {
        messages.push_back(std::to_string(id) + " " + std::to_string(a) + " " + std::to_string(b) + " " + text);
        return false;
    }
};

class ScriptTest : public SceneTest {
protected:
    void SetUp() override {
        ScriptManager::registerFactory(&makeRecordingManager);
        SceneTest::SetUp();
        std::string base = ::testing::TempDir() + "/calv_scripts_XXXXXX";
        char* made = mkdtemp(&base[0]);
        ASSERT_NE(made, nullptr);
        m_root = std::filesystem::path(made).lexically_normal().string() + "/";
        m_assets = create<AssetManager>();
        m_assets->setRootDir(m_root);
        m_scripts = RecordingScriptManager::s_current;
        ASSERT_NE(m_scripts, nullptr);
        m_scripts->root = m_assets->getFullPath("x");
        m_scripts->root.resize(m_scripts->root.size() - 1);
        makeScene();
        m_scene->setAssetManager(m_assets.get());
        m_scene->setPath("scene-folder");
    }
    void TearDown() override {
        m_scene = nullptr;
        m_scenes.clear();
        m_assets = nullptr;
        std::filesystem::remove_all(m_root);
        SceneTest::TearDown();
        ScriptManager::registerFactory(nullptr);
    }
    void writeOrder(const std::string& json) {
        std::ofstream out(m_root + "scriptorder.json");
        out << json;
    }
    ScriptComponent* scriptOn(Entity* e, const std::string& path) {
        auto* c = static_cast<ScriptComponent*>(e->addComponentBy(Name("ScriptComponent")));
        c->setPath(path);
        return c;
    }
    ScriptComponent* scriptEntity(const std::string& path) { return scriptOn(m_scene->createEntityBy(path), path); }
    ScriptSystem* scriptSystem() { return m_scene->getSystem<ScriptSystem>(); }
    std::vector<std::string> order() { return scriptSystem()->getScriptComponentsOrder(); }
    SharePtr<Script> newScript(const std::string& name) { return m_scripts->make(name); }

    std::string m_root;
    SharePtr<AssetManager> m_assets;
    RecordingScriptManager* m_scripts = nullptr;
};

// The script base.

TEST_F(ScriptTest, EventAndComponentFilters) {
    SharePtr<Script> s = newScript("s");
    SharePtr<Event> e5(Event::create(5));
    SharePtr<Event> e6(Event::create(6));
    EXPECT_TRUE(s->shouldProcessEvent(e5.get()));
    s->removeEventType(5);
    EXPECT_TRUE(s->shouldProcessEvent(e5.get()));
    s->clearAllEventType();
    EXPECT_FALSE(s->shouldProcessEvent(e6.get()));
    s->addEventType(5);
    EXPECT_TRUE(s->shouldProcessEvent(e5.get()));
    EXPECT_FALSE(s->shouldProcessEvent(e6.get()));
    s->addAllEventType();
    EXPECT_TRUE(s->shouldProcessEvent(e6.get()));

    Entity* e = m_scene->createEntity();
    Component* t = addComp<Transform>(e);
    Component* m = addComp<MultiComponent>(e);
    EXPECT_TRUE(s->shouldHandleComponent(t));
    s->handleNoComponent();
    EXPECT_FALSE(s->shouldHandleComponent(t));
    s->handleComponentName(Name("Transform"));
    EXPECT_TRUE(s->shouldHandleComponent(t));
    EXPECT_FALSE(s->shouldHandleComponent(m));
    s->handleAllComponent();
    EXPECT_TRUE(s->shouldHandleComponent(m));
}

TEST_F(ScriptTest, ReflectedAddScriptListenerDefaults) {
    SharePtr<Script> s = newScript("s");
    Entity* target = m_scene->createEntityBy("target");
    Method* add = Script::getRTTIStatic()->getMethod(Name("addScriptListener"), true);
    ASSERT_NE(add, nullptr);
    // The script host fills the arguments a script leaves out from the method's defaults.
    const std::vector<Variant>& defaults = add->getDefaultValues();
    ASSERT_EQ(defaults.size(), 3u);
    add->call(s.get(), Variant(static_cast<Object*>(target)), defaults[0], defaults[1], defaults[2]);
    ASSERT_EQ(s->getListeners().size(), 1);
    auto* info = static_cast<ScriptMethodInfo*>(s->getListeners()[0].getObject());
    EXPECT_EQ(info->listenerType, -1);
    EXPECT_EQ(std::string(info->funcName.c_str()), "onListener");
    EXPECT_EQ(info->scriptUserData, nullptr);
    target->invokeListener(77);
    EXPECT_EQ(m_scripts->calls, (std::vector<std::string>{"s.onListener(null,target,77)"}));
}

TEST_F(ScriptTest, TwoEqualRegistrationsOneRemoved) {
    SharePtr<Script> s = newScript("s");
    Entity* target = m_scene->createEntityBy("target");
    s->addScriptListener(target, 3, Name("f"), nullptr);
    s->addScriptListener(target, 3, Name("f"), nullptr);
    target->invokeListener(3);
    EXPECT_EQ(m_scripts->calls.size(), 2u);
    s->removeScriptListener(target, 3, Name("f"), nullptr);
    EXPECT_EQ(s->getListeners().size(), 1);
    m_scripts->calls.clear();
    target->invokeListener(3);
    EXPECT_EQ(m_scripts->calls.size(), 1u);
    s->removeScriptListener(target, 3, Name("other"), nullptr);  // never added: nothing
    EXPECT_EQ(s->getListeners().size(), 1);
    s->addScriptListener(nullptr, 3, Name("f"), nullptr);  // logged, nothing added
    EXPECT_EQ(s->getListeners().size(), 1);
    // An empty function name calls nothing.
    s->addScriptListener(target, 4, Name(""), nullptr);
    m_scripts->calls.clear();
    target->invokeListener(4);
    EXPECT_TRUE(m_scripts->calls.empty());
}

TEST_F(ScriptTest, ScriptOrTargetDestroyedFirst) {
    // The script dies first: the target's later notification reaches nothing.
    Entity* target = m_scene->createEntityBy("target");
    {
        SharePtr<Script> s = newScript("s");
        s->addScriptListener(target, 1, Name("f"), nullptr);
    }
    target->invokeListener(1);
    EXPECT_TRUE(m_scripts->calls.empty());
    // The target dies first: the script's death skips it.
    SharePtr<Script> s = newScript("s2");
    {
        SharePtr<Entity> doomed(m_scene->createEntityBy("doomed"));
        s->addScriptListener(doomed.get(), 1, Name("f"), nullptr);
        m_scene->removeEntity(doomed.get());
    }
    s = nullptr;
    EXPECT_TRUE(m_scripts->calls.empty());
}

TEST_F(ScriptTest, VectorHelpersResizeTheDestination) {
    PrimitiveVector<Vector3f> src{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    PrimitiveVector<Vector2f> dst;
    dst.resize(10);
    PrimitiveVector<Vector2f> shared = dst;
    LustrinUtil::vec3VectorToVec2Vector(src, dst);
    ASSERT_EQ(shared.size(), 3);
    EXPECT_EQ(shared[2].x, 7.0f);
    EXPECT_EQ(shared[2].y, 8.0f);
    PrimitiveVector<Vector4f> four;
    LustrinUtil::vec3VectorToVec4Vector(src, four);
    ASSERT_EQ(four.size(), 3);
    EXPECT_EQ(four[1].z, 6.0f);
    EXPECT_EQ(four[1].w, 0.0f);
    PrimitiveVector<Vector3f> back;
    LustrinUtil::vec2VectorToVec3Vector(shared, back);
    EXPECT_EQ(back[0].z, 0.0f);
    LustrinUtil::vec4VectorToVec3Vector(four, back);
    EXPECT_EQ(back[2].z, 9.0f);
    LustrinUtil::vec4VectorToVec2Vector(four, dst);
    LustrinUtil::vec2VectorToVec4Vector(dst, four);
    EXPECT_EQ(four[0].x, 1.0f);
    EXPECT_EQ(four[0].z, 0.0f);
}

TEST_F(ScriptTest, InstanceHasScriptManagerWithAppInfo) {
    EXPECT_EQ(m_quorer->getScriptManager(), m_scripts);
    // Of the modules made through hooks only the builtin object is installed by
    // default; the algorithm manager is the engine's own.
    EXPECT_EQ(m_scripts->singletons,
              (std::vector<std::string>{"BuiltinObject", "AppInfo", "PrefabManager", "Algorithm"}));
}

// Script components and the script system.

TEST_F(ScriptTest, WithoutOrderFileAddOrder) {
    scriptEntity("b.lua");
    scriptEntity("a.lua");
    scriptEntity("c.lua");
    m_scene->onUpdate(0.0);
    EXPECT_EQ(order(), (std::vector<std::string>{"b.lua", "a.lua", "c.lua"}));
    EXPECT_EQ(m_scripts->callsOf("onUpdate"),
              (std::vector<std::string>{"b.lua.onUpdate(b.lua,0)", "a.lua.onUpdate(a.lua,0)",
                                        "c.lua.onUpdate(c.lua,0)"}));
}

TEST_F(ScriptTest, OrderFileSortsUnlistedFirstEqualNumbersKeepOrder) {
    writeOrder(R"({"B.lua": 1, "A.lua": 2, "D.lua": 1})");
    scriptEntity("A.lua");
    scriptEntity("B.lua");
    scriptEntity("C.lua");
    scriptEntity("D.lua");
    m_scene->onUpdate(0.0);
    EXPECT_EQ(order(), (std::vector<std::string>{"C.lua", "B.lua", "D.lua", "A.lua"}));
}

TEST_F(ScriptTest, LateComponentRunsLastThenSorted) {
    writeOrder(R"({"first.lua": 0, "second.lua": 5, "late.lua": 1})");
    scriptEntity("first.lua");
    scriptEntity("second.lua");
    m_scene->onUpdate(0.0);
    scriptEntity("late.lua");
    EXPECT_EQ(order(), (std::vector<std::string>{"first.lua", "second.lua", "late.lua"}));
    m_scripts->calls.clear();
    // Its first frame: it runs last (its instance is made there), then takes its place by number.
    scriptSystem()->onUpdate(0.0);
    EXPECT_EQ(m_scripts->callsOf("onUpdate").back(), "late.lua.onUpdate(late.lua,0)");
    scriptSystem()->onUpdate(0.0);
    EXPECT_EQ(order(), (std::vector<std::string>{"first.lua", "late.lua", "second.lua"}));
}

TEST_F(ScriptTest, QueuedCallReplaysAfterOnStart) {
    ScriptComponent* c = scriptEntity("q.lua");
    EXPECT_TRUE(c->call("greet", Variant(7)).isNil());
    EXPECT_EQ(c->pendingCount(), 1u);
    m_scene->onUpdate(0.0);
    const std::vector<std::string> expected = {"q.lua.onEnable(q.lua)", "q.lua.onStart(q.lua)", "q.lua.greet(7)",
                                               "q.lua.onUpdate(q.lua,0)"};
    std::vector<std::string> got;
    for (const std::string& s : m_scripts->calls) {
        if (s.rfind("q.lua.", 0) == 0 && s.find("System") == std::string::npos) got.push_back(s);
    }
    got.resize(std::min(got.size(), expected.size()));
    EXPECT_EQ(got, expected);
    EXPECT_EQ(c->pendingCount(), 0u);
}

TEST_F(ScriptTest, UnclaimedEventReachesEnabledComponentsBeforeUpdate) {
    m_scene->setSystemList({"ScriptSystem", "EventSystem"});
    ScriptComponent* a = scriptEntity("a.lua");
    ScriptComponent* b = scriptEntity("b.lua");
    ScriptComponent* off = scriptEntity("off.lua");
    m_scene->onUpdate(0.0);
    // Every loaded script refuses the event type: nobody claims it.
    for (ScriptComponent* c : {a, b, off}) c->getScript()->clearAllEventType();
    off->setEnable(false);
    m_scripts->calls.clear();
    SharePtr<Event> e(Event::create(9));
    m_scene->sendEvent(e.get());
    EXPECT_TRUE(m_scripts->callsOf("onEvent").empty());
    m_scene->onUpdate(0.0);
    const std::vector<std::string> expected = {"a.lua.onEvent(a.lua,event9)", "a.lua.onUpdate(a.lua,0)",
                                               "b.lua.onEvent(b.lua,event9)", "b.lua.onUpdate(b.lua,0)"};
    std::vector<std::string> got;
    for (const std::string& s : m_scripts->calls) {
        if (s.find(".onEvent(") != std::string::npos || s.find(".onUpdate(") != std::string::npos) got.push_back(s);
    }
    EXPECT_EQ(got, expected);
    // A claimed event is not queued.
    a->getScript()->addAllEventType();
    m_scripts->calls.clear();
    m_scene->sendEvent(e.get());
    m_scene->onUpdate(0.0);
    EXPECT_EQ(m_scripts->callsOf("onEvent"), (std::vector<std::string>{"a.lua.onEvent(a.lua,event9)"}));
}

TEST_F(ScriptTest, ClassNames) {
    struct Case { const char* path; const char* name; };
    for (const Case& c : {Case{"scripts/player.lua", "player"}, Case{"player", "player"},
                          Case{"a.b/c", "c"}, Case{"x/y.z.lua", "y.z"}}) {
        ScriptComponent* s = scriptEntity(c.path);
        EXPECT_EQ(s->getClassName(), c.name) << c.path;
        s->setPath("other/thing.lua");
        EXPECT_EQ(s->getClassName(), c.name) << "kept once set";
    }
}

TEST_F(ScriptTest, HooksAroundSystemsCarryDtAndFiveArgumentsCallNothing) {
    m_scene->setSystemList({"ScriptSystem", "TransformSystem"});
    m_scene->addScriptSystem("hooks", "-- source");
    m_scene->onUpdate(0.5);  // start; hooks before the late start reach nothing loaded yet
    m_scripts->calls.clear();
    m_scene->onUpdate(0.25);
    const std::vector<std::string> expected = {
        "hooks.beforeScriptSystemUpdate(hooks,0.25)", "hooks.onUpdate(hooks,0.25)",
        "hooks.afterScriptSystemUpdate(hooks,0.25)",  "hooks.beforeTransformSystemUpdate(hooks,0.25)",
        "hooks.afterTransformSystemUpdate(hooks,0.25)", "hooks.onLateUpdate(hooks,0.25)"};
    EXPECT_EQ(m_scripts->calls, expected);
    m_scripts->calls.clear();
    scriptSystem()->systemUpdateCall("five", Vector{Variant(1), Variant(2), Variant(3), Variant(4), Variant(5)});
    EXPECT_TRUE(m_scripts->calls.empty());
    scriptSystem()->systemUpdateCall("four", Vector{Variant(1), Variant(2), Variant(3), Variant(4)});
    EXPECT_EQ(m_scripts->calls, (std::vector<std::string>{"hooks.four(hooks,1,2,3,4)"}));
}

TEST_F(ScriptTest, FailedLoadSetsErrorOnceAndSendsMessage) {
    MessageLog log;
    NotificationCenter* centre = QuorerManager::instance()->getNotificationCenter();
    centre->attachMsgReceiver(1, &log);
    m_scripts->failing = {"bad.lua", "worse.lua"};
    ScriptComponent* bad = scriptEntity("bad.lua");
    scriptEntity("worse.lua");
    scriptEntity("good.lua");
    m_scene->onUpdate(0.0);
    m_scene->onUpdate(0.0);
    EXPECT_EQ(m_scene->getLoadErrorCode(), -44);
    EXPECT_EQ(log.messages, (std::vector<std::string>{"1 -44 0 scene-folder"}));
    EXPECT_TRUE(m_scripts->callsOf("onStart").size() == 1u);
    EXPECT_EQ(bad->getScript()->getLoadState(), SCRIPT_LOAD_FAILED);
    centre->detachMsgReceiver(1, &log);
}

TEST_F(ScriptTest, ScriptPathsStayInsideThePackage) {
    ScriptComponent* escape = scriptEntity("../outside.lua");
    m_scene->addScriptSystemPath("../../etc/system.lua");
    m_scene->onUpdate(0.0);
    EXPECT_EQ(escape->getScript(), nullptr);
    for (const std::string& l : m_scripts->loads) EXPECT_EQ(l.find(".."), std::string::npos) << l;
}

TEST_F(ScriptTest, RemovedComponentIsUnloadedAndScriptsMayRemoveComponents) {
    Entity* e = m_scene->createEntityBy("e");
    ScriptComponent* a = scriptOn(e, "a.lua");
    scriptOn(e, "b.lua");
    m_scene->onUpdate(0.0);
    e->removeComponent(a);
    EXPECT_EQ(m_scripts->unloads, (std::vector<std::string>{"a.lua"}));
    EXPECT_EQ(order(), (std::vector<std::string>{"b.lua"}));
    // Removing the entity during a frame's script walk neither crashes nor skips.
    m_scene->removeEntity(e);
    m_scene->onUpdate(0.0);
    EXPECT_TRUE(order().empty());
}

TEST_F(ScriptTest, SceneTeardownClearsTheScriptManager) {
    scriptEntity("a.lua");
    m_scene->onUpdate(0.0);
    m_scripts->calls.clear();
    m_scene = nullptr;
    m_scenes.clear();
    // The tween system leaves first (its reference), then the manager is cleared.
    EXPECT_EQ(m_scripts->calls, (std::vector<std::string>{"removeTweenRef", "clear", "garbageCollect"}));
}

// The tween system against the recording manager.

std::vector<std::string> tweenCalls(const std::vector<std::string>& calls) {
    std::vector<std::string> out;
    for (const std::string& c : calls) {
        if (c.compare(0, 12, "TweenSystem.") == 0 || c.find("weenRef(") != std::string::npos || c == "removeTweenRef") out.push_back(c);
    }
    return out;
}

TEST_F(ScriptTest, TweenSystemLoadsItsModuleAndDrivesItWhileEnabled) {
    m_scene->onUpdate(0.5);
    EXPECT_EQ(std::count(m_scripts->loads.begin(), m_scripts->loads.end(), "TweenSystem"), 1);
    EXPECT_EQ(tweenCalls(m_scripts->calls),
              (std::vector<std::string>{"register_tweenRef(0)", "TweenSystem.onInit(TweenSystem)",
                                        "TweenSystem.onStart(TweenSystem)", "TweenSystem.onUpdate(TweenSystem,0.5)"}));
    auto* tween = m_scene->getSystem<TweenSystem>();
    ASSERT_NE(tween, nullptr);
    ASSERT_NE(tween->getTweenScript(), nullptr);
    EXPECT_EQ(tween->getTweenScript()->getScene(), m_scene.get());
    // Switched off (as the module does when no tween runs): no more updates.
    tween->enable(false);
    m_scripts->calls.clear();
    m_scene->onUpdate(0.5);
    EXPECT_TRUE(tweenCalls(m_scripts->calls).empty());
    m_scene = nullptr;
    m_scenes.clear();
    EXPECT_EQ(m_scripts->unloads, (std::vector<std::string>{"TweenSystem"}));
    EXPECT_EQ(tweenCalls(m_scripts->calls), (std::vector<std::string>{"removeTweenRef"}));
}

TEST_F(ScriptTest, TweenModuleThatFailsToLoadReportsOnceAndRunsNothing) {
    m_scripts->failing.insert("TweenSystem");
    MessageLog messages;
    NotificationCenter* centre = QuorerManager::instance()->getNotificationCenter();
    centre->attachMsgReceiver(1, &messages);
    m_scene->onUpdate(0.0);
    m_scene->onUpdate(0.0);
    centre->detachMsgReceiver(1, &messages);
    EXPECT_EQ(m_scene->getLoadErrorCode(), -44);
    EXPECT_EQ(messages.messages, (std::vector<std::string>{"1 -44 0 scene-folder"}));
    EXPECT_EQ(tweenCalls(m_scripts->calls), (std::vector<std::string>{"register_tweenRef(0)"}));
}

}  // namespace
}  // namespace calv_testing
