// The effect audio player over the platform stand-in on a manual clock:
// loops and the end message, endless repeat, whole-second seeks, stop, pause
// and resume, the interruption rule, volume, a missing file and the calls
// made before init.  Sound files are sine and ramp WAVs the tests write; what
// played is measured in the player's sink.

#include "effect/audio/AudioPlayer.h"

#include <gtest/gtest.h>

#include <array>
#include <mutex>
#include <tuple>

#include "effect/audio/VQEAudioPlayer.h"
#include "platform/audio/AudioPlayback.h"
#include "platform/audio/tests/AudioTestFiles.h"
#include "render_core/testing/LogCapture.h"
#include "render_core/util/message/MessageCenter.h"

using platform::audio::AudioSession;
using platform::audio::ManualClock;

namespace {

constexpr int kRate = 8000;

// Collects the audio channel's messages.
class EndReceiver : public VRC::Receiver {
public:
    bool Update(unsigned int id, long first, long second, const char* text) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        got.emplace_back(id, first, second, text ? text : "");
        return false;
    }
    std::vector<std::tuple<unsigned, long, long, std::string>> all() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return got;
    }

private:
    std::mutex m_mutex;
    std::vector<std::tuple<unsigned, long, long, std::string>> got;
};

class AudioPlayerTest : public ::testing::Test {
protected:
    AudioPlayerTest() {
        m_ownsCenter = !VRC::MessageCenter::isInitialized();
        VRC::MessageCenter::init();
        VRC::MessageCenter::attachMsgReceiver(VQE::kAudioMessageId, &ends);
    }
    ~AudioPlayerTest() override {
        VRC::MessageCenter::detachMsgReceiver(VQE::kAudioMessageId, &ends);
        if (m_ownsCenter) VRC::MessageCenter::uninit();
    }
    // A player with its own sink, initialised and loaded with `file`.
    std::unique_ptr<VQE::AudioPlayer> player(const std::string& file, const std::string& sink, int index = 4) {
        auto p = std::make_unique<VQE::AudioPlayer>(platform::audio::PlayerOptions{clock, sink});
        p->setIndex(index);
        p->setOwnerToken("manager-7");
        EXPECT_EQ(p->init(), 0);
        p->setDataSource(file);
        clock->advance(0);  // lets the player thread load the item
        return p;
    }
    // Advances in 10 ms steps, as a device renders.
    void run(double seconds) {
        const int steps = static_cast<int>(std::lround(seconds * 100));
        for (int i = 0; i < steps; ++i) clock->advance(0.01);
    }

    audio_files::TempDir dir;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    EndReceiver ends;
    bool m_ownsCenter = false;
};

TEST_F(AudioPlayerTest, ThreeLoopsPlayTheFileThreeTimesThenReportTheEndOnce) {
    const std::string sine = audio_files::writeSine(dir.file("s.wav"), 1.0, kRate);
    const std::string sink = dir.file("sink.wav");
    auto p = player(sine, sink);
    p->setLoop(3);
    p->restartPlay();
    EXPECT_TRUE(p->isPlaying());
    run(2.5);
    EXPECT_TRUE(ends.all().empty()) << "still looping";
    run(1.5);
    EXPECT_FALSE(p->isPlaying());
    ASSERT_EQ(ends.all().size(), 1u);
    EXPECT_EQ(ends.all()[0], std::make_tuple(21u, 2L, 4L, std::string("manager-7")));
    p.reset();

    const auto played = audio_files::read(sink);
    const auto file = audio_files::read(sine);
    ASSERT_EQ(played.frames(), 3 * file.frames());
    for (int loop = 0; loop < 3; ++loop)
        for (int64_t i = 0; i < file.frames(); i += 97)
            ASSERT_FLOAT_EQ(played.samples[static_cast<size_t>(loop * file.frames() + i)], file.samples[i]) << loop;
}

