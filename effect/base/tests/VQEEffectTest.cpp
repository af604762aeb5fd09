#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effect/base/DeviceEventRecords.h"
#include "effect/base/VQEEffect.h"
#include "effect/base/tests/FeatureTestSupport.h"
#include "effect/effect_framework/algorithm/AlgorithmResultArScan.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/algorithm/AudioResults.h"
#include "render_core/testing/LogCapture.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"
#include "render_core/core/CBundle.h"

using namespace feature_test;
using VQE::VQEBaseFeature;
using VQE::VQEEffect;

namespace {

const std::string kPackage = std::string(CALV_SOURCE_DIR) + "/effect/base/tests/data/effect_pkg/";

vqe_link_item_st link(const std::string& path, bool load, bool enable, int zorder = 0) {
    vqe_link_item_st l;
    l.type = "TestFeature";
    l.path = path;
    l.defaultLoad = load;
    l.defaultEnable = enable;
    l.zorder = zorder;
    return l;
}

class VQEEffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerTestTypes();
        manager.bus = &bus;
        config = std::make_shared<vqe_effect_st>();
        config->rootPath = kPackage;
        config->name = "fixture";
        config->links = {link("a", true, true, 3), link("b", false, true, 5)};
    }
    void build() {
        effect.reset(VQEEffect::buildEffect(&manager, config, nullptr, VRC::Viewport(0, 0, 16, 16)));
        ASSERT_NE(nullptr, effect);
    }
    lua_State* L() { return manager.scriptsMgr().getState(); }
    std::vector<std::string> takeCalls() { return calv_lua_test::takeCalls(manager.scriptsMgr()); }
    template <class T>
    void post(const T& payload) {
        ASSERT_TRUE(bus.ntfEvent(VQS::NtfEvent<T>(payload)));
    }
    void frame() {
        bus.processNtf(1000);
        VRC::CBundle bundle;
        effect->handleUpdate(&bundle);
    }

    VQS::VqeEventSystem bus;
    FakeEffectManager manager;
    std::shared_ptr<vqe_effect_st> config;
    std::unique_ptr<VQEEffect> effect;
};

}  // namespace

TEST_F(VQEEffectTest, BuildsTheLoadedLinksWithTheirSettings) {
    build();
    EXPECT_EQ("fixture", effect->getName());
    ASSERT_EQ(1u, effect->getFeatures().size());
    VQEBaseFeature* a = effect->getFeatures()[0];
    EXPECT_EQ("a", a->getRelativePath());
    EXPECT_EQ(kPackage + "a", a->getAbsolutePath());
    EXPECT_EQ(3, a->getOrderKey());
    EXPECT_EQ(effect.get(), a->getEffect());
    EXPECT_EQ(VQE::VQE_FEATURE_STATUS_INITED | VQE::VQE_FEATURE_STATUS_ENABLED, a->getFeatureStatus());
    EXPECT_EQ(VRC::Viewport(0, 0, 16, 16), a->getViewPort());
    EXPECT_EQ(1u, manager.table.count(a));
    EXPECT_EQ(a, effect->getFeature("a"));
    EXPECT_EQ(a, effect->getFeature("a/"));         // one trailing separator is ignored
    EXPECT_EQ(a, effect->getFeature("feature_a"));  // or the protocol's tag
    EXPECT_EQ(a, effect->getFeatureByType("TestFeature"));
    EXPECT_EQ("TestFeature,", effect->getFeatureGroupType());
    EXPECT_EQ(VQE::EFFECT_RES_STATE_LOADING | VQE::EFFECT_RES_STATE_PROTOCOL_CHANGED, effect->getResourceState());

    effect.reset();
    EXPECT_TRUE(manager.table.empty());  // the features left the feature table with the effect
}

