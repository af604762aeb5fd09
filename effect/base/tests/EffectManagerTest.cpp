#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "effect/asyn_api/AsynApi.pb.h"
#include "effect/asyn_api/AsynMsgChannel.h"
#include "effect/base/BuiltinResourceFeature.h"
#include "effect/base/VQEBaseFeature.h"
#include "effect/base/AlgorithmSystemInterface.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/EffectEventFanOut.h"
#include "effect/base/EffectABConfig.h"
#include "effect/base/EffectManager.h"
#include "effect/base/VQEContext.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "foundation/log/VQELog.h"

namespace {

// What the fake algorithm side saw.
struct AlgorithmLog {
    std::vector<std::string> calls;
    std::vector<VqeRequirement> refreshed;
    int made = 0;
    int initResult = 0;
    VqeRequirement graphBits;
};

class FakeAlgorithmSystem : public VQE::AlgorithmSystemInterface {
public:
    explicit FakeAlgorithmSystem(AlgorithmLog* log) : m_log(log) {}
    int init(ResourceFinder*, const std::string& device, VQS::VqeEventSystem* bus) override {
        m_log->calls.push_back("init " + device + (bus ? " bus" : " nobus"));
        return m_log->initResult;
    }
    int refreshAlgorithm(const VqeRequirement& r) override {
        m_log->refreshed.push_back(r);
        return 0;
    }
    void setDisplayMetric(int32_t w, int32_t h) override {
        m_log->calls.push_back("display " + std::to_string(w) + "x" + std::to_string(h));
    }
    VqeRequirement graphRequirement(const VqeRequirement& r) override {
        VqeRequirement g;
        g.algorithmReq = r.algorithmReq & m_log->graphBits.algorithmReq;
        return g;
    }
    int processWithBuffer(const uint8_t*, int32_t w, int32_t h, int32_t, int32_t, VRC::CBundle&, float,
                          float) override {
        m_log->calls.push_back("buffer " + std::to_string(w) + "x" + std::to_string(h));
        return 0;
    }

private:
    AlgorithmLog* m_log;
};

VqeRequirement req(std::initializer_list<int> algorithms) {
    VqeRequirement r;
    for (int b : algorithms) r.setAlgorithm(b);
    return r;
}

char* noFinder(void*, const char*, const char*) { return nullptr; }

class EffectManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager.reset(new VQE::EffectManager());
        manager->setAlgorithmSystemFactory([this] {
            ++log.made;
            return std::unique_ptr<VQE::AlgorithmSystemInterface>(new FakeAlgorithmSystem(&log));
        });
    }
    int initManager() { return manager->init(nullptr, &noFinder, "devA", nullptr); }

    AlgorithmLog log;
    std::unique_ptr<VQE::EffectManager> manager;
};

}  // namespace

TEST_F(EffectManagerTest, NewInstanceDefaults) {
    EXPECT_EQ(manager->getHandle(), 0u);
    EXPECT_EQ(manager->getRenderApi(), 0u);
    EXPECT_EQ(manager->getClientState(), 1);
    EXPECT_EQ(manager->getMaxMemCache(), 40);
    EXPECT_EQ(manager->getWyColorSpace(), 255);
    EXPECT_EQ(manager->getEffectColorSpace(), 255);
    EXPECT_TRUE(manager->getBgmEnable());
    EXPECT_EQ(manager->getEffectEndTime(), -1.0);
    EXPECT_FALSE(manager->isInitialized());
    EXPECT_TRUE(manager->isEffectManager());
    VQE::VQEContext* ctx = manager->getContext();
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->getManager(VQE::kEffectManagerCap), static_cast<void*>(manager.get()));
    EXPECT_EQ(ctx->getSystem("VqeEventSystem"), static_cast<void*>(manager->getEventSystem()));
    // Lookups of absent entries never insert.
    EXPECT_EQ(ctx->getManager("RenderManagerCap"), nullptr);
    EXPECT_EQ(ctx->getManager("RenderManagerCap"), nullptr);
}

