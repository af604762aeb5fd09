// Pause and resume, background music (the effect manager's and the effects'
// managers), instrument audio, the dictionary message and the audio
// capability forwards of the effect manager.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/Mosa/Cap/AudioProcessCap.h"
#include "effect/audio/AudioManager.h"
#include "effect/audio/AudioManagerV2.h"
#include "effect/Mosa/Cap/MusicBeatCap.h"
#include "effect/Mosa/Cap/tests/RecordingAudioChain.h"
#include "effect/asyn_api/BuiltinSetters.h"
#include "effect/base/AlgorithmSystemInterface.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/EffectAudioFanOut.h"
#include "effect/base/EffectAudioManagers.h"
#include "effect/base/EffectAudioPlayer.h"
#include "effect/base/VQEEffect.h"
#include "effect/base/EffectManager.h"
#include "effect/base/VQEContext.h"
#include "effect/effect_framework/action/DetectActionSystem.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "effect/effect_framework/event/IEventConsumer.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "render_core/testing/LogCapture.h"
#include "render_core/util/message/MessageCenter.h"

namespace {

class QuietAlgorithmSystem : public VQE::AlgorithmSystemInterface {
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

struct Messages : VRC::Receiver {
    bool Update(unsigned int id, long first, long second, const char*) override {
        seen.push_back({id, first, second});
        return false;
    }
    struct Message {
        unsigned int id;
        long first, second;
    };
    int count(unsigned int id) const {
        int n = 0;
        for (const auto& m : seen) n += m.id == id;
        return n;
    }
    std::vector<Message> seen;
};

class EffectEvents : public VQS::IEventConsumer {
public:
    explicit EffectEvents(VQS::VqeEventSystem* bus) : m_bus(bus) {
        InitEventSystem(bus);
        addConsumerFunc(&EffectEvents::on);
    }
    ~EffectEvents() override { InitEventSystem(nullptr); }
    std::vector<int> take() {
        m_bus->processNtf(1000);
        return std::exchange(m_codes, {});
    }

private:
    bool on(const VQS::NtfEvent<VQS::EffectEvent>* e) {
        m_codes.push_back(e->data().eventCode);
        return true;
    }
    VQS::VqeEventSystem* m_bus;
    std::vector<int> m_codes;
};

struct ManagerLog {
    std::vector<std::string> calls;
};

class RecordingAudioManager : public VQE::AudioManagerInterface {
public:
    explicit RecordingAudioManager(ManagerLog* log) : m_log(log) {}
    void init(VQE::DetectActionSystem* actions, const std::shared_ptr<vqe_effect_st>&) override {
        add(std::string("init") + (actions ? " actions" : ""));
    }
    void setMute(bool m) override { add(std::string("mute ") + (m ? "1" : "0")); }
    void setEnable(bool e) override { add(std::string("enable ") + (e ? "1" : "0")); }
    void setDataSource(const std::string& p) override { add("source " + p); }
    void stop() override { add("stop"); }
    void release() override { add("release"); }
    void pause() override { add("pause"); }
    void resume() override { add("resume"); }
    void restartPlay(long kind, long value, const char*) override {
        add("restart " + std::to_string(kind) + " " + std::to_string(value));
    }
    void updateAction(const VRC::CBundle&) override { add("update"); }

private:
    void add(const std::string& s) { m_log->calls.push_back(s); }
    ManagerLog* m_log;
};

constexpr unsigned kPause = 0x16, kBgPause = 0x103, kBgResume = 0x104;

class EffectManagerAudio : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(VRC::MessageCenter::init());
        for (unsigned id : {kPause, kBgPause, kBgResume}) VRC::MessageCenter::attachMsgReceiver(id, &messages);
        manager = std::make_unique<VQE::EffectManager>();
        manager->setAlgorithmSystemFactory(
            [] { return std::unique_ptr<VQE::AlgorithmSystemInterface>(new QuietAlgorithmSystem()); });
        manager->setAudioManagerFactory(
            [this] { return std::unique_ptr<VQE::AudioManagerInterface>(new RecordingAudioManager(&audio)); });
    }
    void TearDown() override {
        manager.reset();
        for (unsigned id : {kPause, kBgPause, kBgResume}) VRC::MessageCenter::detachMsgReceiver(id, &messages);
    }
    void initManager() { ASSERT_EQ(manager->init(nullptr, &noFinder, "devA", nullptr), 0); }
    static std::shared_ptr<vqe_effect_st> withBgm(const std::string& version) {
        auto c = std::make_shared<vqe_effect_st>();
        c->bgms.resize(1);
        c->bgms[0].version = version;
        return c;
    }