TEST_F(VQEEffectTest, ReAddingAnExistingPathChangesOnlyItsEnableState) {
    build();
    VQEBaseFeature* a = effect->getFeatures()[0];
    effect->checkResExistOrLoaded();
    uint32_t state = effect->getResourceState();
    EXPECT_EQ(a, effect->addFeature("a", false, {}));
    EXPECT_EQ(1u, effect->getFeatures().size());
    EXPECT_FALSE(a->getFeatureStatus() & VQE::VQE_FEATURE_STATUS_ENABLED);
    EXPECT_FALSE(a->getRenderProtocol()->isEnable());
    EXPECT_EQ(state, effect->getResourceState());
    EXPECT_EQ(a, effect->addFeature("a/", true, {}));
    EXPECT_TRUE(a->getFeatureStatus() & VQE::VQE_FEATURE_STATUS_ENABLED);
}

TEST_F(VQEEffectTest, AddDuringPendingRemovalIsDeferredWithTheLastEnableFlag) {
    build();
    EXPECT_TRUE(effect->removeFeature("a"));
    EXPECT_EQ(1u, effect->getFeatures().size());  // only marked
    EXPECT_EQ(nullptr, effect->addFeature("b", true, {}));
    EXPECT_EQ(nullptr, effect->addFeature("b", false, {}));
    ASSERT_EQ(1u, effect->getPendingAdditions().size());
    EXPECT_FALSE(effect->getPendingAdditions()[0].enable);

    EXPECT_TRUE(effect->clearDestroyedFeatures());
    ASSERT_EQ(1u, effect->getFeatures().size());
    VQEBaseFeature* b = effect->getFeatures()[0];
    EXPECT_EQ("b", b->getRelativePath());
    EXPECT_FALSE(b->getFeatureStatus() & VQE::VQE_FEATURE_STATUS_ENABLED);
    EXPECT_TRUE(effect->getPendingAdditions().empty());
    EXPECT_FALSE(effect->clearDestroyedFeatures());

    // A removal also drops a pending addition of that path.
    effect->removeFeature("b");
    effect->addFeature("a", true, {});
    EXPECT_TRUE(effect->removeFeature("a"));
    EXPECT_TRUE(effect->getPendingAdditions().empty());
    EXPECT_FALSE(effect->clearDestroyedFeatures());
    EXPECT_TRUE(effect->getFeatures().empty());
}

TEST_F(VQEEffectTest, LinkPathsOutsideThePackageAreRefused) {
    config->links.push_back(link("../effect_pkg_escape", true, true));
    build();
    EXPECT_EQ(1u, effect->getFeatures().size());
    EXPECT_EQ(nullptr, effect->addFeature("../effect_pkg_escape", true, {}));
}