TEST_F(EffectManagerTest, FrameOnUninitialisedInstanceIsNotInitialised) {
    EXPECT_EQ(manager->processTexture(1, nullptr, 2, nullptr, 0.5), -9);
    EXPECT_EQ(manager->checkProcessEnv(0.6), -9);
    // After the refused frame the bundle holds nothing of it.
    EXPECT_FALSE(manager->frameBundle().ContainsKey("effect_frame_time_stamp"));
    const VQE::vqe_src_texture_st src{1, 16, 16};
    EXPECT_EQ(manager->algorithmMultiTexture(&src, 1, VQE::vqe_algorithm_param_st()), -9);
}

TEST_F(EffectManagerTest, InvalidTexturesAndSources) {
    EXPECT_EQ(manager->processTextureAux(0, nullptr, 2, nullptr, 0), -36);
    EXPECT_EQ(manager->processTextureAux(1, nullptr, 0, nullptr, 0), -36);
    EXPECT_EQ(manager->algorithmMultiTexture(nullptr, 1, VQE::vqe_algorithm_param_st()), -36);
    const VQE::vqe_src_texture_st src{1, 16, 16};
    EXPECT_EQ(manager->algorithmMultiTexture(&src, 0, VQE::vqe_algorithm_param_st()), -36);
}

TEST_F(EffectManagerTest, FrameAndDeltaTimes) {
    manager->stepTime(10.0);
    EXPECT_EQ(manager->getDeltaTime(), 0.0);
    manager->stepTime(10.25);
    EXPECT_DOUBLE_EQ(manager->getDeltaTime(), 0.25);
    EXPECT_DOUBLE_EQ(manager->getTimeStamp(), 10.25);
}

TEST_F(EffectManagerTest, RenderApiAndOrientation) {
    EXPECT_EQ(manager->setRenderApi(1), 0);
    EXPECT_EQ(manager->setRenderApi(2), 0);
    EXPECT_EQ(manager->getRenderApi(), 1u);
    struct Case {
        int device, frame, relative;
    };
    for (const Case& c : {Case{1, 3, 2}, Case{3, 1, 2}, Case{2, 2, 0}, Case{0, 1, 3}}) {
        manager->setFrameDeviceOrientation(c.frame);
        manager->setDeviceOrientation(c.device);
        EXPECT_EQ(manager->getRelativeOrientation(), c.relative) << c.device << " " << c.frame;
    }
}

TEST_F(EffectManagerTest, InitOrderAndAlgorithmFailureExit) {
    manager->setDisplayMetric(640, 480);
    EXPECT_EQ(initManager(), 0);
    EXPECT_TRUE(manager->isInitialized());
    ASSERT_NE(manager->renderManager(), nullptr);
    EXPECT_EQ(manager->getContext()->getManager("RenderManagerCap"), static_cast<void*>(manager->renderManager()));
    const std::vector<std::string> expected = {"ab_config", "resource", "algorithm_system", "algorithm_system_init",
                                               "asset_system", "render_manager", "render_manager_init"};
    EXPECT_EQ(manager->initTrace(), expected);
    // The image algorithm capability makes its own algorithm side (of the same
    // kind) first, with the device name and the bus.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"display 640x480", "init devA bus", "display 640x480",
                                                   "init devA bus"}));

    // A failing algorithm side ends init with its code, before anything after it.
    log.initResult = -5;
    EXPECT_EQ(initManager(), -5);
    EXPECT_EQ(manager->initTrace().back(), "algorithm_system_failed");
    EXPECT_EQ(log.made, 4);  // the second init made new algorithm sides (the capability's and the manager's)
    EXPECT_EQ(manager->release(), 0);
    EXPECT_EQ(manager->getContext()->getManager("RenderManagerCap"), nullptr);
    EXPECT_EQ(manager->release(), 0);  // twice is harmless
}

