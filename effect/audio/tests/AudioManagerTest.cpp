// The action-driven background-music manager with stand-in players on a
// manual clock and the real detect-action system fed by face frames: the
// single-entry rule (loop, one play per start, "triggerStop",
// "triggerDisappear"), the multi-entry switching, mute and volume, enable,
// and pause and resume measured in the players' sinks.

#include "effect/audio/AudioManager.h"

#include <gtest/gtest.h>

#include "effect/audio/tests/AudioManagerTestSupport.h"
#include "effect/effect_framework/action/DetectActionSystem.h"

using namespace audio_managers;

namespace {

constexpr uint32_t kBlink = 2;

class AudioManagerTest : public ::testing::Test {
protected:
    std::string sine(const std::string& name, double seconds) {
        return audio_files::writeSine(players.dir.file(name), seconds, kRate);
    }
    std::string ramp(const std::string& name, double seconds) {
        return audio_files::writeRamp(players.dir.file(name), seconds, kRate);
    }
    void start(const std::vector<vqe_bgm_st>& entries) {
        cfg = config(players.dir.file(""), entries);
        ASSERT_EQ(manager->init(&actions, cfg), 0);
        players.settle();
    }
    // One frame: the manager sees it, then 100 ms pass.
    void frame(bool action) {
        Frame f(true, action ? kBlink : 0);
        manager->updateAction(f.bundle);
        players.run(0.1);
    }

