// The effect side of background music: the effect manager's default
// action-driven manager registers and withdraws the entries' actions, and a
// "bgmv2" effect makes its indexed manager, selects its default entry, copies
// the app's switch and answers the switches fanned out to it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "effect/audio/AudioManager.h"
#include "effect/audio/AudioManagerV2.h"
#include "effect/base/AlgorithmSystemInterface.h"
#include "effect/base/EffectAudioFanOut.h"
#include "effect/base/EffectAudioManagers.h"
#include "effect/base/EffectManager.h"
#include "effect/base/VQEEffect.h"
#include "effect/effect_framework/action/DetectActionSystem.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "render_core/testing/LogCapture.h"
#include "render_core/util/message/MessageCenter.h"

namespace {

class NoAlgorithms : public VQE::AlgorithmSystemInterface {
public:
    int init(ResourceFinder*, const std::string&, VQS::VqeEventSystem*) override { return 0; }
    int refreshAlgorithm(const VqeRequirement&) override { return 0; }
    void setDisplayMetric(int32_t, int32_t) override {}
    VqeRequirement graphRequirement(const VqeRequirement&) override { return VqeRequirement(); }
    int processWithBuffer(const uint8_t*, int32_t, int32_t, int32_t, int32_t, VRC::CBundle&, float, float) override {
        return 0;
    }
};

char* noFinder(void*, const char*, const char*) { return nullptr; }

std::shared_ptr<vqe_effect_st> withEntries(const std::string& version, int actiontype, int triggerType,
                                           std::vector<bool> defaults = {false}) {
    auto c = std::make_shared<vqe_effect_st>();
    c->rootPath = "/nowhere/pkg/";
    for (bool d : defaults) {
        vqe_bgm_st b;
        b.music_path = "m.wav";
        b.version = version;
        b.actiontype = actiontype;
        b.action.triggerType = triggerType;
        b.defaultEnable = d;
        c->bgms.push_back(b);
    }
    return c;
}

TEST(EffectBackgroundMusic, TheDefaultManagerRegistersTheEntriesActionsAndTheNextEffectWithdrawsThem) {
    VRC::MessageCenter::init();
    VQE::EffectManager manager;
    manager.setAlgorithmSystemFactory([] { return std::unique_ptr<VQE::AlgorithmSystemInterface>(new NoAlgorithms()); });
    ASSERT_EQ(manager.init(nullptr, &noFinder, "dev", nullptr), 0);
    VQE::DetectActionSystem* actions = manager.getDetectActionSystem();
    ASSERT_NE(actions, nullptr);
    const size_t before = actions->size();
    // Bits with the top bit set reach the system sign-extended, as registered.
    manager.checkBgmAndStart(withEntries("", VQE::DETECT_ACTION_FACE, -4));
    auto* action = dynamic_cast<VQE::ActionAudioManager*>(manager.audioManager());
    ASSERT_NE(action, nullptr) << "the effect manager installs the action-driven manager";
    EXPECT_EQ(action->manager().getPlayerCount(), 1u);
    EXPECT_EQ(actions->size(), before + 1);
    manager.checkBgmAndStart(withEntries("", VQE::DETECT_ACTION_FACE, 8));
    EXPECT_EQ(actions->size(), before + 1) << "the first effect's action went";
    manager.checkBgmAndStart(withEntries("bgmv2", VQE::DETECT_ACTION_FACE, 8));
    EXPECT_EQ(actions->size(), before) << "the second's too; an indexed effect registers none";
    EXPECT_EQ(action->manager().getPlayerCount(), 0u) << "released";
    manager.checkBgmAndStart(nullptr);
    EXPECT_EQ(actions->size(), before);
}

// The effect instance as an effect sees it: the app's background-music switch.
class Instance : public VQE::EffectInterface {
public:
    VQE::RenderCache* getRenderCache() override { return nullptr; }
    bool getBgmEnable() override { return bgm; }
    bool bgm = true;
};

TEST(EffectBackgroundMusic, AnIndexedEffectStartsOnItsDefaultEntryWithTheAppsSwitch) {
    VRC::MessageCenter::init();
    struct Row {
        std::vector<bool> defaults;
        bool bgm;
        int index;
        bool enabled;
    };
    for (const Row& row : {Row{{false, true}, true, 1, true}, Row{{false, false}, true, 0, true},
                           Row{{false, true}, false, 0, false}}) {
        Instance instance;
        instance.bgm = row.bgm;
        VQE::VQEEffect effect;
        effect.setConfig(withEntries("bgmv2", 0, 0, row.defaults), &instance);
        VQE::AudioManagerV2* music = effect.getAudioManager();
        ASSERT_NE(music, nullptr);
        EXPECT_EQ(music->getPlayerCount(), 2);
        EXPECT_EQ(music->getPlayerIndex(), row.index) << row.bgm;
        EXPECT_EQ(music->getEnable(), row.enabled);
        EXPECT_EQ(effect.getAudioPlayer()->getPlayerCount(), 2);
    }
    VQE::VQEEffect plain;
    plain.setConfig(withEntries("", 1, 4), nullptr);
    EXPECT_EQ(plain.getAudioManager(), nullptr) << "first-version music is the effect manager's";
    EXPECT_EQ(plain.getAudioPlayer(), nullptr);
}

TEST(EffectBackgroundMusic, TheFannedOutSwitchesReachTheIndexedManager) {
    VRC::MessageCenter::init();
    Instance instance;
    auto effect = std::make_shared<VQE::VQEEffect>();
    effect->setConfig(withEntries("bgmv2", 0, 0, {false, true}), &instance);
    calv_test::LogCapture log;
    VQE::forEachEffectPlayer(effect.get(), false, {}, [](VQE::EffectAudioPlayer& p) { p.setDataSource("/app/x.wav"); });
    EXPECT_TRUE(log.contains("setDataSource: audio player 1 setDataSource /app/x.wav")) << log.text();
    VQE::forEachEffectPlayer(effect.get(), false, {}, [](VQE::EffectAudioPlayer& p) { p.setEnable(false); });
    EXPECT_FALSE(effect->getAudioManager()->getEnable());
    effect->release();
    EXPECT_EQ(effect->getAudioManager(), nullptr);
}

}  // namespace
