#include <gtest/gtest.h>
#include <lua.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "effect/effect_framework/luasystem/LuaEventBase.h"
#include "foundation/Lua/LuaSandbox.h"
#include "effect/effect_framework/luasystem/binding/CalvorineModule.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"
#include "render_core/core/CBundle.h"
#include "render_core/testing/LogCapture.h"

using calv_test::LogCapture;
using calv_lua_test::writeFile;
using VQE::LuaEventBase;
namespace fs = std::filesystem;

namespace {

const std::string kHex = "0123456789abcdef0123456789abcdef";

// Script objects as the effect manager, features and filters derive them.
struct TestScriptEffect : LuaEventBase {
    const char* getClassName() const override { return "TestScriptEffect"; }
};
struct TestScriptFeature : LuaEventBase {
    const char* getClassName() const override { return "TestScriptFeature"; }
    int getClassType() const override { return kClassTypeFeature; }
};
struct TestScriptFilter : LuaEventBase {
    const char* getClassName() const override { return "TestScriptFilter"; }
    int getClassType() const override { return kClassTypeFilter; }
};
struct TestUnboundHost : LuaEventBase {
    const char* getClassName() const override { return "TestUnboundHost"; }
};

void registerHostClasses() {
    using VQE::script::ClassBuilder;
    ClassBuilder<TestScriptEffect>("Test::TestScriptEffect", "TestScriptEffect").base<LuaEventBase>().done();
    ClassBuilder<TestScriptFeature>("Test::TestScriptFeature", "TestScriptFeature").base<LuaEventBase>().done();
    ClassBuilder<TestScriptFilter>("Test::TestScriptFilter", "TestScriptFilter").base<LuaEventBase>().done();
}

// A timer service on the bus: serves timer requests and fires due timers from update().
class FakeTimerService : public VQS::IEventProducer {
public:
    void InitEventSystem(VQS::VqeEventSystem* bus) override {
        IEventProducer::InitEventSystem(bus);
        addReqReceiveFunc(&FakeTimerService::onRequest);
    }
    bool onRequest(VQS::ReqEvent<VQS::TimerReqEvent>* req) {
        const VQS::TimerReqEvent& r = req->data();
        requests.push_back(r);
        if (r.isReqAdd) {
            if (running.count(r.event.timerId)) return false;  // an id already running is refused
            running[r.event.timerId] = r.event;
        } else {
            running.erase(r.event.timerId);
        }
        return true;
    }
    void update() override {
        for (auto it = running.begin(); it != running.end();) {
            ntfEvent(VQS::makeNtfEvent(it->second));
            if (it->second.timerType == VQS::VQE_TIMER_EVENT_ONCE)
                it = running.erase(it);
            else
                ++it;
        }
    }
    std::vector<VQS::TimerReqEvent> requests;
    std::map<unsigned, VQS::TimerEvent> running;
};

class LuaEventBaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerHostClasses(); }
    void SetUp() override { effect.scriptsMgr().Init(); }

    lua_State* L() { return effect.scriptsMgr().getState(); }
    std::string fixture() { return calv_lua_test::fixtureDir() + kHex + "_1.0/"; }

    // The recorded calls, then cleared.
    std::vector<std::string> takeCalls() { return calv_lua_test::takeCalls(effect.scriptsMgr()); }
    std::string global(const char* expr) {
        std::string code = std::string("return tostring(") + expr + ")";
        luaL_loadstring(L(), code.c_str());
        lua_pcall(L(), 0, 1, 0);
        std::string out = lua_tostring(L(), -1);
        lua_pop(L(), 1);
        return out;
    }

    TestScriptEffect effect;
    VQS::VqeEventSystem bus;
};

template <class T>
void post(VQS::VqeEventSystem& bus, const T& payload) {
    ASSERT_TRUE(bus.ntfEvent(VQS::makeNtfEvent(payload)));
}