    Messages messages;
    ManagerLog audio;
    std::unique_ptr<VQE::EffectManager> manager;
};

TEST_F(EffectManagerAudio, BackgroundPauseTwiceThenOneResume) {
    initManager();
    EffectEvents events(manager->getEventSystem());
    manager->stepTime(1.0);
    manager->stepTime(2.0);
    ASSERT_DOUBLE_EQ(manager->getDeltaTime(), 1.0);
    manager->onPause(2);
    manager->onPause(2);
    EXPECT_EQ(manager->getPauseFlag(), 2u);
    EXPECT_TRUE(manager->isBackgroundPaused());
    EXPECT_EQ(events.take(), (std::vector<int>{2, 2}));
    manager->onResume(2);
    EXPECT_EQ(manager->getPauseFlag(), 0u);
    EXPECT_FALSE(manager->isBackgroundPaused());
    EXPECT_EQ(messages.count(kBgResume), 1);
    EXPECT_EQ(messages.count(kBgPause), 2);
    EXPECT_EQ(messages.count(kPause), 3);
    ASSERT_FALSE(messages.seen.empty());
    EXPECT_EQ(messages.seen.back().id, kBgResume);
    EXPECT_EQ(events.take(), (std::vector<int>{3}));
    manager->stepTime(3.0);
    EXPECT_DOUBLE_EQ(manager->getDeltaTime(), 0.0) << "the first frame after coming back";
}

TEST_F(EffectManagerAudio, PauseAndResumeMessagesCarryTheirKindAndTheClock) {
    initManager();
    manager->onPause(1);
    manager->onResume(1);
    ASSERT_EQ(messages.seen.size(), 2u);
    EXPECT_EQ(messages.seen[0].first, 0);
    EXPECT_EQ(messages.seen[1].first, 1);
    EXPECT_GT(messages.seen[0].second, 1000000000000000L) << "microseconds since the epoch";
    EXPECT_EQ(messages.count(kBgPause), 0) << "an audio pause is no background pause";
}

TEST_F(EffectManagerAudio, AnUninitialisedInstanceOnlyRecordsTheFlags) {
    manager->onPause(1);
    EXPECT_EQ(manager->getPauseFlag(), 1u);
    EXPECT_FALSE(manager->isAudioPaused());
    EXPECT_TRUE(messages.seen.empty());
    manager->onPause(6);
    EXPECT_EQ(manager->getPauseFlag(), 7u) << "other bits are kept too";
    manager->onResume(3);
    EXPECT_EQ(manager->getPauseFlag(), 4u);
    EXPECT_TRUE(messages.seen.empty());
    VQE::vqe_audio_progress_st progress{0, 0, 0.0f};
    EXPECT_TRUE(manager->setAudioPlayProgress(&progress, 1)) << "nothing to ask yet";
    int count = -1;
    EXPECT_TRUE(manager->getAudioPlayProgress(&progress, &count, 1));
    manager->setBgmEnable(false);
    EXPECT_TRUE(manager->getBgmEnable()) << "bgm enable waits for initialisation";
}

TEST_F(EffectManagerAudio, BackgroundMusicFollowsTheControlsAndStopsForBgmv2) {
    initManager();
    manager->setAudioMute(true);
    manager->checkBgmAndStart(withBgm(""));
    ASSERT_NE(manager->audioManager(), nullptr);
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"init actions", "mute 1", "enable 1"}));
    audio.calls.clear();
    manager->setBgmEnable(false);
    manager->setBgmDataSource("/music/a.mp3");
    manager->setAudioMute(false);
    manager->onPause(1);
    EXPECT_TRUE(manager->isAudioPaused());
    manager->onResume(1);
    EXPECT_FALSE(manager->isAudioPaused());
    EXPECT_EQ(manager->Update(517, 2, 9, nullptr), 1);
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"enable 0", "source /music/a.mp3", "mute 0", "pause", "resume",
                                                     "restart 2 9"}));
    EXPECT_FALSE(manager->getBgmEnable());
    audio.calls.clear();
    manager->checkBgmAndStart(withBgm("bgmv2"));
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"stop", "source ", "release"}));
    audio.calls.clear();
    EXPECT_EQ(manager->Update(64, 0, 0, nullptr), 0);
    EXPECT_EQ(manager->release(), 0);
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"stop", "source ", "release"})) << "release stops the music";
}