TEST_F(EffectManagerTest, RequirementAlgebraAndForbiddenBits) {
    initManager();
    manager->processRequirements(req({0, 5}), true);
    ASSERT_EQ(log.refreshed.size(), 1u);
    EXPECT_EQ(log.refreshed[0], req({0, 5}));
    EXPECT_EQ(manager->getRequirment(), 0x21u);
    EXPECT_EQ(manager->getRemark().bytes[4], 1);

    // The same requirement again changes nothing.
    manager->processRequirements(req({0, 5}), true);
    EXPECT_EQ(log.refreshed.size(), 1u);

    // Forbidden bits never reach the algorithm side.
    manager->setForceCloseAlgorithm(req({5}));
    manager->processRequirements(req({0, 5, 10}), true);
    ASSERT_EQ(log.refreshed.size(), 2u);
    EXPECT_EQ(log.refreshed.back(), req({0, 10}));
    EXPECT_EQ(manager->refreshAlgorithm(req({5, 11}), true), 0);
    EXPECT_FALSE(log.refreshed.back().hasAlgorithm(5));
    EXPECT_FALSE(manager->getRequirementInForce().hasAlgorithm(5));

    // A new effect switches the forbidden algorithms on again.
    manager->onSwitchBegin("/fx/a");
    manager->onSwitchEnd("/fx/a", req({5}), 0);
    EXPECT_EQ(log.refreshed.back(), req({5}));
}

TEST_F(EffectManagerTest, GraphBitsAreNotHandedToTheTasks) {
    initManager();
    log.graphBits = req({3});
    manager->processRequirements(req({0, 3}), true);
    ASSERT_FALSE(log.refreshed.empty());
    EXPECT_EQ(log.refreshed.back(), req({0}));
}

TEST_F(EffectManagerTest, DeferredRequirementChangesApplyAtThePass) {
    initManager();
    EXPECT_EQ(manager->externRefreshAlgorithm(req({1}), true), 0);
    EXPECT_EQ(manager->externRefreshExtraAlgorithm(req({2}), true), 0);
    manager->setExternalAlgorithm(req({9}));
    EXPECT_TRUE(log.refreshed.empty());  // nothing until the next pass
    EXPECT_EQ(manager->getRequirment(), 0u);

    manager->applyDeferredRequirements();
    EXPECT_EQ(manager->getExternalRequirement(), req({9}));
    EXPECT_EQ(manager->getNewRequirment(), req({2}));  // extra (with the cleared refresh set) applied last
    const size_t after = log.refreshed.size();
    manager->applyDeferredRequirements();  // all pending sets were cleared
    EXPECT_EQ(log.refreshed.size(), after);

    // An external pre-process size forces the requirement to be applied again.
    manager->setExternalAlgorithmPreConfig(1000, 1000);
    manager->applyDeferredRequirements();
    EXPECT_EQ(log.refreshed.size(), after + 1);
    EXPECT_EQ(manager->getAlgorithmSize().width, 1000);
}

TEST_F(EffectManagerTest, RefreshWithoutAlgorithmSideIsNotInitialised) {
    EXPECT_EQ(manager->refreshAlgorithm(req({0}), false), -9);
    EXPECT_EQ(manager->algorithmBuffer(4, 4, nullptr, 0, 0.0, 1.f, 1.f), -9);
}

TEST_F(EffectManagerTest, AlgorithmBufferChecksArguments) {
    initManager();
    const uint8_t px[16 * 4] = {};
    EXPECT_EQ(manager->algorithmBuffer(4, 4, px, 0, 0.0, 1.f, 1.f), 0);  // empty requirement: nothing to do
    manager->processRequirements(req({0}), true);
    EXPECT_EQ(manager->algorithmBuffer(0, 4, px, 0, 0.0, 1.f, 1.f), -37);
    EXPECT_EQ(manager->algorithmBuffer(4, 4, nullptr, 0, 0.0, 1.f, 1.f), -37);
    EXPECT_EQ(manager->algorithmBuffer(4, 4, px, 0, 0.0, 1.f, 1.f), 0);
    EXPECT_EQ(log.calls.back(), "buffer 4x4");
}

