// The indexed background-music manager with stand-in players on a manual
// clock: the default index, index selection, stop and resume, mute and
// volume, play progress, the end message turned into an audio event on the
// owning instance's bus only, and a second init.

#include "effect/audio/AudioManagerV2.h"

#include <gtest/gtest.h>

#include <utility>

#include "effect/audio/VQEAudioPlayer.h"
#include "effect/audio/tests/AudioManagerTestSupport.h"
#include "effect/effect_framework/event/IEventConsumer.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "render_core/testing/LogCapture.h"

using namespace audio_managers;

namespace {

// The effect instance as the manager sees it: a bus, a mute switch and the
// music-beat files it was handed.
class FakeInstance : public VQE::EffectInterface {
public:
    VQE::RenderCache* getRenderCache() override { return nullptr; }
    VQS::VqeEventSystem* getEventSystem() override { return &bus; }
    bool getAudioMuteState() override { return mute; }
    int32_t setMusicBeatFilePath(const char* path) override {
        beats.push_back(path ? path : "");
        return 0;
    }
    double getTimeStamp() override { return 2.5; }

    VQS::VqeEventSystem bus;
    bool mute = false;
    std::vector<std::string> beats;
};

// The audio events a bus delivers, as (code, index).
class AudioEvents : public VQS::IEventConsumer {
public:
    explicit AudioEvents(VQS::VqeEventSystem* bus) : m_bus(bus) {
        InitEventSystem(bus);
        addConsumerFunc(&AudioEvents::on);
    }
    ~AudioEvents() override { InitEventSystem(nullptr); }
    // Delivers what is queued, as the frame thread does once per frame.
    std::vector<std::pair<int, int>> take() {
        m_bus->processNtf(1000);
        return std::exchange(m_got, {});
    }

private:
    bool on(const VQS::NtfEvent<VQS::AudioEvent>* e) {
        m_got.emplace_back(e->data().eventCode, e->data().audioIndex);
        return true;
    }
    VQS::VqeEventSystem* m_bus;
    std::vector<std::pair<int, int>> m_got;
};

class AudioManagerV2Test : public ::testing::Test {
protected:
    std::shared_ptr<vqe_effect_st> threeRamps() {
        std::vector<vqe_bgm_st> entries;
        for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
            audio_files::writeRamp(players.dir.file(name), 8.0, kRate);
            vqe_bgm_st e;
            e.music_path = name;
            e.version = "bgmv2";
            e.action.triggerLoop = 1;
            entries.push_back(e);
        }
        return config(players.dir.file(""), entries);
    }
    std::unique_ptr<VQE::AudioManagerV2> make(const std::string& tag, const std::shared_ptr<vqe_effect_st>& c,
                                              FakeInstance* host) {
        auto m = std::make_unique<VQE::AudioManagerV2>(players.factory(tag));
        EXPECT_EQ(m->init(c, host), 0);
        players.settle();
        return m;
    }

    CenterScope center;
    Players players;
    FakeInstance instance;
};

TEST_F(AudioManagerV2Test, TheDefaultIndexIsTheFirstEntryWithDefaultEnable) {
    struct Row {
        std::vector<bool> defaults;
        int expected;
    };
    for (const Row& row : {Row{{false, true}, 1}, Row{{false, false}, -1}, Row{{true, true}, 0}, Row{{}, -1}}) {
        std::vector<vqe_bgm_st> entries(row.defaults.size());
        for (size_t i = 0; i < entries.size(); ++i) entries[i].defaultEnable = row.defaults[i];
        VQE::AudioManagerV2 m(players.factory("d"));
        m.init(config(players.dir.file(""), entries), nullptr);
        EXPECT_EQ(m.getDefaultPlayIdx(), row.expected) << row.defaults.size();
    }
    VQE::AudioManagerV2 none;
    EXPECT_EQ(none.getDefaultPlayIdx(), -1);
    EXPECT_EQ(none.init(), -1) << "nothing to play without a configuration";
}