TEST_F(LuaEventBaseTest, BusEventsReachTheScriptWithTheirArguments) {
    TestScriptFeature feature;
    feature.initWithlua(&effect, fixture());
    ASSERT_TRUE(feature.hasScript());
    feature.InitEventSystem(&bus);
    EXPECT_EQ(global("includedAtLoad"), "first,2");
    takeCalls();

    struct Case {
        std::function<void()> post;
        std::string expected;
    };
    auto text = [](auto& field, const char* s) { VQS::copyEventText(field, s); };
    const std::vector<Case> cases = {
        {[&] { VQS::FaceActionEvent p; p.faceIndex = 3; p.actionId = 2; p.extActionId = 64; post(bus, p); },
         "handleFaceActionEvent|3|2|64"},
        {[&] { post(bus, VQS::HandGestureEvent{1, VQS::HAND_GESTURE_OK}); }, "handleHandGestureEvent|1|4"},
        {[&] { post(bus, VQS::HandDistanceEvent{0, 0.25f}); }, "handleHandDistanceEvent|0|0.25"},
        {[&] { post(bus, VQS::HandSeqActionEvent{1, 2}); }, "handleHandSeqActionEvent|1|2"},
        {[&] {
             VQS::AnimationEvent p{};
             text(p.featureTag, "tag");
             text(p.entityName, "hero");
             text(p.animationClipName, "jump");
             p.eventCode = VQS::VQE_ANIMATION_END;
             post(bus, p);
         },
         "handleAnimationEvent|hero|jump|2"},
        {[&] { post(bus, VQS::TouchEvent{VQS::VQE_SCREEN_TOUCH, 0.5f, 0.75f}); }, "handleTouchEvent|1|0.5|0.75|1"},
        {[&] { post(bus, VQS::TimerEvent{9, VQS::VQE_TIMER_EVENT_ONCE, 250}); }, "handleTimerEvent|9|250"},
        {[&] {
             VQS::FeatureEvent p{};
             text(p.featureTag, "beauty");
             p.eventCode = VQS::VQE_FEATURE_START;
             post(bus, p);
         },
         "handleFeatureEvent|beauty|1"},
        {[&] { post(bus, VQS::FaceFeatureEvent{2, 77, 0.5f}); }, "handleFaceAttributeEvent|2|77|0.5"},
        {[&] { post(bus, VQS::FaceAgeEvent{3, 1, 42, 31.5f}); }, "handleFaceAgeEvent|3|1|42|31.5"},
        {[&] { post(bus, VQS::AudioEvent{VQS::VQE_AUDIO_END, 4}); }, "handleAudioEvent|4|2"},
        {[&] {
             VQS::MsgEvent p{};
             p.msgID = 4000000000u;
             p.arg1 = -5;
             p.arg2 = 6;
             text(p.arg3, "hello");
             post(bus, p);
         },
         "handleClientMsgEvent|4000000000|-5|6|hello"},
        {[&] { post(bus, VQS::ActionDetectStaticEvent{1, 5, VQS::VQE_ACTION_DETECT_T_SHAPE}); },
         "handleActionDetectStaticEvent|4|1|5"},
        {[&] { post(bus, VQS::ActionDetectSequenceEvent{0, 6, VQS::VQE_ACTION_DETECT_WAVE_HAND}); },
         "handleActionDetectSequenceEvent|128|0|6"},
        {[&] { post(bus, VQS::RecodeVedioEvent{VQS::VQE_RECODE_VEDIO_START}); }, "handleRecodeVedioEvent|1"},
        {[&] { post(bus, VQS::CaptureEvent{VQS::VQE_CAPTURE_ONCE}); }, "handleCaptureEvent|1"},
        {[&] { post(bus, VQS::FacePetActionDetectEvent{1, 9, 4}); }, "handleFacePetActionDetectEvent|1|9|4"},
        {[&] {
             VQS::ComposerNodeEvent p{};
             text(p.path, "/nodes/a");
             text(p.tag, "smooth");
             p.value = 0.75f;
             post(bus, p);
         },
         "handleComposerUpdateNodeEvent|/nodes/a|smooth|0.75"},
        {[&] { post(bus, VQS::LicensePlateDetectEvent{1, 2}); }, "handleLicensePlateDetectEvent|2|1"},
        {[&] { post(bus, VQS::SnapshotDetectEvent{true}); }, "handleSnapshotDetectEvent|true"},
        {[&] { post(bus, VQS::CarDetectEvent{1, 3, {}}); }, "handleCarDetectEvent|3|1"},
        {[&] { post(bus, VQS::TransitionUpdateEvent{1.25}); }, "handleTransitionUpdateEvent|1.25"},
        {[&] { post(bus, VQS::DisplayMetricEvent{720, 1280}); }, "handleDisplayMetricEvent|720|1280"},
        {[&] {
             VQS::RCValueChangedEvent p{};
             text(p.key, "mask");
             p.type = VQS::RC_TYPE_GENERAL_DATA;
             p.status = VQS::RC_STATUS_REMOVE;
             post(bus, p);
         },
         "handleRCValueChangedEvent|mask|2|2"},
        {[&] { post(bus, VQS::MusicMetadataEvent{3}); }, "handleMusicMetadataEvent|3"},
        // A full-length text field is cut at its end, never read past it.
        {[&] {
             VQS::FeatureEvent p{};
             memset(p.featureTag, 'x', sizeof(p.featureTag));
             p.eventCode = VQS::VQE_FEATURE_START;
             post(bus, p);
         },
         "handleFeatureEvent|" + std::string(VQS::kEventTextSize, 'x') + "|1"},
    };
    for (const Case& c : cases) {
        c.post();
        bus.processNtf(10000);
        EXPECT_EQ(takeCalls(), std::vector<std::string>{"TestScriptFeature|" + c.expected});
    }
    // The network response has no script function; nothing is called.
    post(bus, VQS::NetworkResponseEvent{1, 200});
    bus.processNtf(10000);
    EXPECT_TRUE(takeCalls().empty());
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaEventBaseTest, DirectCallsAndFrameCallbacks) {
    TestScriptFeature feature;
    feature.initWithlua(&effect, fixture());
    takeCalls();
    VRC::CBundle bundle;
    bundle.SetDouble("effect_frame_time_stamp", 12.5);
    VQS::NtfEvent<VQS::EffectEvent> pause(VQS::EffectEvent{VQS::VQE_EFFECT_PAUSE, nullptr});
    VQS::NtfEvent<VQS::MemojiResultEvent> memoji;
    VQS::copyEventText(memoji.data().text, "scan ok");

    EXPECT_TRUE(feature.handleUpdate(&bundle));
    EXPECT_TRUE(feature.handleUpdate(nullptr));
    EXPECT_TRUE(feature.handleEffectEvent(&pause));
    EXPECT_TRUE(feature.handleMergeEndEvent(nullptr));
    EXPECT_TRUE(feature.handle3DDrawEvent(nullptr));
    feature.setInputText("typed", 1, 2, "extra");
    feature.setKeyboardHide(true);
    feature.onStart();
    feature.onEarlyUpdate(0.016);
    feature.scriptUpdate(&bundle, 0.032);
    feature.scriptRenderFinished();
    feature.onDestroy();
    VQS::NtfEvent<VQS::MemojiEvent> memojiValue(VQS::MemojiEvent{5});
    EXPECT_TRUE(feature.handleMemojiEvent(&memojiValue));
    EXPECT_TRUE(feature.handleMemojiResultEvent(&memoji));
    const std::vector<std::string> expected = {
        "TestScriptFeature|handleUpdate|12.5",
        "TestScriptFeature|handleUpdate|0",
        "TestScriptFeature|handleEffectEvent|2",
        "TestScriptFeature|handleMergeEndEvent",
        "TestScriptFeature|handle3DDrawEvent|nil",
        "TestScriptFeature|handleInputText|typed|1|2|extra",
        "TestScriptFeature|setKeyboardHide|true",
        "TestScriptFeature|onStart",
        "TestScriptFeature|onEarlyUpdate|0.016",
        "TestScriptFeature|onUpdate|0.032",
        "TestScriptFeature|onRenderFinished",
        "TestScriptFeature|onDestroy",
        "TestScriptFeature|handleMemojiEvent|5",
        "TestScriptFeature|handleMemojiResultEvent|scan ok",
    };
    EXPECT_EQ(takeCalls(), expected);
}