TEST_F(EffectManagerTest, DisplayMetricChangesInputSizeOnlyOnChange) {
    initManager();
    manager->processRequirements(req({16}), true);  // code scan: TARSEL 720x1280
    EXPECT_EQ(manager->setDisplayMetric(1280, 720), 0);
    // The horizontal switch is off by default: on a wide display the size is
    // not turned; its height stays and its width follows the display's ratio.
    ASSERT_FALSE(manager->abSwitches().horizontalAlgorithmRefact);
    EXPECT_EQ(manager->getAlgorithmSize().width, 2275);
    EXPECT_EQ(manager->getAlgorithmSize().height, 1280);
    const size_t calls = log.calls.size();
    EXPECT_EQ(manager->setDisplayMetric(1280, 720), 0);
    EXPECT_EQ(log.calls.size(), calls);
}

TEST_F(EffectManagerTest, HorizontalSwitchTurnsTheAlgorithmSizeOnAWideDisplay) {
    bool on = true;
    VQE::EffectABConfig::configABValue("enable_horizontal_algorithm_refact", &on, VQE::EffectABConfig::AB_BOOL);
    initManager();
    VQE::EffectABConfig::resetForTesting();
    ASSERT_TRUE(manager->abSwitches().horizontalAlgorithmRefact);
    manager->processRequirements(req({16}), true);
    EXPECT_EQ(manager->setDisplayMetric(1280, 720), 0);
    EXPECT_EQ(manager->getAlgorithmSize().width, 1280);
    EXPECT_EQ(manager->getAlgorithmSize().height, 720);
}

TEST_F(EffectManagerTest, CpuPathScalesPatternIntoPreProcessViewport) {
    // Default input size 128x224; the frame is twice that with a coordinate pattern.
    const int w = 256, h = 448;
    std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &frame[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y & 0xff);
            p[2] = static_cast<uint8_t>(y >> 8);
            p[3] = 255;
        }
    }
    ASSERT_EQ(manager->fillDetectBufferFromPixels(frame.data(), w, h), 0);
    VQE::DetectBuffer buffer = manager->currentDetectBuffer();
    ASSERT_TRUE(buffer);
    ASSERT_EQ(buffer->size(), 128u * 224u * 4u);
    for (int y : {0, 1, 100, 223}) {
        for (int x : {0, 7, 127}) {
            const uint8_t* p = buffer->data() + (static_cast<size_t>(y) * 128 + x) * 4;
            const int sy = 2 * y + 1;
            EXPECT_EQ(p[0], 2 * x + 1);
            EXPECT_EQ(p[1] | (p[2] << 8), sy);
            EXPECT_EQ(p[3], 255);
        }
    }
    EXPECT_EQ(manager->fillDetectBufferFromPixels(nullptr, w, h), -37);
}

TEST_F(EffectManagerTest, DetectBufferFollowsInputSizeAndStaysAliveForReaders) {
    std::vector<uint8_t> frame(64 * 64 * 4, 7);
    ASSERT_EQ(manager->fillDetectBufferFromPixels(frame.data(), 64, 64), 0);
    VQE::DetectBuffer held = manager->currentDetectBuffer();
    ASSERT_TRUE(held);
    // Every frame gets its own image: the last one stays whole for a detection still reading it.
    std::vector<uint8_t> next(64 * 64 * 4, 9);
    ASSERT_EQ(manager->fillDetectBufferFromPixels(next.data(), 64, 64), 0);
    EXPECT_NE(manager->currentDetectBuffer(), held);
    EXPECT_EQ((*held)[0], 7);
    EXPECT_EQ((*manager->currentDetectBuffer())[0], 9);
    // A new input size reallocates; the reader's buffer is still whole.
    initManager();
    manager->processRequirements(req({16}), true);
    ASSERT_EQ(manager->fillDetectBufferFromPixels(frame.data(), 64, 64), 0);
    VQE::DetectBuffer now = manager->currentDetectBuffer();
    ASSERT_TRUE(now);
    EXPECT_NE(now, held);
    EXPECT_EQ(now->size(), 720u * 1280u * 4u);
    EXPECT_EQ(held->size(), 128u * 224u * 4u);
    EXPECT_EQ((*held)[0], 7);
}