TEST_F(AudioManagerV2Test, AnIndexOutsideThePlayersKeepsTheCurrentOne) {
    auto m = make("i", threeRamps(), &instance);
    m->setPlayerIndex(2);
    for (int bad : {-1, 3, 100}) {
        m->setPlayerIndex(bad);
        EXPECT_EQ(m->getPlayerIndex(), 2) << bad;
    }
    m->setEnable(false);
    m->setPlayerIndex(1);
    EXPECT_EQ(m->getPlayerIndex(), 2) << "index changes wait for the enabled flag";
    EXPECT_FALSE(m->seek(1.0f));
    EXPECT_FALSE(m->setPlayProgress(1, 1.0f));
}

TEST_F(AudioManagerV2Test, StopThenResumeContinuesWhereItStopped) {
    auto m = make("s", threeRamps(), &instance);
    m->setPlayerIndex(1);
    m->startPlay();
    players.run(1.0);
    m->stopPlay();
    EXPECT_FALSE(m->isPlaying());
    players.run(0.5);
    m->resume();
    players.settle();
    EXPECT_TRUE(m->isPlaying());
    players.run(0.5);
    EXPECT_NEAR(m->getCurrentPlayTime(), 1.5f, 1e-4);
    m.reset();
    const auto played = audio_files::read(players.sink("s", 1));
    ASSERT_EQ(played.frames(), static_cast<int64_t>(1.5 * kRate));
    for (int64_t i = 0; i < played.frames(); i += 97)
        ASSERT_FLOAT_EQ(played.samples[static_cast<size_t>(i)], static_cast<float>(i) / (8 * kRate)) << i;
    EXPECT_EQ(audio_files::read(players.sink("s", 0)).frames(), 0);
}

TEST_F(AudioManagerV2Test, AMutedStartIsSilentAndTheVolumeWaitsForUnmute) {
    audio_files::writeSine(players.dir.file("s.wav"), 4.0, kRate, 1000, 0.8f);
    vqe_bgm_st e;
    e.music_path = "s.wav";
    instance.mute = true;  // read by init
    auto m = make("m", config(players.dir.file(""), {e}), &instance);
    m->startPlay();
    players.run(0.5);
    m->setVolume(0.5f);  // recorded only
    players.run(0.5);
    m->setMute(false);
    players.run(0.5);
    m.reset();
    const auto played = audio_files::read(players.sink("m", 0));
    ASSERT_EQ(played.frames(), static_cast<int64_t>(1.5 * kRate));
    const size_t half = kRate / 2;
    EXPECT_NEAR(audio_files::rms(played.samples, 0, 2 * half), 0.0, 1e-6);
    EXPECT_NEAR(audio_files::rms(played.samples, 2 * half, 3 * half), 0.5 * 0.8 / std::sqrt(2.0), 1e-3);
}

TEST_F(AudioManagerV2Test, PlayProgressSeeksAndSetsTheRemainingLoops) {
    auto m = make("p", threeRamps(), &instance);
    m->setLoop(5);
    EXPECT_TRUE(m->setPlayProgress(2, 3.0f));
    players.settle();  // the seek completes and playback goes on
    EXPECT_TRUE(m->isPlaying());
    EXPECT_FLOAT_EQ(m->getCurrentPlayTime(), 3.0f);
    EXPECT_EQ(m->getCurLoopCnt(), 2);
    int loop = 0;
    float time = 0.0f;
    EXPECT_TRUE(m->getPlayProgress(&loop, &time));
    EXPECT_EQ(loop, 2);
    EXPECT_FLOAT_EQ(time, 3.0f);
    EXPECT_FALSE(m->getPlayProgress(nullptr, &time));
    std::vector<int> playing{7};
    m->getPlayingPlayerIndices(playing);
    EXPECT_EQ(playing, std::vector<int>{0});
    EXPECT_FLOAT_EQ(m->getFrameTimeStamp(), 2.5f);
    EXPECT_NEAR(m->getTotalPlayTime(), 8.0f, 1e-4);
}