TEST_F(LuaEventBaseTest, LoadingLeavesNoGlobalsAndSetsTheFolder) {
    TestScriptFeature feature;
    feature.initWithlua(&effect, fixture());
    EXPECT_TRUE(feature.hasScript());
    EXPECT_EQ(global("EventHandles"), "nil");
    std::string perObject = "rawget(_G, 'TestScriptFeature" +
                            std::to_string(reinterpret_cast<uint64_t>(static_cast<LuaEventBase*>(&feature))) + "')";
    EXPECT_EQ(global(perObject.c_str()), "nil");
    EXPECT_EQ(global("packageFolder"), fixture());
    EXPECT_EQ(global("type(clone)"), "function");
    EXPECT_EQ(global("MathBit.andOp(65, 63) .. ',' .. MathBit.orOp(5678, 6789) .. ',' .. MathBit.xorOp(13579, 2468) "
                     ".. ',' .. MathBit.rShiftOp(16, 3) .. ',' .. MathBit.notOp(-4) .. ',' .. MathBit.lShiftOp(3, 2)"),
              "1,7855,15535,2,3,12");
    EXPECT_TRUE(feature.getRTReuseSuitable());
    LuaPlus::LuaObject fn;
    EXPECT_TRUE(feature.getLuaObject("handleTouchEvent", fn));
    EXPECT_TRUE(fn.IsFunction());
    EXPECT_TRUE(feature.getLuaObject("touches", fn));  // any non-nil field counts
    EXPECT_FALSE(feature.getLuaObject("absent", fn));
    EXPECT_FALSE(feature.getLuaObject(nullptr, fn));
}