    CenterScope center;
    Players players;
    VQE::DetectActionSystem actions;
    std::shared_ptr<vqe_effect_st> cfg;
    std::unique_ptr<VQE::AudioManager> manager = std::make_unique<VQE::AudioManager>(players.factory("m"));
};

TEST_F(AudioManagerTest, ALoopingEntryStartsWithTheActionAndStopsWithItOnlyWithTriggerStop) {
    sine("s.wav", 4.0);
    for (bool triggerStop : {true, false}) {
        SCOPED_TRACE(triggerStop);
        const std::string tag = triggerStop ? "stop" : "keep";
        manager = std::make_unique<VQE::AudioManager>(players.factory(tag));
        start({entry("s.wav", 1, kBlink, 1, triggerStop)});
        EXPECT_EQ(actions.size(), 1u) << "the entry's action is registered";
        frame(false);
        EXPECT_FALSE(manager->isPlaying());
        frame(true);  // the action begins
        EXPECT_TRUE(manager->isPlaying());
        EXPECT_EQ(manager->getStartCount(0), 1);
        for (int i = 0; i < 5; ++i) frame(true);
        EXPECT_EQ(manager->getStartCount(0), 1) << "not restarted while it plays";
        frame(false);  // the action ends
        EXPECT_EQ(manager->isPlaying(), !triggerStop);
        EXPECT_EQ(manager->getStartCount(0), triggerStop ? 0 : 1);
        manager.reset();
        actions.unRegisterAction(1, 0, kBlink);
        // Six frames of 100 ms played unbroken from the start; without
        // triggerStop the frame after the end too.
        EXPECT_EQ(audio_files::read(players.sink(tag, 0)).frames(),
                  static_cast<int64_t>((triggerStop ? 0.6 : 0.7) * kRate));
    }
}

TEST_F(AudioManagerTest, OnePlayPerStartAndAFinishedPlayStartsAgainOnTheFollowingFrame) {
    sine("short.wav", 0.25);
    start({entry("short.wav", 1, kBlink, 0)});
    std::vector<int> playing;
    for (int i = 0; i < 8; ++i) {
        frame(true);
        playing.push_back(manager->isPlaying() ? 1 : 0);
    }
    // Started in frame 0, finished within frame 2, stopped in frame 3 and
    // started again in frame 4.
    EXPECT_EQ(playing, (std::vector<int>{1, 1, 0, 0, 1, 1, 0, 0}));
    manager.reset();
    EXPECT_EQ(audio_files::read(players.sink("m", 0)).frames(), 2 * static_cast<int64_t>(0.25 * kRate))
        << "each play ran once";
}

TEST_F(AudioManagerTest, TriggerDisappearPlaysWhileTheActionIsAbsentAndPausesWhileItIsThere) {
    sine("s.wav", 4.0);
    start({entry("s.wav", 1, kBlink, 1, /*stop*/ true, /*disappear*/ true)});
    frame(false);
    EXPECT_TRUE(manager->isPlaying());
    frame(true);
    EXPECT_FALSE(manager->isPlaying());
    frame(true);
    EXPECT_FALSE(manager->isPlaying());
    frame(false);
    EXPECT_TRUE(manager->isPlaying());
}

TEST_F(AudioManagerTest, TwoEntriesMoveOnWhenTheActionEndsAndComeBackFromTheSecond) {
    sine("a.wav", 4.0);
    sine("b.wav", 4.0);
    start({entry("a.wav"), entry("b.wav")});
    ASSERT_EQ(manager->getPlayerCount(), 2u);
    frame(true);
    EXPECT_EQ(manager->getCurrentIndex(), 0);
    EXPECT_EQ(manager->getStartCount(0), 1);
    frame(false);  // entry 0 stops; entry 1 is evaluated at once (action absent: nothing)
    EXPECT_EQ(manager->getCurrentIndex(), 1);
    EXPECT_EQ(manager->getStartCount(0), 0);
    EXPECT_FALSE(manager->isPlaying());
    frame(true);
    EXPECT_EQ(manager->getStartCount(1), 1);
    frame(false);  // from entry 1 back to entry 0
    EXPECT_EQ(manager->getCurrentIndex(), 0);
    EXPECT_EQ(manager->getStartCount(1), 0);
    frame(true);
    EXPECT_TRUE(manager->isPlaying()) << "entry 0 again";
    manager.reset();
    EXPECT_EQ(audio_files::read(players.sink("m", 0)).frames(), static_cast<int64_t>(0.2 * kRate));
    EXPECT_EQ(audio_files::read(players.sink("m", 1)).frames(), static_cast<int64_t>(0.1 * kRate));
}

TEST_F(AudioManagerTest, MuteKeepsTheVolumeForLaterAndDisablingPausesAndResetsTheIndex) {
    audio_files::writeSine(players.dir.file("s.wav"), 8.0, kRate, 1000, 0.8f);
    start({entry("s.wav", /*no action*/ 0)});
    frame(false);  // actiontype 0 plays regardless
    ASSERT_TRUE(manager->isPlaying());
    players.run(0.4);  // 0.5 s at full volume
    manager->setVolume(0.5f);
    players.run(0.5);
    manager->setMute(true);
    players.run(0.5);
    manager->setVolume(0.25f);  // recorded only while muted
    players.run(0.5);
    manager->setMute(false);
    players.run(0.5);
    manager->setEnable(false);
    EXPECT_FALSE(manager->isPlaying());
    frame(false);
    EXPECT_FALSE(manager->isPlaying()) << "disabled: the rules do nothing";
    manager.reset();
    const auto played = audio_files::read(players.sink("m", 0));
    ASSERT_EQ(played.frames(), static_cast<int64_t>(2.5 * kRate));
    const size_t half = kRate / 2;
    const double full = audio_files::rms(played.samples, 0, half);
    EXPECT_NEAR(audio_files::rms(played.samples, half, 2 * half) / full, 0.5, 1e-3);
    EXPECT_NEAR(audio_files::rms(played.samples, 2 * half, 3 * half), 0.0, 1e-6);
    EXPECT_NEAR(audio_files::rms(played.samples, 3 * half, 4 * half), 0.0, 1e-6);
    EXPECT_NEAR(audio_files::rms(played.samples, 4 * half, 5 * half) / full, 0.25, 1e-3) << "the last volume";
}

TEST_F(AudioManagerTest, DisablingGoesBackToTheFirstEntry) {
    sine("a.wav", 4.0);
    sine("b.wav", 4.0);
    start({entry("a.wav"), entry("b.wav")});
    frame(true);
    frame(false);
    frame(true);
    ASSERT_EQ(manager->getCurrentIndex(), 1);
    manager->setEnable(false);
    EXPECT_EQ(manager->getCurrentIndex(), 0);
    EXPECT_FALSE(manager->isPlaying());
    manager->setEnable(true);
    frame(true);  // the action continues: entry 0 starts
    EXPECT_TRUE(manager->isPlaying());
}

TEST_F(AudioManagerTest, ResumeContinuesExactlyThePlayersThatPauseStopped) {
    ramp("r.wav", 4.0);
    sine("b.wav", 4.0);
    start({entry("r.wav"), entry("b.wav")});
    frame(true);  // entry 0 plays; entry 1 has not started
    players.run(0.9);
    manager->pause();
    EXPECT_FALSE(manager->isPlaying());
    players.run(0.5);
    manager->resume();
    players.settle();
    EXPECT_TRUE(manager->isPlaying());
    players.run(0.5);
    manager.reset();
    const auto played = audio_files::read(players.sink("m", 0));
    ASSERT_EQ(played.frames(), static_cast<int64_t>(1.5 * kRate));
    // One unbroken ramp: resume continued where the pause left off.
    for (int64_t i = 0; i < played.frames(); i += 97)
        ASSERT_FLOAT_EQ(played.samples[static_cast<size_t>(i)], static_cast<float>(i) / (4 * kRate)) << i;
    EXPECT_EQ(audio_files::read(players.sink("m", 1)).frames(), 0) << "entry 1 was not paused, so not resumed";
}

TEST_F(AudioManagerTest, WithoutASystemOrEntriesNothingHappensAndReleaseEmptiesTheList) {
    sine("s.wav", 1.0);
    auto c = config(players.dir.file(""), {entry("s.wav")});
    manager->init(nullptr, c);
    frame(true);
    EXPECT_FALSE(manager->isPlaying());
    EXPECT_EQ(manager->release(), 0);
    EXPECT_EQ(manager->getPlayerCount(), 0u);
    EXPECT_FALSE(manager->isPlaying());
    manager->startPlay();  // an empty list: nothing to do
    EXPECT_FALSE(manager->seek(1.0f));
    EXPECT_EQ(manager->getCurFilePath(), "");
    EXPECT_EQ(manager->getTotalPlayTime(), 0.0f);
}

TEST_F(AudioManagerTest, AMusicPathLeavingTheEffectFolderIsNotPlayed) {
    EXPECT_EQ(VQE::effectSoundPath("/pkg/", "a/b.wav"), "/pkg/a/b.wav");
    EXPECT_EQ(VQE::effectSoundPath("/pkg/", "../x.wav"), "");
    EXPECT_EQ(VQE::effectSoundPath("/pkg/", "/etc/x.wav"), "");
    EXPECT_EQ(VQE::effectSoundPath("/pkg/", ""), "");
}

}  // namespace
