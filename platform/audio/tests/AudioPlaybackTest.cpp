// The platform player stand-in: decoding and item status, the playback clock,
// what the sink records (plays, pauses, volume, seeks), end of item at its
// exact instant and interruptions, all on the player thread.

#include "platform/audio/AudioPlayback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "platform/audio/tests/AudioTestFiles.h"

using platform::audio::AudioItem;
using platform::audio::AudioSession;
using platform::audio::ItemPlayer;
using platform::audio::ItemStatus;
using platform::audio::ManualClock;

namespace {

constexpr int kRate = 8000;

class AudioPlaybackTest : public ::testing::Test {
protected:
    std::unique_ptr<ItemPlayer> player(bool sink = true) {
        return std::make_unique<ItemPlayer>(platform::audio::PlayerOptions{clock, sink ? sinkPath : ""});
    }
    // Advances in steps of 10 ms, as a device would render.
    void run(double seconds) {
        const int steps = static_cast<int>(std::lround(seconds * 100));
        for (int i = 0; i < steps; ++i) clock->advance(0.01);
    }
    audio_files::TempDir dir;
    std::string sinkPath = dir.file("sink.wav");
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

TEST(AudioFile, WrittenSinesReadBackWithTheirLayout) {
    audio_files::TempDir dir;
    const std::string path = audio_files::writeSine(dir.file("a.wav"), 0.5, 16000, 1000, 0.5f);
    platform::audio::AudioBuffer b;
    std::string error;
    ASSERT_TRUE(platform::audio::readAudioFile(path, b, &error)) << error;
    EXPECT_EQ(b.sampleRate, 16000);
    EXPECT_EQ(b.channels, 1);
    EXPECT_EQ(b.frames(), 8000);
    EXPECT_NEAR(audio_files::rms(b.samples), 0.5 / std::sqrt(2.0), 1e-3);
    EXPECT_FALSE(platform::audio::readAudioFile(dir.file("missing.wav"), b, &error));
    EXPECT_FALSE(error.empty());
    // A file that is no sound file fails too.
    { std::ofstream(dir.file("text.wav")) << "not a sound file"; }
    EXPECT_FALSE(platform::audio::readAudioFile(dir.file("text.wav"), b));
}

TEST_F(AudioPlaybackTest, AnItemIsUnknownUntilLoadedThenReadyOrFailed) {
    AudioItem good(audio_files::writeSine(dir.file("s.wav"), 1.0));
    EXPECT_EQ(good.status(), ItemStatus::Unknown);
    EXPECT_EQ(good.duration(), 0.0);
    good.load();
    EXPECT_EQ(good.status(), ItemStatus::ReadyToPlay);
    EXPECT_DOUBLE_EQ(good.duration(), 1.0);
    AudioItem missing(dir.file("none.wav")), empty("");
    missing.load();
    empty.load();
    EXPECT_EQ(missing.status(), ItemStatus::Failed);
    EXPECT_EQ(empty.status(), ItemStatus::Failed);
}

TEST_F(AudioPlaybackTest, TheSinkHoldsWhatWasPlayedTimesTheVolume) {
    auto p = player();
    std::atomic<int> statusCalls{0};
    std::thread::id handlerThread;
    platform::audio::PlayerHandlers h;
    h.status = [&](ItemStatus s) {
        handlerThread = std::this_thread::get_id();
        EXPECT_EQ(s, ItemStatus::ReadyToPlay);
        ++statusCalls;
    };
    p->setHandlers(h);
    p->replaceCurrentItem(std::make_shared<AudioItem>(audio_files::writeRamp(dir.file("r.wav"), 2.0)));
    clock->advance(0);
    EXPECT_EQ(statusCalls.load(), 1);
    EXPECT_NE(handlerThread, std::this_thread::get_id()) << "delivered on the player thread";

    p->play();
    run(0.5);
    EXPECT_NEAR(p->currentTime(), 0.5, 1e-9);
    p->pause();
    run(0.3);  // paused: nothing plays, the position stays
    EXPECT_NEAR(p->currentTime(), 0.5, 1e-9);
    p->setVolume(0.5f);
    p->play();
    run(0.25);
    p.reset();  // closes the sink

    auto sink = audio_files::read(sinkPath);
    ASSERT_EQ(sink.frames(), static_cast<int64_t>(0.75 * kRate));
    const int64_t n = static_cast<int64_t>(2.0 * kRate);
    // The first half second at full volume, then the next quarter at half.
    EXPECT_FLOAT_EQ(sink.samples[3999], 3999.0f / n);
    EXPECT_FLOAT_EQ(sink.samples[4000], 0.5f * 4000.0f / n);
    EXPECT_FLOAT_EQ(sink.samples[5999], 0.5f * 5999.0f / n);
}

TEST_F(AudioPlaybackTest, TheEndComesAtItsInstantAndAHandlerActsThere) {
    auto p = player();
    std::atomic<int> ends{0};
    platform::audio::PlayerHandlers h;
    // Plays the item once more from its start, from the player thread.
    h.playedToEnd = [&] {
        if (++ends < 2) {
            p->seek(0.0);
            p->play();
        }
    };
    p->setHandlers(h);
    p->replaceCurrentItem(std::make_shared<AudioItem>(audio_files::writeSine(dir.file("s.wav"), 0.5)));
    clock->advance(0);
    p->play();
    clock->advance(0.73);  // one large step past the first end
    EXPECT_EQ(ends.load(), 1);
    EXPECT_NEAR(p->currentTime(), 0.23, 1e-9) << "the second play started at the exact end";
    clock->advance(0.5);
    EXPECT_EQ(ends.load(), 2);
    EXPECT_EQ(p->rate(), 0.0f) << "the player stops at the end of its item";
    EXPECT_NEAR(p->currentTime(), 0.5, 1e-9);
    EXPECT_EQ(p->framesRendered(), kRate);
}

TEST_F(AudioPlaybackTest, SeeksCompleteOnThePlayerThreadAndNeedAReadyItem) {
    auto p = player(false);
    std::atomic<int> done{-1};
    p->seek(1.0, [&](bool ok) { done = ok; });
    clock->advance(0);
    EXPECT_EQ(done.load(), 0) << "no item";
    p->replaceCurrentItem(std::make_shared<AudioItem>(audio_files::writeSine(dir.file("s.wav"), 3.0)));
    clock->advance(0);
    p->seek(2.5, [&](bool ok) { done = ok; });
    clock->advance(0);
    EXPECT_EQ(done.load(), 1);
    EXPECT_NEAR(p->currentTime(), 2.5, 1e-9);
    p->seek(99.0);
    EXPECT_NEAR(p->currentTime(), 3.0, 1e-9) << "clamped to the item";
}

TEST_F(AudioPlaybackTest, AnInterruptionSilencesEveryPlayerAndIsForwarded) {
    auto a = player(false);
    auto b = player(false);
    std::vector<std::pair<int, unsigned>> got;
    std::mutex m;
    platform::audio::PlayerHandlers h;
    h.interruption = [&](int type, unsigned options) {
        std::lock_guard<std::mutex> lock(m);
        got.emplace_back(type, options);
    };
    a->setHandlers(h);
    a->replaceCurrentItem(std::make_shared<AudioItem>(audio_files::writeSine(dir.file("s.wav"), 3.0)));
    clock->advance(0);
    a->play();
    AudioSession::shared().interrupt(AudioSession::kInterruptionBegan, 0);
    EXPECT_EQ(a->rate(), 0.0f);
    AudioSession::shared().interrupt(AudioSession::kInterruptionEnded, AudioSession::kOptionShouldResume);
    EXPECT_EQ(a->rate(), 0.0f) << "the handler decides whether to resume";
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(got, (std::vector<std::pair<int, unsigned>>{{1, 0}, {0, 1}}));
}

TEST(AudioPlaybackRealTime, PlaysOnTheMachinesClock) {
    audio_files::TempDir dir;
    ItemPlayer p(platform::audio::PlayerOptions{nullptr, dir.file("sink.wav")});
    std::atomic<bool> ended{false};
    platform::audio::PlayerHandlers h;
    h.playedToEnd = [&] { ended = true; };
    p.setHandlers(h);
    p.replaceCurrentItem(std::make_shared<AudioItem>(audio_files::writeSine(dir.file("s.wav"), 0.1)));
    p.play();
    for (int i = 0; i < 300 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ended.load());
    EXPECT_EQ(p.framesRendered(), 800);
}

}  // namespace