TEST_F(EffectManagerAudio, MusicAfterASwitchFollowsTheSwitchKind) {
    initManager();
    manager->checkBgmAndStart(withBgm(""));
    audio.calls.clear();
    // A kind that does not reach the music still stops it when no effect is active.
    manager->processAudioMusic(5);
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"stop", "source "}));
    audio.calls.clear();
    // Kinds 0 and 256 check the (absent) current effect: its music is released.
    manager->onSwitchEnd("/pkg", VqeRequirement(), 256);
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"stop", "source ", "release", "stop", "source "}));
}

TEST_F(EffectManagerAudio, InstrumentAudioGoesToTheAppCallback) {
    EXPECT_EQ(manager->playInstrumentAudio({"a.wav"}), -1);
    static std::vector<std::string> got;
    got.clear();
    int user = 5;
    EXPECT_EQ(manager->setPlayAudioFunc(
                  [](void* u, const char** names, int count) {
                      for (int i = 0; i < count; ++i) got.push_back(names[i]);
                      return *static_cast<int*>(u) + count;
                  },
                  &user),
              0);
    EXPECT_EQ(manager->playInstrumentAudio({"a.wav", "b.wav"}), 7);
    EXPECT_EQ(got, (std::vector<std::string>{"a.wav", "b.wav"}));
}

TEST_F(EffectManagerAudio, TheDictionaryMessageReachesTheCapabilityTrimmed) {
    auto chain = std::make_shared<cap_test::AudioChainLog>();
    VQE::AudioProcessCap cap(std::make_unique<cap_test::RecordingAudioChain>(chain));
    VQE::VQEContext* ctx = manager->getContext();
    void* original = ctx->getCap(VQE::kAudioProcessCap);
    ctx->registerCapAs(VQE::kAudioProcessCap, &cap);
    {
        VQE::VQEContextSetter setter(ctx);
        EXPECT_EQ(VQE::BuiltinSetters::setAudioRecognizeDict(*manager, " hello : 1 , good bye:2 "), 0);
    }
    ctx->registerCap(VQE::kAudioProcessCap, original);
    auto param = chain->last<VQE::vqe_aprocess_recognize_param>(32);
    ASSERT_TRUE(param);
    EXPECT_EQ(param->words, (VQE::AudioWordList{{"hello", "1"}, {"good bye", "2"}}));
}

TEST_F(EffectManagerAudio, ForwardsReachTheCapabilitiesOfTheCurrentContext) {
    // Without a current context: empty answers.
    EXPECT_EQ(manager->setMusicBeatFilePath("/x.json"), -1);
    EXPECT_TRUE(manager->checkMusicBeatEmpty());
    EXPECT_EQ(manager->enableAudioEffect(true), -1);
    EXPECT_FALSE(manager->getUseNewAudioSdkApi());

    VQE::VQEContextSetter setter(manager->getContext());
    auto* beat = manager->getContext()->getCapAs<VQE::MusicBeatCap>(VQE::kMusicBeatCap);
    auto* audioCap = manager->getContext()->getCapAs<VQE::AudioProcessCap>(VQE::kAudioProcessCap);
    ASSERT_TRUE(beat && audioCap);
    EXPECT_EQ(manager->setMusicBeatFilePath("/nowhere/beat.json"), -1);
    EXPECT_EQ(manager->getMusicBeatFilePath(), "/nowhere/beat.json");
    manager->setMusicBeatType(2);
    EXPECT_EQ(beat->getSampleRate(), 100);
    float now = 4.0f;
    EXPECT_EQ(manager->setMusicTimeFunc([](void* u) { return *static_cast<float*>(u); }, &now), 0);
    EXPECT_FLOAT_EQ(manager->getMusicCurrentTime(), 4.0f);
    EXPECT_EQ(manager->useNewAudioSdkApi(true), 0);
    EXPECT_TRUE(audioCap->getUseNewAudioSdkApi());
    EXPECT_TRUE(manager->getUseNewAudioSdkApi());
    EXPECT_EQ(manager->setAudioProcessParamString(8, nullptr, "v"), -1);
    EXPECT_EQ(manager->setAudioEffectIndex(2), 1);
    EXPECT_EQ(manager->reverseAudioWav("a", "b", 0), 0);
}