TEST_F(AudioPlayerTest, EndlessLoopsRepeatWithoutAMessageUntilPaused) {
    const std::string sink = dir.file("sink.wav");
    auto p = player(audio_files::writeSine(dir.file("s.wav"), 0.5, kRate), sink);
    p->setLoop(0);
    p->startPlay();
    run(2.2);
    EXPECT_TRUE(p->isPlaying());
    p->pause();
    run(1.0);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_TRUE(ends.all().empty());
    p.reset();
    EXPECT_EQ(audio_files::read(sink).frames(), static_cast<int64_t>(2.2 * kRate));

    // setLoop(true) is endless too, setLoop(false) plays once.
    auto once = player(audio_files::writeSine(dir.file("t.wav"), 0.5, kRate), "", 9);
    once->setLoop(false);
    once->restartPlay();
    run(0.7);
    ASSERT_EQ(ends.all().size(), 1u);
    EXPECT_EQ(std::get<2>(ends.all()[0]), 9);
}

TEST_F(AudioPlayerTest, SeekingGoesToWholeSecondsAndPlaysOnFromThere) {
    const std::string sink = dir.file("sink.wav");
    const std::string ramp = audio_files::writeRamp(dir.file("r.wav"), 4.0, kRate);
    auto p = player(ramp, sink);
    EXPECT_NEAR(p->getTotalPlayTime(), 4.0f, 1e-6);
    calv_test::LogCapture log;
    EXPECT_TRUE(p->seek(2.7f));
    clock->advance(0);  // the seek completes on the player thread, then it plays
    EXPECT_FLOAT_EQ(p->getCurrentPlayTime(), 2.0f);
    EXPECT_TRUE(p->isPlaying());
    EXPECT_TRUE(log.contains("no data after jump")) << log.text();
    EXPECT_TRUE(log.contains("find data after jump"));
    run(0.5);
    EXPECT_FLOAT_EQ(p->getCurrentPlayTime(), 2.5f);
    p.reset();
    const auto played = audio_files::read(sink);
    ASSERT_EQ(played.frames(), kRate / 2);
    EXPECT_FLOAT_EQ(played.samples[0], 2.0f * kRate / (4.0f * kRate)) << "the first sample after the seek is at 2 s";
}

TEST_F(AudioPlayerTest, StopRewindsWhilePauseKeepsThePositionForResume) {
    const std::string sink = dir.file("sink.wav");
    const std::string ramp = audio_files::writeRamp(dir.file("r.wav"), 4.0, kRate);
    auto p = player(ramp, sink);
    p->startPlay();
    run(1.0);
    p->pause();
    EXPECT_FALSE(p->isPlaying());
    run(0.5);
    EXPECT_FLOAT_EQ(p->getCurrentPlayTime(), 1.0f);
    p->resume();
    clock->advance(0);
    EXPECT_TRUE(p->isPlaying());
    run(0.5);
    EXPECT_FLOAT_EQ(p->getCurrentPlayTime(), 1.5f);
    p->stopPlay();
    EXPECT_FALSE(p->isPlaying());
    EXPECT_FLOAT_EQ(p->getCurrentPlayTime(), 0.0f);
    run(0.5);
    p.reset();
    const auto played = audio_files::read(sink);
    ASSERT_EQ(played.frames(), static_cast<int64_t>(1.5 * kRate));
    // Resume continued where the pause left off: one unbroken ramp.
    for (int64_t i = 0; i < played.frames(); i += 101)
        ASSERT_FLOAT_EQ(played.samples[static_cast<size_t>(i)], static_cast<float>(i) / (4 * kRate));
}

TEST_F(AudioPlayerTest, AnInterruptionResumesOnlyAPlayerThatWasExpectedToPlay) {
    const std::string file = audio_files::writeSine(dir.file("s.wav"), 5.0, kRate);
    auto playing = player(file, "", 1);
    auto paused = player(file, "", 2);
    playing->startPlay();
    paused->startPlay();
    run(0.2);
    paused->pause();
    AudioSession::shared().interrupt(AudioSession::kInterruptionBegan, 0);
    EXPECT_FALSE(playing->isPlaying()) << "the system silences it";
    // Ended without the resume option: nobody restarts.
    AudioSession::shared().interrupt(AudioSession::kInterruptionEnded, 0);
    EXPECT_FALSE(playing->isPlaying());
    AudioSession::shared().interrupt(AudioSession::kInterruptionEnded, AudioSession::kOptionShouldResume);
    EXPECT_TRUE(playing->isPlaying());
    EXPECT_FALSE(paused->isPlaying());
}