TEST_F(AudioManagerV2Test, AnEndMessageOfItsOwnPlayerPostsAnAudioEventAtTheNextDelivery) {
    auto m = make("e", threeRamps(), &instance);
    AudioEvents events(&instance.bus);
    calv_test::LogCapture log;
    const char* mine = m->ownerToken().c_str();
    VRC::MessageCenter::sendMessage(VQE::kAudioMessageId, 2, 1, mine);
    EXPECT_TRUE(log.contains("AudioPlayer play index:[1] end")) << log.text();
    EXPECT_EQ(events.take(), (std::vector<std::pair<int, int>>{{2, 1}}));
    VRC::MessageCenter::sendMessage(VQE::kAudioMessageId, 1, 1, mine);
    EXPECT_TRUE(events.take().empty()) << "only the end of playback is an event";
    // Not its players': the message is left for its owner.
    EXPECT_FALSE(m->Update(VQE::kAudioMessageId, 2, 1, "AudioManagerV2#0"));
    EXPECT_FALSE(m->Update(VQE::kAudioMessageId, 2, 1, nullptr));
    EXPECT_TRUE(m->Update(VQE::kAudioMessageId, 2, 0, mine));
    EXPECT_EQ(events.take(), (std::vector<std::pair<int, int>>{{2, 0}}));
}

TEST_F(AudioManagerV2Test, EveryEndReachesTheInstanceOfItsOwnManager) {
    std::vector<vqe_bgm_st> entries(2);
    entries[0].music_path = "short0.wav";
    entries[1].music_path = "short1.wav";
    audio_files::writeSine(players.dir.file("short0.wav"), 0.3, kRate);
    audio_files::writeSine(players.dir.file("short1.wav"), 0.6, kRate);
    FakeInstance other;
    auto first = make("f", config(players.dir.file(""), entries), &instance);
    auto second = make("g", config(players.dir.file(""), entries), &other);
    AudioEvents firstEvents(&instance.bus), secondEvents(&other.bus);
    first->setPlayerIndex(1);
    first->restartPlay();
    first->setLoop(1);
    second->restartPlay();  // index 0
    second->setLoop(1);
    players.run(1.0);
    EXPECT_EQ(firstEvents.take(), (std::vector<std::pair<int, int>>{{2, 1}}));
    EXPECT_EQ(secondEvents.take(), (std::vector<std::pair<int, int>>{{2, 0}}));
}

TEST_F(AudioManagerV2Test, ASecondInitKeepsOnePlayerPerEntryAndBeatFilesStayInTheFolder) {
    auto c = threeRamps();
    c->bgms[0].pitch_path = "beat.json";
    c->bgms[1].pitch_path = "../outside.json";
    calv_test::LogCapture log;
    auto m = make("twice", c, &instance);
    m->init(c, &instance);
    EXPECT_EQ(m->getPlayerCount(), 3);
    EXPECT_EQ(log.count("clearAudioPlayers: delete effect audio player."), 3);
    EXPECT_EQ(instance.beats, (std::vector<std::string>(2, players.dir.file("beat.json"))));
    m->setPlayerIndex(2);
    m->startPlay();
    players.settle();
    EXPECT_TRUE(m->isPlaying()) << "indices still meet their players";
    EXPECT_EQ(m->release(), 0);
    EXPECT_EQ(m->getPlayerCount(), 0);
    EXPECT_FALSE(m->isPlaying());
    EXPECT_EQ(m->getCurLoopCnt(), 0);
    EXPECT_FLOAT_EQ(m->getFrameTimeStamp(), 0.0f) << "the instance is forgotten";
}

TEST_F(AudioManagerV2Test, AScriptDataSourceStaysInsideTheEffectFolder) {
    auto m = make("ds", threeRamps(), &instance);
    calv_test::LogCapture log;
    m->setDataSourceInsideEffect("../elsewhere.wav");
    m->setDataSourceInsideEffect("/etc/passwd");
    EXPECT_EQ(log.count("is not a sound of the effect folder; refused"), 2) << log.text();
    m->setDataSourceInsideEffect("b.wav");
    EXPECT_TRUE(log.contains("setDataSource: audio player 0 setDataSource " + players.dir.file("b.wav")));
}

}  // namespace