TEST_F(EffectManagerTest, SwapWaitsForReadersOfTheCurrentBuffer) {
    manager->swapDetectDataAdd();
    std::atomic<bool> swapped{false};
    std::thread swapper([&] {
        manager->swapDetectDataTest();
        swapped = true;
    });
    EXPECT_FALSE(swapped.load());  // cannot have finished: the reader holds slot 0
    manager->swapDetectDataDec();
    swapper.join();
    EXPECT_TRUE(swapped.load());
    manager->swapDetectDataDec();  // an extra release stays at 0
}

TEST_F(EffectManagerTest, RequirementHighBits) {
    initManager();
    manager->processRequirements(req({3, 64, 90, 127}), true);
    int32_t count = 0;
    const int32_t* bits = manager->getRequirementHighBits(count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(bits[0], 64);
    EXPECT_EQ(bits[1], 90);
    EXPECT_EQ(bits[2], 127);
}

TEST_F(EffectManagerTest, UpdateReceiverAnswers) {
    EXPECT_EQ(manager->Update(517, 0, 0, nullptr), 1);
    EXPECT_EQ(manager->Update(64, 2, 0, "m"), 0);
    EXPECT_EQ(manager->Update(3, 0, 0, nullptr), 0);
}

TEST_F(EffectManagerTest, AsyncTargetWithoutFeatures) {
    EXPECT_EQ(manager->builtinFeatureHandle(VQE::AsynMsgTarget::kFaceBeauty), 0u);
    EXPECT_FALSE(manager->hasFeature(1));
    EXPECT_EQ(manager->setBeautyFace(1, "/x"), -7);
    EXPECT_EQ(manager->setFeatureIntensity(1, 0.5f), -7);
    EXPECT_EQ(manager->setOneColorFilter(1, "/x"), -7);
    uint64_t handle = 99;
    EXPECT_EQ(manager->addFeature("NoSuchFeatureType", "/x", handle), -8);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(manager->setAudioRecognizeDict({}), -9);
}

TEST(EffectFanOut, ReachesEveryLiveInstanceOnce) {
    VQE::EffectManager a, b, c;
    const uint32_t sa = VQE::effectManagers->addPointer(&a);
    const uint32_t sb = VQE::effectManagers->addPointer(&b);
    const uint32_t sc = VQE::effectManagers->addPointer(&c);
    ASSERT_NE(sa, 0u);
    // A withdrawn instance is skipped.
    ASSERT_EQ(VQE::effectManagers->releasePointer(sb, false), &b);
    const VQS::NtfEvent<VQS::DisplayMetricEvent> event(VQS::DisplayMetricEvent{3, 4});
    EXPECT_EQ(VQE::ntfAllEffectEvent(event), 2);
    EXPECT_EQ(VQE::outsideNtfAllEffectEvent(event), 2);
    VQE::waitAllEffectEnterBackgroud();
    VQE::effectManagers->releasePointer(sa, false);
    VQE::effectManagers->releasePointer(sc, false);
    EXPECT_EQ(VQE::ntfAllEffectEvent(event), 0);
}

TEST_F(EffectManagerTest, OperationTableAnswersNotInitialisedForMissingSubsystems) {
    VQE::EffectOperations& ops = *manager;
    // Subsystems this instance does not have: -9, never 0.
    EXPECT_EQ(ops.getFaceDetectResult(nullptr), -9);
    EXPECT_EQ(ops.getRTTextureFlag(), -9);  // no render manager before init
    EXPECT_EQ(ops.onPause(1), 0) << "pause is live: before init it only records the flag";
    // Live operations reach the manager through the table (the composer ones
    // refuse an instance without render manager with -1).
    EXPECT_EQ(ops.setComposerEnable(true), -1);
    EXPECT_EQ(ops.setRenderApi(1), 0);
    EXPECT_EQ(ops.setRenderApi(-1), 0);
    EXPECT_EQ(manager->getRenderApi(), 1u);
    EXPECT_EQ(ops.setClientState(3), 0);
    EXPECT_EQ(ops.getClientState(), 3);
    EXPECT_EQ(ops.processTexture(0u, nullptr, 2u, nullptr, 0, static_cast<VQE::vqe_base_effect_info_st*>(nullptr)),
              -36);
    EXPECT_EQ(ops.processTexture(1u, nullptr, 2u, nullptr, 0.0, static_cast<VQE::ProcessInfo*>(nullptr)), -9);
    int w = 0, h = 0;
    EXPECT_EQ(ops.getAlgorithmSize(&w, &h), 0);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 224);
    EXPECT_EQ(ops.getAlgorithmSize(nullptr, &h), -5);
    EXPECT_EQ(ops.setAlgorithmReplayMode(1, "x"), -1);  // no algorithm side yet
    EXPECT_EQ(ops.algorithmMultiTexture(nullptr, 1u, nullptr), -47);
}