TEST(VQEEffectTypes, TranslationTable) {
    FakeEffectManager lustrin;
    lustrin.useLustrin = true;
    FakeEffectManager metal;
    metal.useLustrin = true;
    metal.nativeBuffer = true;
    FakeEffectManager old;
    struct Case {
        VQE::EffectInterface* effect;
        const char* type;
        bool engine;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {&lustrin, "ARV3", true, "Lustrin3DStickerV3"},
        {&lustrin, "3DStickerV3", true, "Lustrin3DStickerV3"},
        {&lustrin, "FaceDistortionV2", true, "LustrinFaceDistortionV2"},
        {&lustrin, "FaceMakeupV2", true, "LustrinFaceMakeupV2"},
        {&lustrin, "ARV3", false, "ARV3"},
        {&lustrin, "2DStickerV3", true, "2DStickerV3"},
        {&lustrin, "FaceDistortionV6", true, "FaceDistortionV6"},
        {&lustrin, "FaceDistortionV3", true, "FaceDistortionV3"},
        {&lustrin, "LustrinFeature", false, "LustrinFeature"},
        {&lustrin, "LustrinFeatureMetal", false, "LustrinFeatureUnknown"},  // no native buffers
        {&metal, "LustrinFeatureMetal", false, "LustrinFeatureMetal"},
        {&old, "ARV3", true, "LustrinFeatureUnknown"},  // engine asked for, but not in use
        {&old, "LustrinFeature", false, "LustrinFeatureUnknown"},
        {&old, "Filter", true, "Filter"},
        {nullptr, "LustrinFeatureMetal", false, "LustrinFeatureUnknown"},
        {nullptr, "Filter", false, "Filter"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, VQEEffect::transFeatureType(c.effect, c.type, c.engine)) << c.type << " " << c.engine;
}

TEST_F(VQEEffectTest, ReadyEventAndOnStartExactlyOnce) {
    build();
    NtfCounter<VQS::EffectReadyEvent> ready(&bus);
    takeCalls();
    VQEBaseFeature* a = effect->getFeatures()[0];
    auto* node = dynamic_cast<RecordingFilter*>(a->getRenderProtocol());
    ASSERT_NE(nullptr, node);

    node->resState = 0x10;
    EXPECT_EQ(static_cast<int32_t>(VQE::EFFECT_RES_STATE_LOADING | VQE::EFFECT_RES_STATE_PROTOCOL_CHANGED),
              effect->checkResExistOrLoaded());
    EXPECT_TRUE(effect->isNotStarted());
    node->resState = 0x100;
    EXPECT_EQ(static_cast<int32_t>(VQE::EFFECT_RES_STATE_SUC), effect->checkResExistOrLoaded());
    EXPECT_TRUE(a->getFeatureStatus() & VQE::VQE_FEATURE_STATUS_LOADED);
    EXPECT_FALSE(effect->isNotStarted());
    EXPECT_EQ(static_cast<int32_t>(VQE::EFFECT_RES_STATE_SUC), effect->checkResExistOrLoaded());  // unchanged

    // A feature added later loads, but the effect is not ready "again".
    VQEBaseFeature* b = effect->addFeature("b", true, {});
    ASSERT_NE(nullptr, b);
    auto* bNode = dynamic_cast<RecordingFilter*>(b->getRenderProtocol());
    bNode->resState = 0x10;
    effect->checkResExistOrLoaded();
    bNode->resState = 0x100;
    effect->checkResExistOrLoaded();
    EXPECT_TRUE(b->getFeatureStatus() & VQE::VQE_FEATURE_STATUS_LOADED);

    bus.processNtf(1000);
    EXPECT_EQ(1u, ready.received.size());
    EXPECT_EQ((std::vector<std::string>{"onStart", "handleReadyEvent|1"}), takeCalls());
}

TEST_F(VQEEffectTest, FailureWins) {
    build();
    effect->addFeature("b", true, {});
    dynamic_cast<RecordingFilter*>(effect->getFeatures()[0]->getRenderProtocol())->resState = 0x10;
    dynamic_cast<RecordingFilter*>(effect->getFeatures()[1]->getRenderProtocol())->resState = 0x1000;
    EXPECT_EQ(static_cast<int32_t>(VQE::EFFECT_RES_STATE_FAIL | VQE::EFFECT_RES_STATE_PROTOCOL_CHANGED),
              effect->checkResExistOrLoaded());
    EXPECT_TRUE(effect->isNotStarted());
}

TEST_F(VQEEffectTest, TwoTriggersInOneFrameRunTheActionsOneAloneDoesNot) {
    build();
    takeCalls();
    ASSERT_EQ(2u, effect->getEventActions().size());

    // Touch in one frame and the timer in the next never combine.
    post(VQS::TouchEvent{VQS::VQE_SCREEN_TOUCH, 0.f, 0.f});
    frame();
    post(VQS::TimerEvent{5, VQS::VQE_TIMER_EVENT_ONCE, 0});
    frame();
    EXPECT_EQ(nullptr, effect->getFeature("b"));

    // Both in one frame: "switchFeature" loads and enables b.
    post(VQS::TouchEvent{VQS::VQE_SCREEN_TOUCH, 1.f, 2.f});
    post(VQS::TimerEvent{5, VQS::VQE_TIMER_EVENT_ONCE, 0});
    frame();
    VQEBaseFeature* b = effect->getFeature("b");
    ASSERT_NE(nullptr, b);
    EXPECT_TRUE(b->getFeatureStatus() & VQE::VQE_FEATURE_STATUS_ENABLED);
    // The script saw every touch.
    auto calls = takeCalls();
    EXPECT_EQ(2, std::count_if(calls.begin(), calls.end(),
                               [](const std::string& c) { return c.rfind("handleTouchEvent", 0) == 0; }));
}

TEST_F(VQEEffectTest, EffectEventOfAnotherEffectReachesNeitherScriptNorTable) {
    build();
    takeCalls();
    int other = 0;
    post(VQS::EffectEvent{VQS::VQE_EFFECT_PAUSE, &other});
    frame();
    EXPECT_TRUE(takeCalls().empty());
    EXPECT_FALSE(effect->getFeature("a")->getFeatureStatus() & VQE::VQE_FEATURE_STATUS_DESTROYED);

    // Its own (or an unaddressed) one unloads a: marked now, gone at the clean-up.
    post(VQS::EffectEvent{VQS::VQE_EFFECT_PAUSE, nullptr});
    frame();
    EXPECT_EQ((std::vector<std::string>{"handleEffectEvent|2"}), takeCalls());
    VQEBaseFeature* a = effect->getFeature("a");
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(VQE::VQE_FEATURE_STATUS_INITED | VQE::VQE_FEATURE_STATUS_DESTROYED, a->getFeatureStatus());
    effect->clearDestroyedFeatures();
    EXPECT_EQ(nullptr, effect->getFeature("a"));
}

TEST_F(VQEEffectTest, ScriptCallbacksReceiveTheirArguments) {
    build();
    takeCalls();
    VRC::CBundle bundle;
    bundle.SetDouble("effect_frame_time_stamp", 2.5);
    effect->handleBeforeRender(&bundle);
    effect->handleBeforeRender(nullptr);
    post(device_orientation_st{{1.f, 0.5f, 0.25f, 0.f}, true, 3.0});
    post(device_oriented_changed_st{false, 4.5});
    bus.processNtf(1000);
    effect->handleAudioRecognizeEvent(6);
    effect->handleAudioRecognizeWordEvent("hello");
    effect->handleOneFaceSimilarEvent(3, 4);
    effect->handleTwoFaceSimilarEvent(1, 2, 57);
    const float scores[] = {0.1f, 0.7f, 0.3f, 0.9f};
    effect->handleAudioRudoAedEvent(scores, 3);  // the fourth score is beyond the count
    const float none[] = {0.f, -1.f};
    effect->handleAudioRudoAedEvent(none, 2);
    effect->handleAudioRudoAedEvent(scores, -4);
    effect->handleAudioVolumeEvent(0.5f, 1.f, 2.f);
    effect->handleAudioOnsetEvent(1.f, 2.f);
    effect->handleAudioToneEvent(3.f, 4.f);
    effect->handleAudioBeatsEvent(5.f, 6.f);
    VQE::HandFollowInfo hands;
    hands.handCount = 1;
    hands.hands[0] = {10.5f, 20.f, 1, 2, 3, 4};
    effect->handleHandFollowEvent(hands);
    VQS::HistogramEvent histogram{};
    histogram.hueHistogram[0] = 0.5f;
    histogram.hueHistogram[255] = 2.f;
    VQS::copyEventText(histogram.key, "hue");
    post(histogram);
    bus.processNtf(1000);

    EXPECT_EQ((std::vector<std::string>{
                  "handleBeforeRender|2.5",
                  "handleBeforeRender|0",
                  "handleDeviceOrientationEvent|1|0.5|0.25|0|true",
                  "handleDeviceOrientedChangedEvent|false|4.5",
                  "handleAudioRecognizeEvent|6|7",
                  "handleAudioRecognizeWordEvent|hello",
                  "handleOneFaceSimilarEvent|3|4",
                  "handleTwoFaceSimilarEvent|1|2|5|7",
                  "handleAudioRudoAedEvent|1|0.69999998807907",
                  "handleAudioRudoAedEvent|-1|0",
                  "handleAudioRudoAedEvent|-1|0",
                  "handleAudioVolumeEvent|0.5|1|2",
                  "handleAudioOnsetEvent|1|2",
                  "handleAudioToneEvent|3|4",
                  "handleAudioBeatsEvent|5|6",
                  "handleHandFollowEvent|10.5|20|1|2|3|4|0",
                  "handleHandFollowEvent|-100|-100|-100|-100|-100|-100|1",
                  "handleHistogramEvent|hue|256|0.5|2|0",
              }),
              takeCalls());
}

// The hand, AR-scan and audio analysis records on the bus reach the script
// with the values it is given; after release none arrives.
TEST_F(VQEEffectTest, ResultRecordsOnTheBusReachTheScriptUntilRelease) {
    build();
    takeCalls();
    algorithm_result_hand_st hand;
    hand.hand_count = 1;
    hand.hands[0].info.key_points[9] = ZVKeyPoint{12.5f, 30.f, true};
    hand.hands[0].info.rect = AIRect{1, 2, 3, 4};  // left, top, right, bottom
    algorithm_result_arscan_st scan;
    scan.count = 2;
    std::memset(scan.names[0], 'n', sizeof(scan.names[0]));  // no terminator: cut at 99
    std::strcpy(scan.names[1], "poster");
    scan.corners[1][0].x = 0.25f;
    scan.corners[1][1].y = 4.0f;
    scan.status[1] = 2;
    algorithm_result_audio_volume_st volume;
    volume.time = 1.5f;
    volume.volume = 0.5f;
    volume.peak = 0.75f;
    algorithm_result_audio_onset_st onset;
    onset.onset = 2.f;
    onset.strength = 0.25f;
    algorithm_result_audio_tone_st tone;
    tone.pitch = 440.f;
    tone.confidence = 0.5f;
    algorithm_result_audio_spectrum_st spectrum;
    spectrum.count = 3;
    spectrum.bins[0] = 0.5f;
    spectrum.bins[2] = 8.f;
    spectrum.bins[3] = 9.f;  // beyond the count
    auto postAll = [&] {
        post(hand);
        post(scan);
        post(volume);
        post(onset);
        post(tone);
        post(spectrum);
        bus.processNtf(1000);
    };
    postAll();
    const std::string longName(99, 'n');
    EXPECT_EQ((std::vector<std::string>{
                  "handleHandFollowEvent|12.5|30|1|3|4|2|0",
                  "handleHandFollowEvent|-100|-100|-100|-100|-100|-100|1",
                  "handleARScanEvent|2|" + longName + ":0,0:0|poster:0.25,4:2|:0,0:0",
                  "handleAudioVolumeEvent|1.5|0.5|0.75",
                  "handleAudioOnsetEvent|2|0.25",
                  "handleAudioToneEvent|440|0.5",
                  "handleAudioSpectrumEvent|3|0.5|8|0",
              }),
              takeCalls());
    effect->release();
    postAll();
    EXPECT_EQ(takeCalls(), std::vector<std::string>{});
}

TEST_F(VQEEffectTest, ExclusivityOnlyForWildcardSceneKeys) {
    vqe_exclusive_item_st item;
    item.sceneKey = "scene*";
    item.tagName = {"a"};
    item.priority = 4;
    vqe_exclusive_item_st plain = item;
    plain.sceneKey = "scene";
    config->exclusiveScene = {item, plain};
    build();
    VQEBaseFeature* a = effect->getFeature("a");
    EXPECT_FALSE(effect->setExclusive("scene", true));
    EXPECT_FALSE(a->getExclusive(VQE::EXCLUSIVE_ALL_PARAM));
    int priority = 0;
    EXPECT_FALSE(effect->getExclusivePriority("scene", priority));
    vqe_exclusive_item_st found;
    EXPECT_TRUE(effect->findExclusiveSceneItem("scene", found));  // lookup has no wildcard rule

    EXPECT_TRUE(effect->setExclusive("scene*", true));
    EXPECT_TRUE(a->getExclusive(VQE::EXCLUSIVE_ALL_PARAM));
    EXPECT_TRUE(effect->getExclusive("scene*"));
    EXPECT_TRUE(effect->getExclusivePriority("scene*", priority));
    EXPECT_EQ(4, priority);
    EXPECT_TRUE(effect->clearExclusive("scene*"));
    EXPECT_FALSE(effect->getExclusive("scene*"));
}

TEST_F(VQEEffectTest, BackgroundMusicControlAndProgress) {
    build();
    Journal journal;
    effect->setAudioPlayer(std::make_unique<FakeAudioPlayer>(&journal));
    post(VQS::AudioControlEvent{2, 0.0, 1});
    post(VQS::AudioControlEvent{1, 0.0, 2});
    post(VQS::AudioControlEvent{0, 0.0, 4});
    post(VQS::AudioControlEvent{0, 0.0, 9});
    post(VQS::AudioVolumeControlEvent{1, 0.5f});
    bus.processNtf(1000);
    EXPECT_EQ((Journal{"index 2", "start", "end 1", "index 0", "stop", "index 1", "volume 5"}), journal);

    journal.clear();
    effect->onPause(1);
    effect->onPause(1);  // already paused
    effect->onResume(1);
    EXPECT_EQ((Journal{"pause 0", "pause 1", "pause 2", "resume 0", "resume 2"}), journal);

    VQE::vqe_audio_progress_st progress[3];
    int count = -1;
    EXPECT_TRUE(effect->getAudioPlayProgress(progress, count, 0));
    EXPECT_EQ(0, count);
    EXPECT_TRUE(effect->getAudioPlayProgress(progress, count, 3));
    ASSERT_EQ(2, count);
    EXPECT_EQ(2, progress[1].audioIndex);
    EXPECT_EQ(20, progress[1].loopIndex);

    effect->setAudioPlayer(nullptr);
    EXPECT_FALSE(effect->getAudioPlayProgress(progress, count, 3));
    EXPECT_EQ(0, count);
}

TEST_F(VQEEffectTest, ScriptsAddHookFeaturesByTag) {
    build();
    takeCalls();
    post(VQS::CaptureEvent{VQS::VQE_CAPTURE_ONCE});
    post(VQS::CaptureEvent{VQS::VQE_CAPTURE_ONCE});
    bus.processNtf(1000);
    EXPECT_EQ((std::vector<std::string>{"handleCaptureEvent|true", "handleCaptureEvent|true"}), takeCalls());
    ASSERT_EQ(2u, effect->getFeatures().size());  // found by tag the second time
    VQEBaseFeature* hooked = effect->getFeature("hooked_tag");
    ASSERT_NE(nullptr, hooked);
    auto* filter = dynamic_cast<FakeHookFilter*>(hooked->getRenderProtocol());
    ASSERT_NE(nullptr, filter);
    EXPECT_TRUE(filter->hooked);
    EXPECT_EQ(1, filter->hookFlag);
    EXPECT_EQ(256, filter->blend);
    EXPECT_TRUE(filter->isEnable());
    EXPECT_EQ(VRC::Viewport(0, 0, 16, 16), filter->getViewport());
    EXPECT_EQ(effect.get(), hooked->getEffect());
}

TEST_F(VQEEffectTest, SceneEngineChoiceForALink) {
    VQE::vqe_effect_platform_config_st platform;
    platform.compatFeatures["ARV3"].switches["use_new_engine"] = true;
    struct Case {
        const char* name;
        std::map<std::string, bool> flags;
        bool usePlatform;
        bool useLustrin;
        bool newEngine;
    };
    const std::vector<Case> cases = {
        {"bLTG decides", {{"bLTG", true}, {"ARV3", false}}, false, true, true},
        {"type key decides", {{"ARV3", false}}, true, true, false},
        {"platform decides", {}, true, true, true},
        {"nothing says so", {}, false, true, false},
        {"engine not in use", {{"bLTG", true}}, false, false, false},
    };
    config->links = {link("a", false, true)};
    config->links[0].type = "ARV3";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager.useLustrin = c.useLustrin;
        manager.platform = c.usePlatform ? &platform : nullptr;
        build();
        calv_test::LogCapture log;
        effect->addFeature("a", true, c.flags);
        EXPECT_EQ(c.newEngine, log.contains("+++++ VQEEffect: use new engine 3DStickerV3!"));
    }
}