TEST_F(LuaEventBaseTest, ClonesAreIndependentPerObject) {
    TestScriptFeature a, b;
    a.initWithlua(&effect, fixture());
    b.initWithlua(&effect, fixture());
    a.InitEventSystem(&bus);
    b.InitEventSystem(&bus);
    takeCalls();
    post(bus, VQS::TouchEvent{VQS::VQE_SCREEN_TOUCH, 1, 1});
    post(bus, VQS::TouchEvent{VQS::VQE_SCREEN_TOUCH, 2, 2});
    bus.processNtf(10000);
    // Each object counts its own touches.
    const std::vector<std::string> expected = {
        "TestScriptFeature|handleTouchEvent|1|1|1|1", "TestScriptFeature|handleTouchEvent|1|1|1|1",
        "TestScriptFeature|handleTouchEvent|1|2|2|2", "TestScriptFeature|handleTouchEvent|1|2|2|2"};
    EXPECT_EQ(takeCalls(), expected);
    // Each object holds its own copy of the table, with the functions of its own load.
    LuaPlus::LuaObject fnA, fnB;
    ASSERT_TRUE(a.getLuaObject("handleTouchEvent", fnA));
    ASSERT_TRUE(b.getLuaObject("handleTouchEvent", fnB));
    fnA.Push();
    fnB.Push();
    EXPECT_FALSE(lua_rawequal(L(), -1, -2));
    lua_pop(L(), 2);
}

