// The scene-engine bridge over a recording engine port: load states, the
// update step, the frame-time window, monitor values, frame-texture wrappers,
// the event callback and the two scope objects.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/base/EffectQuorerSetter.h"
#include "effect/base/LustrinDeviceStateSetter.h"
#include "effect/base/LustrinEffectManager.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "effect/base/tests/RecordingSceneEnginePort.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "render_core/core/CBundle.h"

namespace VQE {
namespace {

using testing_support::FakeBridgeHost;
using testing_support::RecordingSceneEnginePort;

class LustrinBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.port = &port;
        bridge = std::make_unique<LustrinEffectManager>(&host);
        host.bridge = bridge.get();
        bridge->setLustrinManager(testing_support::fakeManager());
        bridge->setLustrinAlgorithmManager(&algorithms);
        bridge->setClock([this] { return clock; });
        port.current = testing_support::fakeInstance(1);
    }
    void update(double timestamp = 0.0) { bridge->processLustrinUpdate(11, nullptr, 12, nullptr, 64, 32, timestamp, bundle); }

    RecordingSceneEnginePort port;
    FakeBridgeHost host;
    calv_testing::OwnedAlgorithmManager algorithmsOwner;
    LustrinEngine::LEAlgorithmManager& algorithms = *algorithmsOwner;
    std::unique_ptr<LustrinEffectManager> bridge;
    VRC::CBundle bundle;
    int64_t clock = 1000;
};