TEST_F(EffectManagerTest, OperationTableAnswersEachOperationsOwnResult) {
    ASSERT_EQ(initManager(), 0);
    VQE::EffectOperations& ops = *manager;
    manager->setDisplayMetric(720, 1280);
    manager->set_double_view_rect(0.1f, 0.2f, 0.5f, 0.5f);

    // Queries answer their value, not a code.
    EXPECT_NEAR(ops.getInputAspectRatio(), 1280.0 / 720.0, 1e-9);
    EXPECT_NE(ops.getRenderManager(), nullptr);
    EXPECT_EQ(ops.getRenderManager(), manager->renderManager());
    EXPECT_NE(ops.getAlgorithmSystem(), nullptr);
    EXPECT_EQ(ops.getAlgorithmSystem(), manager->algorithmSystem());
    EXPECT_STREQ(ops.getPlatform(), "IOS");
    EXPECT_EQ(ops.getFramePerSecond(), 0.0f);  // no frame timed yet
    EXPECT_STREQ(ops.getMonitorContent(), "");  // nothing recorded yet
    EXPECT_EQ(&ops.getRemark(), &manager->getRemark());
    EXPECT_EQ(ops.getDeltaTime(), 0.0);
    EXPECT_EQ(ops.getEffectEndTime(), -1.0);
    EXPECT_EQ(ops.getRecordCurrentTime(), 0.0);
    EXPECT_EQ(ops.getRequirment(), manager->getRequirment());
    EXPECT_EQ(ops.getNewRequirment(), manager->getNewRequirment());
    float rect[4] = {};
    ops.get_double_view_rect(rect);
    EXPECT_FLOAT_EQ(rect[0], 0.1f);
    EXPECT_FLOAT_EQ(rect[1], 0.2f);
    EXPECT_FLOAT_EQ(rect[2], 0.6f);
    EXPECT_FLOAT_EQ(rect[3], 0.7f);
    // The log threshold is process-wide.
    const int level = VQEBasic::VQELog::GetSingleton()->getLevel();
    ops.setLogLevel(3);
    EXPECT_EQ(VQEBasic::VQELog::GetSingleton()->getLevel(), 3);
    ops.setLogLevel(level);
    // Music-video reads without a music-video controller: 0, empty or null.
    EXPECT_EQ(ops.getCurrentClipIndex(nullptr), 0);
    EXPECT_EQ(ops.getMVAlgorithmResultKey(1, "faceDetect"), "");
    EXPECT_EQ(ops.getAlgorithmResultFromRenderCache("faceDetect", 1), nullptr);
    EXPECT_EQ(ops.getMVRenderCacheLuaFaceInfo(1), nullptr);
    // Stored switches answer as booleans.
    manager->setMaleMakeupState(true);
    ops.setAmbientDarkStatus(true);
    ops.setAudioMuteState(true);
    ops.setDefaultMakeupSegmentation(true);
    EXPECT_TRUE(ops.getMaleMakeupState());
    EXPECT_TRUE(ops.getAmbientDarkStatus());
    EXPECT_TRUE(ops.getAudioMuteState());
    EXPECT_TRUE(ops.isDefaultMakeupSegmentation());
    EXPECT_FALSE(ops.getUsePipelineProcessor());
    EXPECT_FALSE(ops.getPictureEditAppMode());

    // Operations with a fixed or stored answer reach the manager, never -9.
    struct Case {
        const char* name;
        std::function<int()> call;
        int expected;
    };
    const Case cases[] = {
        {"setTexCachePath", [&] { return ops.setTexCachePath("/tmp"); }, -1},
        {"setTexCacheMaxMemSize", [&] { return ops.setTexCacheMaxMemSize(1); }, -1},
        {"setTexCacheMaxCacheSize", [&] { return ops.setTexCacheMaxCacheSize(1); }, -1},
        {"setTexCachePreloadNum", [&] { return ops.setTexCachePreloadNum(1); }, -1},
        {"getTexCacheTotalMemSize", [&] { return ops.getTexCacheTotalMemSize(); }, 0},
        {"getTexCacheTotalCacheSize", [&] { return ops.getTexCacheTotalCacheSize(); }, 0},
        {"getTexCachePreloadNum", [&] { return ops.getTexCachePreloadNum(); }, 0},
        {"reverseAudioWav", [&] { return ops.reverseAudioWav("a", "b", 1); }, 0},
        {"updateEffect", [&] { return ops.updateEffect(0.5f); }, -1},
        {"updateIntensity", [&] { return ops.updateIntensity(1, 0.5f); }, -1},
        {"getMaxTextureUnits", [&] { return ops.getMaxTextureUnits(); }, 8},
        {"getTransitionDuration", [&] { return ops.getTransitionDuration(); }, 0},
        {"setMaleMakeupState", [&] { return manager->setMaleMakeupState(true); }, 0},
        {"setAmbientDarkStatus", [&] { return ops.setAmbientDarkStatus(true); }, 0},
        {"usePipeline3Buffer", [&] { return ops.usePipeline3Buffer(false); }, 0},
        {"setDisplayMetric", [&] { return ops.setDisplayMetric(720, 1280); }, 0},
        {"getOrientation", [&] { return ops.getOrientation(); }, 0},
        {"setRTTextureFlag/get", [&] { return ops.setRTTextureFlag(true) * 10 + ops.getRTTextureFlag(); }, 1},
        {"startMonitor", [&] { return ops.startMonitor(); }, 0},
        {"stopMonitor", [&] { return ops.stopMonitor(); }, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.name;
}

TEST_F(EffectManagerTest, ColourSpaceMapping) {
    struct Case {
        int host;
        int effect;
    };
    // The working-colour-space switch is off on a default A/B table.
    ASSERT_FALSE(manager->abSwitches().workingColorSpaceLinear);
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{4, 5}, Case{9, -1}, Case{-2, -1}}) {
        EXPECT_EQ(manager->setWyColorSpace(c.host), 0);
        EXPECT_EQ(static_cast<int8_t>(manager->getEffectColorSpace()), c.effect) << c.host;
    }
    EXPECT_EQ(static_cast<int8_t>(manager->getWyColorSpace()), -2);
}