TEST_F(LuaEventBaseTest, ExecuteByRuleTable) {
    struct Case {
        const char* executeBy;  // Lua expression, or null for absent
        bool featureRuns;
        bool filterRuns;
    };
    const Case cases[] = {
        {nullptr, true, true},
        {"'filter'", false, true},
        {"'feature'", true, false},
        {"''", true, false},
        {"5", true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        fs::path dir = calv_lua_test::scratchDir("execute_by_" + std::to_string(n++));
        std::string script =
            "EventHandles = { handleTouchEvent = function(self) touched = (touched or 0) + 1 return true end, "
            "handleFaceActionEvent = function(self) faced = (faced or 0) + 1 end }\n";
        if (c.executeBy) script += std::string("EventHandles.executeBy = ") + c.executeBy + "\n";
        writeFile(dir / "event.lua", script);
        TestScriptFeature feature;
        TestScriptFilter filter;
        feature.initWithlua(&effect, dir.string() + "/");
        filter.initWithlua(&effect, dir.string() + "/");
        ASSERT_TRUE(feature.hasScript() && filter.hasScript());
        effect.scriptsMgr().DoString("touched = 0 faced = 0");
        VQS::NtfEvent<VQS::TouchEvent> touch;
        VQS::NtfEvent<VQS::FaceActionEvent> face;
        EXPECT_EQ(feature.handleTouchEvent(&touch), c.featureRuns) << c.executeBy;
        EXPECT_EQ(filter.handleTouchEvent(&touch), c.filterRuns) << c.executeBy;
        EXPECT_EQ(feature.handleFaceActionEvent(&face), c.featureRuns);
        EXPECT_EQ(filter.handleFaceActionEvent(&face), c.filterRuns);
        EXPECT_EQ(global("touched"), std::to_string(int(c.featureRuns) + int(c.filterRuns)));
        EXPECT_EQ(global("faced"), std::to_string(int(c.featureRuns) + int(c.filterRuns)));
        // Frame callbacks ignore the rule.
        EXPECT_TRUE(feature.checkExecuteBy() == c.featureRuns);
    }
}

TEST_F(LuaEventBaseTest, HandlerResultsAndFaceActionSlots) {
    TestScriptFeature feature;
    feature.initWithlua(&effect, fixture());
    VQS::NtfEvent<VQS::TouchEvent> touch;
    struct Case {
        const char* touchResult;
        bool expected;
    };
    for (const Case& c : {Case{"nil", false}, Case{"true", true}, Case{"false", false}, Case{"0", true}}) {
        effect.scriptsMgr().DoString((std::string("touchResult = ") + c.touchResult).c_str());
        EXPECT_EQ(feature.handleTouchEvent(&touch), c.expected) << c.touchResult;
    }

    // A script without the function: the slot is still stored, the handler answers true.
    fs::path dir = calv_lua_test::scratchDir("face_slots");
    writeFile(dir / "event.lua", "EventHandles = {}");
    TestScriptFeature bare;
    bare.initWithlua(&effect, dir.string() + "/");
    VQS::NtfEvent<VQS::FaceActionEvent> face(VQS::FaceActionEvent{3, 2, 0});
    EXPECT_TRUE(bare.handleFaceActionEvent(&face));
    EXPECT_EQ(bare.lastFaceAction(3), 2);
    VQS::NtfEvent<VQS::FaceActionEvent> outOfRange(VQS::FaceActionEvent{10, 5, 0});
    EXPECT_TRUE(bare.handleFaceActionEvent(&outOfRange));  // ignored slot, no crash
    EXPECT_TRUE(bare.handleTouchEvent(&touch));             // absent function: true
    // Loading again clears the slots.
    bare.initWithlua(&effect, dir.string() + "/");
    EXPECT_EQ(bare.lastFaceAction(3), 0);
}

TEST_F(LuaEventBaseTest, ScriptErrorsAreLoggedAndTheFrameGoesOn) {
    fs::path dir = calv_lua_test::scratchDir("0123456789abcdef0123456789abcdef_err");
    writeFile(dir / "event.lua",
              "EventHandles = { handleTouchEvent = function(self) local t = nil return t.x end,\n"
              "  handleTimerEvent = function(self, id) timerSeen = id end }\n");
    TestScriptFeature failing;
    failing.initWithlua(&effect, dir.string() + "/");
    TestScriptFeature healthy;
    healthy.initWithlua(&effect, fixture());
    failing.InitEventSystem(&bus);
    healthy.InitEventSystem(&bus);
    takeCalls();

    LogCapture log(5);  // the default threshold: only the always-level traceback shows
    post(bus, VQS::TouchEvent{VQS::VQE_SCREEN_TOUCH, 0, 0});
    post(bus, VQS::TimerEvent{4, VQS::VQE_TIMER_EVENT_ONCE, 10});
    EXPECT_EQ(bus.processNtf(10000), 2);
    EXPECT_EQ(global("timerSeen"), "4");  // later events of the frame still arrive
    EXPECT_EQ(takeCalls().size(), 2u);    // the healthy object saw both
    // The error names the package script by its portable chunk name.
    EXPECT_EQ(log.count("[string \"/" + kHex + "/event.lua\"]:1: attempt to index local 't'"), 1) << log.text();
    EXPECT_EQ(log.count("stack traceback:"), 1);
    EXPECT_EQ(log.count("lua: "), 0);  // info level, below the threshold
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaEventBaseTest, TimersFireThroughTheBus) {
    FakeTimerService timers;
    timers.InitEventSystem(&bus);
    {
        TestScriptFeature feature;
        feature.initWithlua(&effect, fixture());
        feature.InitEventSystem(&bus);
        effect.scriptsMgr().DoString("startTimers = true");
        feature.onStart();  // the script adds timers 7 (once, 100 ms) and 8 (repeating, 50 ms)
        EXPECT_EQ(feature.timerCount(), 2u);
        takeCalls();

        bus.processReq(10000);
        timers.update();
        bus.processNtf(10000);
        auto calls = takeCalls();
        EXPECT_EQ(calls, (std::vector<std::string>{"TestScriptFeature|handleTimerEvent|7|100",
                                                   "TestScriptFeature|handleTimerEvent|8|50"}));
        timers.update();
        bus.processNtf(10000);
        EXPECT_EQ(takeCalls(), (std::vector<std::string>{"TestScriptFeature|handleTimerEvent|8|50"}));

        // Adding an id twice posts twice; the service refuses the second.
        EXPECT_TRUE(feature.addTimer(8, VQS::VQE_TIMER_EVENT_CIRCLE, 999));
        bus.processReq(10000);
        EXPECT_EQ(timers.running.at(8).milliSeconds, 50u);
        EXPECT_EQ(timers.requests.size(), 3u);
        timers.requests.clear();
    }
    // Destroying the object posts a removal for each timer it still holds.
    bus.processReq(10000);
    ASSERT_EQ(timers.requests.size(), 2u);
    for (const auto& r : timers.requests) EXPECT_FALSE(r.isReqAdd);
    EXPECT_TRUE(timers.running.empty());

    // Without a bus nothing is posted, but the local map still follows.
    TestScriptFeature detached;
    EXPECT_FALSE(detached.addTimer(1, VQS::VQE_TIMER_EVENT_ONCE, 10));
    EXPECT_EQ(detached.timerCount(), 1u);
    EXPECT_FALSE(detached.removeTimer(1, VQS::VQE_TIMER_EVENT_ONCE, 10));
    EXPECT_EQ(detached.timerCount(), 0u);
}

TEST_F(LuaEventBaseTest, ObjectsWithoutAUsableScriptRunNothing) {
    LogCapture log;
    VQS::NtfEvent<VQS::TouchEvent> touch;
    // No event.lua at all.
    TestScriptFeature none;
    none.initWithlua(&effect, calv_lua_test::fixtureDir() + "noscript_pkg/");
    EXPECT_FALSE(none.hasScript());
    EXPECT_TRUE(none.handleTouchEvent(&touch));
    EXPECT_EQ(log.count("Parser: lua file " + calv_lua_test::fixtureDir() + "noscript_pkg/event.lua read null !!!!"), 1);

    // A script that defines no EventHandles.
    fs::path dir = calv_lua_test::scratchDir("no_handles");
    writeFile(dir / "event.lua", "x = 1");
    TestScriptFeature empty;
    empty.initWithlua(&effect, dir.string() + "/");
    EXPECT_FALSE(empty.hasScript());
    EXPECT_TRUE(empty.handleTouchEvent(&touch));

    // A class without a bound script class loads the script but never runs a handler.
    TestUnboundHost unbound;
    unbound.initWithlua(&effect, fixture());
    takeCalls();
    EXPECT_FALSE(unbound.hasScript());
    EXPECT_TRUE(unbound.handleTouchEvent(&touch));
    unbound.onStart();
    EXPECT_TRUE(takeCalls().empty());

    // A script that does not compile.
    fs::path bad = calv_lua_test::scratchDir("bad_script");
    writeFile(bad / "event.lua", "EventHandles = {");
    TestScriptFeature broken;
    broken.initWithlua(&effect, bad.string() + "/");
    EXPECT_FALSE(broken.hasScript());
    EXPECT_EQ(log.count("Error Load luaStr err:"), 1);
}

TEST_F(LuaEventBaseTest, FolderPathsAreQuotedIntoTheScript) {
    // A folder name that would end the string and run code if pasted raw.
    fs::path dir = calv_lua_test::scratchDir("quote") / "pk\"g\\ \"; escaped = true; x = \"";
    writeFile(dir / "event.lua",
              "seenFolder = foloerPath\n"
              "local f = io.open(foloerPath .. 'data.txt') readBack = f and f:read('*a') if f then f:close() end\n"
              "EventHandles = {}");
    writeFile(dir / "data.txt", "quoted ok");
    TestScriptFeature feature;
    feature.initWithlua(&effect, dir.string() + "/");
    EXPECT_TRUE(feature.hasScript());
    EXPECT_EQ(global("seenFolder"), dir.string() + "/");
    EXPECT_EQ(global("escaped"), "nil");
    EXPECT_EQ(global("readBack"), "quoted ok");  // the package folder is allowed for the script

    // A script beginning with "(" still loads.
    fs::path paren = calv_lua_test::scratchDir("paren");
    writeFile(paren / "event.lua", "(function() EventHandles = {} end)()");
    TestScriptFeature parenFeature;
    parenFeature.initWithlua(&effect, paren.string() + "/");
    EXPECT_TRUE(parenFeature.hasScript());
}

TEST_F(LuaEventBaseTest, RenderTargetReuseAndGarbageHelp) {
    fs::path dir = calv_lua_test::scratchDir("rt_reuse");
    writeFile(dir / "event.lua",
              "local holder = { gcObject = setmetatable({}, { __gc = function(o) released = (released or 0) + 1 end }) }\n"
              "EventHandles = { onUpdate = function(self) return holder end } -- HookFilter\n");
    TestScriptFilter filter;
    filter.initWithlua(&effect, dir.string() + "/");
    EXPECT_FALSE(filter.getRTReuseSuitable());
    EXPECT_TRUE(filter.luaGC());
    EXPECT_EQ(global("released"), "1");
    EXPECT_TRUE(filter.luaGC());  // the object was released once only
    EXPECT_EQ(global("released"), "1");
    // A state that lacks the helper (a borrowed one) is given it; without the
    // debug library it releases nothing, and never fails.
    ASSERT_TRUE(effect.scriptsMgr().DoString("Effect_event_GC = nil"));
    EXPECT_TRUE(filter.luaGC());
    EXPECT_EQ(global("type(Effect_event_GC)"), "function");
    TestScriptFeature noScript;
    EXPECT_FALSE(noScript.luaGC());
}

TEST_F(LuaEventBaseTest, ScriptsCanUseTheEventRecordClassesAndConstants) {
    struct Case {
        const char* code;
        const char* expected;
    };
    const Case cases[] = {
        {"local e = Calvorine.TouchEvent() return e.eventCode .. ',' .. e.screenPosX", "0,0"},
        {"local e = Calvorine.TouchEvent() e.eventCode = Calvorine.VQE_SCREEN_TOUCH e.screenPosX = 0.5 "
         "return e.eventCode .. ',' .. e.screenPosX",
         "1,0.5"},
        {"local e = Calvorine.AnimationEvent() e.entityName = 'hero' return e.entityName", "hero"},
        {"local r = Calvorine.TimerReqEvent() local t = Calvorine.TimerEvent() t.timerId = 3 "
         "t.timerType = Calvorine.VQE_TIMER_EVENT_CIRCLE r.event = t r.isReqAdd = true "
         "return r.event.timerId .. ',' .. r.event.timerType .. ',' .. tostring(r.isReqAdd)",
         "3,2,true"},
        {"local e = Calvorine.NewPlaneEvent() e.R = {1, 2, 3, 4, 5, 6, 7, 8, 9} return e.R[9]", "9"},
        {"return tostring(Calvorine.EffectEvent().sender)", "nil"},
        {"return Calvorine.VQE_TIMER_EVENT_ONCE .. ',' .. Calvorine.HAND_GESTURE_AVENGERS .. ',' .. "
         "Calvorine.VQE_HUMAN_FACE_ACTION_EYE_BLINK_DISAPPEAR .. ',' .. Calvorine.VQE_ACTION_DETECT_RIGHT_HALF_HEART_DISAPPEAR",
         "1,46,4194304,134217728"},
        {"return type(Calvorine.MergeEndEvent())", "userdata"},
    };
    for (const Case& c : cases) {
        std::string code = "return tostring((function() " + std::string(c.code) + " end)())";
        luaL_loadstring(L(), code.c_str());
        if (lua_pcall(L(), 0, 1, 0) != 0) ADD_FAILURE() << lua_tostring(L(), -1);
        else EXPECT_EQ(std::string(lua_tostring(L(), -1)), c.expected) << c.code;
        lua_settop(L(), 0);
    }
    // Timer methods check their arguments like every binding.
    TestScriptFeature feature;
    feature.initWithlua(&effect, fixture());
    LuaPlus::LuaObject self = effect.scriptsMgr().getLuaObject(&feature);
    self.Push();
    lua_setglobal(L(), "host");
    EXPECT_EQ(global("select(2, pcall(host.addTimer, host, 'x', 1, 1))"),
              "Error in LuaEventBase::addTimer (arg 2), expected 'unsigned int' got 'string'");
    EXPECT_EQ(global("select(2, pcall(host.addTimer, host, 1))"),
              "Error in LuaEventBase::addTimer expected 4..4 args, got 2");
    effect.scriptsMgr().DoString("host = nil");
}

}  // namespace