TEST_F(AudioPlayerTest, VolumeScalesWhatIsPlayed) {
    const std::string sink = dir.file("sink.wav");
    auto p = player(audio_files::writeSine(dir.file("s.wav"), 2.0, kRate, 1000, 0.8f), sink);
    p->startPlay();
    run(0.5);
    p->setVolume(0.25f);
    run(0.5);
    p.reset();
    const auto played = audio_files::read(sink);
    const double full = audio_files::rms(played.samples, 0, kRate / 2);
    const double quiet = audio_files::rms(played.samples, kRate / 2, kRate);
    EXPECT_NEAR(full, 0.8 / std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(quiet / full, 0.25, 1e-3);
}

TEST_F(AudioPlayerTest, AMissingFileNeverPlaysAndCannotBeSought) {
    calv_test::LogCapture log;
    auto p = player(dir.file("missing.wav"), dir.file("sink.wav"));
    EXPECT_TRUE(log.contains("AVPlayerItemStatusFailed")) << log.text();
    p->startPlay();
    run(0.5);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_EQ(p->getTotalPlayTime(), 0.0f);
    EXPECT_EQ(p->getCurrentPlayTime(), 0.0f);
    EXPECT_TRUE(p->seek(1.0f)) << "a platform player exists";
    EXPECT_TRUE(log.contains("Player is not ready!")) << log.text();
    clock->advance(0);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_EQ(p->getCurrentPlayTime(), 0.0f);
    EXPECT_FALSE(p->platformPlayer()->isCanPlay());
}

TEST_F(AudioPlayerTest, BeforeInitEveryCallIsANoOpAndTheCountersOnlyStore) {
    VQE::AudioPlayer p(platform::audio::PlayerOptions{clock, ""});
    p.setDataSource(audio_files::writeSine(dir.file("s.wav"), 1.0, kRate));
    p.startPlay();
    p.setLoop(2);
    EXPECT_FALSE(p.isPlaying());
    EXPECT_FALSE(p.seek(1.0f));
    EXPECT_EQ(p.getTotalPlayTime(), 0.0f);
    EXPECT_EQ(p.getCurrentPlayTime(), 0.0f);
    EXPECT_EQ(p.release(), 0);
    EXPECT_EQ(p.getBgmLengthSeconds(), 0.0f);
    EXPECT_EQ(p.platformPlayer(), nullptr);

    // The stored counters: the platform player's own loop count is untouched.
    p.setIndex(3);
    ASSERT_EQ(p.init(), 0);
    p.setLoop(5);
    p.setCurLoopCount(2);
    EXPECT_EQ(p.getCurLoop(), 2);
    EXPECT_EQ(p.getLoopCnt(), 0);
    EXPECT_EQ(p.platformPlayer()->curLoopCount(), 5);
    EXPECT_EQ(p.platformPlayer()->index(), 3);
    p.setIndex(8);  // reaches the platform player only through init
    EXPECT_EQ(p.getIndex(), 8);
    EXPECT_EQ(p.platformPlayer()->index(), 3);
}

// Records what the periodic observer offers.
class ProgressDelegate : public VQE::VQEAudioPlayer::Delegate {
public:
    void refreshData(double duration, double progress, double loadRange) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        got.push_back({duration, progress, loadRange});
    }
    std::vector<std::array<double, 3>> all() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return got;
    }

private:
    std::mutex m_mutex;
    std::vector<std::array<double, 3>> got;
};

TEST_F(AudioPlayerTest, TheDelegateIsOfferedProgressOnceASecondAndTheStatusIsLogged) {
    calv_test::LogCapture log;
    auto p = player(audio_files::writeSine(dir.file("s.wav"), 4.0, kRate), "");
    EXPECT_TRUE(log.contains("AVPlayerItemStatusReadyToPlay")) << log.text();
    EXPECT_TRUE(p->platformPlayer()->isCanPlay());
    ProgressDelegate delegate;
    p->platformPlayer()->setDelegate(&delegate);
    p->startPlay();
    run(2.5);
    p->platformPlayer()->setDelegate(nullptr);
    const auto got = delegate.all();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (std::array<double, 3>{4.0, 1.0, 4.0}));
    EXPECT_EQ(got[1], (std::array<double, 3>{4.0, 2.0, 4.0}));
    p.reset();
    EXPECT_TRUE(log.contains("--- VQEAudioPlayer --- dealloc"));
}

}  // namespace