TEST_F(EffectManagerTest, GeometryAccessors) {
    EXPECT_EQ(manager->getInputAspectRatio(), 0.0);  // no display yet: no division by zero
    manager->setDisplayMetric(720, 1280);
    EXPECT_NEAR(manager->getInputAspectRatio(), 1.7777, 1e-3);
    EXPECT_EQ(manager->getInputWidth(), 720);
    EXPECT_EQ(manager->getInputHeight(), 1280);
    manager->set_double_view_rect(0.1f, 0.2f, 0.5f, 0.5f);
    float rect[4];
    manager->get_double_view_rect(rect);
    EXPECT_FLOAT_EQ(rect[2], 0.6f);
    EXPECT_FLOAT_EQ(rect[3], 0.7f);
    EXPECT_EQ(manager->setMaxMemCache(64), 0);
    EXPECT_EQ(manager->getMaxMemCache(), 64);
    EXPECT_STREQ(manager->getPlatform(), "IOS");
}

TEST_F(EffectManagerTest, LiveInteractionKeysAreDroppedAfterEveryFrame) {
    manager->addLiveInteractionCachedDataKey("a");
    manager->addLiveInteractionCachedDataKey("b");
    EXPECT_EQ(manager->liveInteractionKeyCount(), 2u);
    EXPECT_EQ(manager->processTexture(1, nullptr, 2, nullptr, 0.0), -9);
    EXPECT_EQ(manager->liveInteractionKeyCount(), 0u);
}