namespace {

TEST_F(LuaEventBaseTest, AKeptSelfIsCutLooseWhenItsObjectDies) {
    {
        TestScriptFeature feature;
        feature.initWithlua(&effect, fixture());
        ASSERT_TRUE(feature.hasScript());
        // A script keeps its `self` beyond the call, also as a second wrapper.
        feature.scriptsMgr();  // (the effect's manager holds the state)
        effect.scriptsMgr().DoString("kept = nil");
        LuaPlus::LuaObject self = effect.scriptsMgr().getLuaObject(&feature);
        self.Push();
        lua_setglobal(L(), "kept");
        effect.scriptsMgr().DoString("keptCast = Calvorine.autoCastBaseLuaObject(kept)");
        EXPECT_EQ(global("select(1, pcall(kept.addTimer, kept, 1, 1, 1))"), "true");
    }
    EXPECT_EQ(global("select(2, pcall(kept.addTimer, kept, 1, 1, 1))"),
              "Error in LuaEventBase::addTimer (arg 1), expected 'VQE::LuaEventBase' got 'userdata'");
    EXPECT_EQ(global("select(1, pcall(keptCast.addTimer, keptCast, 1, 1, 1))"), "false");
    effect.scriptsMgr().DoString("kept = nil keptCast = nil collectgarbage()");
}

}  // namespace