TEST_F(LustrinBridgeTest, LoadStatesFollowTheCallSequences) {
    struct Case {
        const char* name;
        std::vector<std::string> calls;
        int32_t state;
        int updates;
    };
    const std::vector<Case> cases = {
        {"load then update", {"load", "update", "update"}, 1, 2},
        {"no load, no update", {"update"}, 0, 0},
        {"bit-16 pause lets exactly one update through", {"load", "pause16", "update", "update", "update"}, 3, 1},
        {"bit-0 pause changes nothing", {"load", "pause1", "update", "update"}, 1, 2},
        {"resume after a bit-16 pause", {"load", "pause16", "update", "update", "resume16", "update"}, 1, 2},
        {"resume before the update ran", {"load", "pause16", "resume16", "update"}, 1, 1},
        {"unload stops updates", {"load", "update", "unload", "update"}, 0, 1},
        {"the issue's sequence",
         {"load", "pause16", "update", "update", "resume16", "pause1", "unload"},
         0,
         1},
        {"pause when not loaded is ignored", {"pause16", "load", "update"}, 1, 1},
        {"loading twice loads once", {"load", "load", "update"}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSceneEnginePort p;
        p.current = testing_support::fakeInstance(1);
        FakeBridgeHost h;
        h.port = &p;
        LustrinEffectManager b(&h);
        h.bridge = &b;
        b.setLustrinManager(testing_support::fakeManager());
        VRC::CBundle frame;
        for (const std::string& call : c.calls) {
            if (call == "load") b.lustrinLoad();
            if (call == "unload") b.lustrinUnload();
            if (call == "pause16") b.lustrinPause(0x10000);
            if (call == "pause1") b.lustrinPause(1);
            if (call == "resume16") b.lustrinResume(0x10000);
            if (call == "update") b.processLustrinUpdate(1, nullptr, 2, nullptr, 8, 8, 0.0, frame);
        }
        EXPECT_EQ(b.loadState(), c.state);
        EXPECT_EQ(p.builtinUpdates, c.updates);
        EXPECT_LE(p.loads, 1);
    }
}

TEST_F(LustrinBridgeTest, PauseAndResumeCallTheEngineWithTheirFlags) {
    bridge->lustrinLoad();
    bridge->lustrinPause(0x10001);
    bridge->lustrinResume(0x10001);
    EXPECT_EQ(port.pauses, (std::vector<int32_t>{1, 0x10001}));
    EXPECT_EQ(port.resumes, (std::vector<int32_t>{1, 0x10001}));
    // Resuming when not paused reaches the engine only for bit 0.
    bridge->lustrinResume(0x10001);
    EXPECT_EQ(port.resumes.size(), 3u);
    EXPECT_EQ(bridge->rendererType(), 8);
}

TEST_F(LustrinBridgeTest, FrameWindowCountsSixtyUpdatesFromAnInjectedClock) {
    bridge->lustrinLoad();
    // The window starts at the first update with the flag set.
    for (int i = 0; i < 59; ++i) {
        clock += 10;
        update(i * 0.5);
    }
    VRC::CBundle monitor;
    bridge->recordMonitor(monitor);
    ASSERT_TRUE(monitor.ContainsKey("lustrin_frame_cost"));
    // elapsed = last now - start = 59 * 10 - 10 (the window started at the first update)
    EXPECT_FLOAT_EQ(monitor.GetFloat("lustrin_frame_cost"), static_cast<float>((590 - 10) / 59));
    clock += 10;
    update(30.0);
    VRC::CBundle after;
    bridge->recordMonitor(after);
    EXPECT_FALSE(after.ContainsKey("lustrin_frame_cost"));
    // Engine time: 0 first, then the difference from the first timestamp.
    ASSERT_EQ(port.engineTimes.size(), 60u);
    EXPECT_DOUBLE_EQ(port.engineTimes[0], 0.0);
    EXPECT_DOUBLE_EQ(port.engineTimes[1], 0.5);
    EXPECT_DOUBLE_EQ(port.engineTimes[59], 30.0);
}

TEST_F(LustrinBridgeTest, MonitorValuesAndTheCachedStorageBlockCount) {
    port.renderer = 9;
    bridge->lustrinLoad();
    VRC::CBundle monitor;
    bridge->recordMonitor(monitor);
    bridge->recordMonitor(monitor);
    EXPECT_FALSE(monitor.ContainsKey("lustrin_frame_cost")) << "no update counted yet";
    EXPECT_TRUE(monitor.GetBool("lgfx_type_ab_gles31"));
    EXPECT_EQ(monitor.GetInt("lustrin_vertex_ssbo_num"), 12);
    EXPECT_EQ(port.storageQueries, 1);
}

TEST_F(LustrinBridgeTest, WithTheFlagAndReconstructionOffOnlyTexturesScriptsAndPipelineRun) {
    bridge->lustrinLoad();
    bridge->setEngineFilterFlag(false);
    port.dirtyScripts = true;
    bridge->setLEAlgorithmEvents({SceneEngineEvent{10003, 3, 0, 0x10000}});
    update();
    EXPECT_EQ(port.builtinUpdates, 1);
    EXPECT_EQ(port.garbage, 1);
    EXPECT_EQ(port.pipelineIndexes, std::vector<int32_t>{1});
    EXPECT_TRUE(port.posted.empty());
    EXPECT_EQ(bridge->pendingEvents().size(), 1u) << "pending events stay queued";
    EXPECT_EQ(port.inputUpdates, 0);
    EXPECT_TRUE(port.engineTimes.empty());
    EXPECT_EQ(port.masksDirty, 0) << "results are not converted";

    // The engine's reconstruction switch turns the flag on.
    port.reconstruction = true;
    update();
    EXPECT_TRUE(bridge->getEngineFilterFlag());
    EXPECT_EQ(port.inputUpdates, 1);
    EXPECT_EQ(port.calibrations, 1);
}

TEST_F(LustrinBridgeTest, FrameWrappersAreMadeOncePerTextureAndSize) {
    bridge->lustrinLoad();
    for (int i = 0; i < 1000; ++i) update();
    EXPECT_EQ(port.wraps.size(), 2u);
    EXPECT_EQ(port.wraps[0].pixelFormat, 43);
    EXPECT_TRUE(port.wraps[0].flagA && port.wraps[0].flagB);
    EXPECT_TRUE(port.destroyed.empty());
    // A new input id replaces (and destroys) the old input wrapper only.
    bridge->processLustrinUpdate(21, nullptr, 12, nullptr, 64, 32, 0.0, bundle);
    EXPECT_EQ(port.wraps.size(), 3u);
    ASSERT_EQ(port.destroyed.size(), 1u);
    EXPECT_EQ(port.aliveTextures(), 2u);
    // Unloading gives every wrapper back.
    bridge->lustrinUnload();
    EXPECT_EQ(port.aliveTextures(), 0u);
    bridge->deinit();
    EXPECT_EQ(port.destroyed.size(), 3u) << "no wrapper is destroyed twice";
}

TEST_F(LustrinBridgeTest, ThisFramesResultEventsReplaceThePendingOnesAndArePosted) {
    bridge->lustrinLoad();
    algorithm_result_face_st faces;
    faces.face_info.face_count = 1;
    faces.face_info.base_infos[0].action = 0;
    bundle.SetHandle("facedetect", &faces);
    bridge->setLEAlgorithmEvents({SceneEngineEvent{10003, 2, 1, 0x20000}});
    update();
    ASSERT_EQ(port.posted.size(), 2u);
    EXPECT_EQ(port.posted[0].action, 0x10000);
    EXPECT_EQ(port.posted[1].action, 0x200000);
    EXPECT_TRUE(bridge->pendingEvents().empty());
    EXPECT_EQ(port.masksDirty, 1);
}

TEST_F(LustrinBridgeTest, EventCallbackActsForListener1000WithOriginTwo) {
    port.messageMode = true;
    bridge->init();
    ASSERT_EQ(port.callbacks.size(), 1u);
    auto cb = port.callbacks[0].first;
    void* ud = port.callbacks[0].second;
    int engineEvent = 0;
    cb(ud, &engineEvent, 1000);
    EXPECT_EQ(host.notified, 1);
    cb(ud, &engineEvent, 999);
    cb(nullptr, &engineEvent, 1000);
    cb(ud, nullptr, 1000);
    port.originMark = 1;
    cb(ud, &engineEvent, 1000);
    EXPECT_EQ(host.notified, 1);
    bridge->deinit();
    EXPECT_TRUE(port.callbacks.empty());
}

TEST_F(LustrinBridgeTest, WithoutMessageModeTheCallbackListensOnTheInstance) {
    bridge->init();
    EXPECT_EQ(port.listeners.size(), 1u);
    EXPECT_TRUE(port.callbacks.empty());
    bridge->deinit();
    EXPECT_TRUE(port.listeners.empty());
}

TEST_F(LustrinBridgeTest, InputTextureMapsAndExecuteTime) {
    EXPECT_EQ(bridge->getDirectInputTexture(3), 0u);
    bridge->setDirectInputTexture(77, 3);
    bridge->setFlipInputTexture(78, 3);
    EXPECT_EQ(bridge->getDirectInputTexture(3), 77u);
    EXPECT_EQ(bridge->getFlipInputTexture(3), 78u);
    bridge->deinit();
    EXPECT_EQ(bridge->getDirectInputTexture(3), 0u);
    // The current pipeline's buffer ran 0.25 ms.
    LustrinEngine::SharePtr<Zask::FaceBuffer> ran(new Zask::FaceBuffer());
    ran->setRunTime(0.00025);
    algorithms.getLEAlgorithmResultByIndex(0)->addResult(0, ran.get());
    EXPECT_FLOAT_EQ(bridge->getAlgorithmExecuteTime("any"), 0.25f);
    bridge->setLustrinAlgorithmManager(nullptr);
    EXPECT_FLOAT_EQ(bridge->getAlgorithmExecuteTime("any"), -1.f);
}

TEST_F(LustrinBridgeTest, NoPortMeansNothingHappens) {
    host.port = nullptr;
    bridge->lustrinLoad();
    update();
    EXPECT_EQ(bridge->loadState(), 0);
    EXPECT_EQ(port.builtinUpdates, 0);
}

TEST(LustrinDeviceStateSetter, HoldsAtMostOneState) {
    RecordingSceneEnginePort port;
    port.current = testing_support::fakeInstance(1);
    LustrinDeviceStateSetter setter;
    setter.setPort(&port);
    setter.popState(8);
    EXPECT_EQ(port.pops, 0) << "pop at depth 0 does nothing";
    setter.pushState(8);
    setter.pushState(8);
    EXPECT_EQ(setter.depth(), 1);
    EXPECT_EQ(port.pushes, 2);
    EXPECT_EQ(port.pops, 1);
    EXPECT_EQ(port.syncs, 2);
    setter.popState(8);
    EXPECT_EQ(setter.depth(), 0);
    EXPECT_EQ(port.pops, 2);
}

TEST(EffectQuorerSetter, InstallsTheEngineInstanceAndRestoresThePreviousOne) {
    RecordingSceneEnginePort port;
    FakeBridgeHost host;
    host.port = &port;
    LustrinEffectManager bridge(&host);
    host.bridge = &bridge;
    bridge.setLustrinManager(testing_support::fakeManager());
    LustrinEngine::Quorer* previous = testing_support::fakeInstance(5);
    port.current = previous;
    {
        EffectQuorerSetter setter(&host);
        EXPECT_TRUE(setter.installed());
        EXPECT_EQ(port.current, port.managerInstance);
    }
    EXPECT_EQ(port.current, previous);

    // Message mode installs through the engine's message interface.
    port.messageMode = true;
    {
        EffectQuorerSetter setter(&host);
        EXPECT_EQ(port.calls.back(), "setThreadQuorer");
    }
    EXPECT_EQ(port.current, previous);

    // Switch off: no instance is current, during or after.
    host.useEngine = false;
    {
        EffectQuorerSetter setter(&host);
        EXPECT_FALSE(setter.installed());
        EXPECT_EQ(port.current, nullptr);
    }
    EXPECT_EQ(port.current, nullptr);

    // Without the engine's instance manager nothing is touched.
    host.useEngine = true;
    port.current = previous;
    port.quorerManager = false;
    { EffectQuorerSetter setter(&host); }
    port.quorerManager = true;
    EXPECT_EQ(port.current, previous);
}

}  // namespace
}  // namespace VQE