TEST_F(EffectManagerTest, MonitorReceivesLoadRecordsAndChainCosts) {
    EXPECT_EQ(manager->framePerSecond(), 0.0f);  // no time elapsed yet
    manager->addChainCost(0, 5);
    manager->addChainCost(42, 5);  // outside the chain positions: ignored
    EXPECT_EQ(manager->monitor().chainCost(0), 5);
    EXPECT_EQ(manager->Update(64, 2, 0, "model.bin"), 0);
    EXPECT_EQ(manager->Update(64, 7, 0, "ignored"), 0);
    EXPECT_EQ(manager->startMonitor(), 0);
    EXPECT_EQ(manager->monitor().state(), VQE::PerformanceMonitor::kStarted);
    EXPECT_EQ(manager->stopMonitor(), 0);
}

namespace {
// A built-in feature that takes resource packages.
class ResourceFeature : public VQE::VQEBaseFeature, public VQE::BuiltinResourceFeature {
public:
    int setBuiltinResource(const std::string& folder) override {
        setRootDir(folder);
        return 0;
    }
};
}  // namespace

TEST_F(EffectManagerTest, QueuedRequestsReachTheBuiltinFeatureAtTheNextDrain) {
    auto* feature = new ResourceFeature();
    manager->setHandle(5);
    manager->addFeatureToHandlesManager(feature);
    uint64_t handle = 0;
    ASSERT_EQ(manager->getFeature(feature->getType(), feature->getRootDir(), handle), 0);
    EXPECT_EQ(handle & 0xffffffffu, 5u);  // the instance's handle in the low half
    manager->setBuiltinFeatureHandle(VQE::AsynMsgTarget::kFaceBeauty, handle);

    IAsynProto::vqe_effect_set_beauty msg;
    msg.set_beauty_name("/pkg/beauty/");
    ASSERT_TRUE(manager->asynChannel().send(msg));
    EXPECT_EQ(feature->getRootDir(), "");  // nothing happens before the frame drains the queue
    manager->ProcessAsynMsg();
    EXPECT_EQ(feature->getRootDir(), "/pkg/beauty/");

    // A withdrawn feature is no longer reachable by its handle.
    manager->removeFeatureFromHandlesManager(feature);
    EXPECT_FALSE(manager->hasFeature(handle));
    EXPECT_EQ(manager->setBeautyFace(handle, "/x"), -7);
    delete feature;
}

TEST_F(EffectManagerTest, ADetectionEndingCountsOffTheOlderImageFirst) {
    std::vector<uint8_t> frame(64 * 64 * 4, 1);
    auto fill = [&] {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(manager->fillDetectBufferFromPixels(frame.data(), 64, 64), 0);
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    };
    fill();
    manager->swapDetectDataAdd();  // a detection queued on frame A
    fill();                        // frame B
    manager->swapDetectDataAdd();  // a detection queued on frame B
    manager->swapDetectDataDec();  // A's detection ends (first in, first out)
    EXPECT_LT(fill(), 50);         // frame C: nothing pending on A, no wait
    EXPECT_GE(fill(), 90);         // frame D: B's detection still pending, waits its 100 ms
    manager->swapDetectDataDec();
}