namespace {

TEST_F(LuaEventBaseTest, HandlerTablesWithMetamethodsAreReadSafely) {
    LogCapture log;
    fs::path dir = calv_lua_test::scratchDir("metatables");
    writeFile(dir / "event.lua",
              "local Base = { handleTouchEvent = function(self) inherited = true return true end }\n"
              "EventHandles = setmetatable({}, { __index = Base })\n");
    fs::path strict = calv_lua_test::scratchDir("strict");
    writeFile(strict / "event.lua",
              "EventHandles = setmetatable({}, { __index = function(t, k) error('no field ' .. k) end })\n");
    TestScriptFeature inheriting, failing;
    inheriting.initWithlua(&effect, dir.string() + "/");
    failing.initWithlua(&effect, strict.string() + "/");
    VQS::NtfEvent<VQS::TouchEvent> touch;
    EXPECT_TRUE(inheriting.handleTouchEvent(&touch));
    EXPECT_EQ(global("inherited"), "true");
    EXPECT_TRUE(failing.handleTouchEvent(&touch));  // the lookup failed: logged, nothing called
    EXPECT_GE(log.count("no field handleTouchEvent"), 1) << log.text();

    // Globals guarded against undeclared reads do not break the calls either.
    effect.scriptsMgr().DoString(
        "setmetatable(_G, { __index = function(t, k) error('undeclared ' .. tostring(k)) end })");
    EXPECT_TRUE(inheriting.handleTouchEvent(&touch));
    effect.scriptsMgr().DoString("setmetatable(_G, nil)");
    EXPECT_EQ(lua_gettop(L()), 0);
}

}  // namespace