TEST_F(EffectManagerAudio, TheInstancesAudioCapabilityRunsPcmThroughARealChain) {
    VQE::VQEContextSetter setter(manager->getContext());
    auto* audioCap = manager->getContext()->getCapAs<VQE::AudioProcessCap>(VQE::kAudioProcessCap);
    ASSERT_TRUE(audioCap);
    audioCap->checkAudioAlgWithComposer(true);  // starts the chain
    auto config = std::make_shared<vqe_effect_st>();
    config->audioVolumes.resize(1);
    audioCap->checkAudioProcessFlag({config});
    std::vector<float> left(256), right(256), outL(256, 9.0f), outR(256, 9.0f);
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = 0.001f * static_cast<float>(i);
        right[i] = -left[i];
    }
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outL.data(), outR.data()};
    int frames = 0;
    ASSERT_EQ(audioCap->processAudioEffectFloat(in, out, 256, &frames), 0);
    EXPECT_EQ(frames, 256);
    EXPECT_EQ(outL, left) << "no processor kind is known: the chain copies";
    EXPECT_EQ(outR, right);
}

// A player set with one player that is playing; records what it is told.
class OnePlayer : public VQE::EffectAudioPlayer {
public:
    explicit OnePlayer(std::vector<std::string>* log) : m_log(log) {}
    int32_t getPlayerCount() override { return 1; }
    void setPlayerIndex(int32_t) override {}
    void startPlay() override { m_log->push_back("start"); }
    void restartPlay() override {}
    void stopPlay() override {}
    void setLoop(int32_t) override {}
    void setVolume(float) override {}
    void setLoopIndex(int32_t) override {}
    void setTime(float) override {}
    void endPlay(int32_t) override {}
    bool isPlaying(int32_t) override { return true; }
    void pausePlayer(int32_t) override {}
    void resumePlayer(int32_t) override {}
    int32_t getLoopIndex(int32_t) override { return 0; }
    float getTime(int32_t) override { return 0.0f; }
    void setMute(bool m) override { m_log->push_back(std::string("mute ") + (m ? "1" : "0")); }

private:
    std::vector<std::string>* m_log;
};

TEST(EffectAudioFanOut, ComposerEffectsAreAskedInTurnUntilOneAccepts) {
    VQE::ComposerEffectMap composer;
    composer["/a"] = std::make_shared<VQE::VQEEffect>();
    composer["/b"] = std::make_shared<VQE::VQEEffect>();
    // Whichever comes second in map order has the only player.
    auto it = composer.begin();
    VQE::VQEEffect* first = it->second.get();
    VQE::VQEEffect* second = (++it)->second.get();
    std::vector<std::string> played;
    second->setAudioPlayer(std::make_unique<OnePlayer>(&played));
    const VQE::vqe_audio_progress_st progress{0, 0, 1.0f};
    std::vector<VQE::VQEEffect*> asked;
    auto ask = [&](VQE::VQEEffect& e) {
        asked.push_back(&e);
        return e.setAudioPlayProgress(&progress, 1);
    };
    EXPECT_TRUE(VQE::askEffectsInTurn(nullptr, true, composer, ask));
    EXPECT_EQ(asked, (std::vector<VQE::VQEEffect*>{first, second}));
    EXPECT_EQ(played, (std::vector<std::string>{"start"}));

    asked.clear();
    EXPECT_FALSE(VQE::askEffectsInTurn(nullptr, false, composer, ask)) << "composer off: only the active effect";
    EXPECT_TRUE(asked.empty());
    asked.clear();
    EXPECT_TRUE(VQE::askEffectsInTurn(second, true, composer, ask));
    EXPECT_EQ(asked, (std::vector<VQE::VQEEffect*>{second})) << "the active effect accepted: no one else is asked";

    played.clear();
    VQE::forEachEffectPlayer(first, true, composer, [](VQE::EffectAudioPlayer& p) { p.setMute(true); });
    EXPECT_EQ(played, (std::vector<std::string>{"mute 1"})) << "effects without players are skipped";
}

// ---------------------------------------------------------------- the managers of effect/audio
// The effect manager's default action-driven manager registers and withdraws
// the entries' actions; a "bgmv2" effect makes its indexed manager, selects
// its default entry, copies the app's switch and answers the switches fanned
// out to it.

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
    manager.setAlgorithmSystemFactory([] { return std::unique_ptr<VQE::AlgorithmSystemInterface>(new QuietAlgorithmSystem()); });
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