namespace {

// An object that fires events to registered listeners, as scene-engine objects do.
struct FakeListenTarget : VQE::ScriptListenerTarget {
    struct Listener {
        int eventId;
        Callback callback;
        void* userData;
    };
    void retainTarget() override { ++refs; }
    void releaseTarget() override { --refs; }
    void addListener(int eventId, Callback callback, void* userData) override {
        listeners.push_back({eventId, callback, userData});
    }
    void removeListener(int eventId, Callback callback, void* userData) override {
        for (auto it = listeners.begin(); it != listeners.end(); ++it) {
            if (it->eventId == eventId && it->callback == callback && it->userData == userData) {
                listeners.erase(it);
                return;
            }
        }
    }
    void fire(int eventId, void* data) {
        auto copy = listeners;  // listeners may go while firing
        for (const auto& l : copy)
            if (l.eventId == eventId) l.callback(l.userData, data, eventId);
    }
    int refs = 0;
    std::vector<Listener> listeners;
};

TEST_F(LuaEventBaseTest, ListenersOnFiringObjectsCallTheScript) {
    VQE::script::ClassBuilder<FakeListenTarget>("Test::FakeListenTarget", "FakeListenTarget")
        .base<VQE::ScriptListenerTarget>()
        .done();
    fs::path dir = calv_lua_test::scratchDir("listeners");
    writeFile(dir / "event.lua",
              "EventHandles = {\n"
              "  onStart = function(self) registered = self:registerHandle(target, 'onTargetEvent', 3) end,\n"
              "  onTargetEvent = function(self, data, id) heard = type(data) .. ':' .. id end,\n"
              "  onceOnly = function(self, data, id) onceCount = (onceCount or 0) + 1\n"
              "    self:unregisterHandle(target, 'onceOnly', id) end,\n"
              "}\n");
    FakeListenTarget target;
    // The fixture's state was opened before this class was registered: use a new one.
    TestScriptEffect freshEffect;
    freshEffect.scriptsMgr().Init();
    lua_State* L = freshEffect.scriptsMgr().getState();
    {
        TestScriptFeature feature;
        feature.initWithlua(&freshEffect, dir.string() + "/");
        ASSERT_TRUE(feature.hasScript());
        GetEffectLuaObject(L, "FakeListenTarget", &target).Push();
        lua_setglobal(L, "target");

        feature.onStart();
        luaL_dostring(L, "return tostring(registered)");
        EXPECT_STREQ(lua_tostring(L, -1), "true");
        lua_pop(L, 1);
        EXPECT_EQ(target.refs, 1);
        EXPECT_FALSE(feature.registerHandle(&target, "onTargetEvent", 3));  // same three values
        EXPECT_TRUE(feature.registerHandle(&target, "onTargetEvent", 4));   // another id
        EXPECT_FALSE(feature.registerHandle(nullptr, "onTargetEvent", 5));
        EXPECT_EQ(target.refs, 2);

        int payload = 0;
        target.fire(3, &payload);
        luaL_dostring(L, "return heard");
        EXPECT_STREQ(lua_tostring(L, -1), "userdata:3");
        lua_pop(L, 1);

        // A listener that unregisters itself while being called.
        EXPECT_TRUE(feature.registerHandle(&target, "onceOnly", 9));
        target.fire(9, nullptr);
        target.fire(9, nullptr);
        luaL_dostring(L, "return onceCount");
        EXPECT_EQ(lua_tonumber(L, -1), 1);
        lua_pop(L, 1);

        EXPECT_TRUE(feature.unregisterHandle(&target, "onTargetEvent", 4));
        EXPECT_FALSE(feature.unregisterHandle(&target, "onTargetEvent", 4));
        EXPECT_EQ(feature.handleCount(), 1u);
        // Script-side argument checks: only objects that fire events are accepted.
        GetEffectLuaObject(L, "TestScriptFeature", &feature).Push();
        lua_setglobal(L, "host");
        luaL_dostring(L, "return select(2, pcall(host.registerHandle, host, host, 'x', 1))");
        EXPECT_STREQ(lua_tostring(L, -1),
                     "Error in LuaEventBase::registerHandle (arg 2), expected 'VQE::ScriptListenerTarget' got 'userdata'");
        lua_pop(L, 1);
        luaL_dostring(L, "host = nil");
    }
    // Destruction removed the remaining listener and released the target.
    EXPECT_TRUE(target.listeners.empty());
    EXPECT_EQ(target.refs, 0);
    lua_pushnil(L);
    lua_setglobal(L, "target");
}

}  // namespace
