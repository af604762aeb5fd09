#pragma once
// The platform's media player, standing where the mobile platform's player,
// player item and audio session stand: one player plays one decoded item at a
// rate and volume on a playback clock, seeks with a completion callback and
// reports end of item and interruptions.
//
// Design rules:
// - Each player owns a thread.  Item loading, seek completions and every
//   notification (status, loaded range, end of item, interruption, periodic
//   time) are delivered there, outside the player's lock, so a handler may
//   call the player back.  A call made from a handler takes effect at the
//   player's media time of that moment (an end of item happens at the exact
//   instant the item ran out, even when the clock moved further).
// - The clock is real time or a manual clock that tests advance; a manual
//   advance returns once every player on it has caught up and delivered what
//   that produced.
// - What "plays" is rendered into an optional float WAV sink: the samples
//   passed over, times the volume, so plays, loops, pauses and volume can be
//   measured.  Without a sink nothing is rendered audibly (there is no device).
// - At the end of its item a player stops (rate 0), as the platform's player
//   does by default.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioFile.h"
#include "platform/audio/PlayerOptions.h"

namespace platform::audio {

// ---------------------------------------------------------------- clocks

class PlaybackClock {
public:
    virtual ~PlaybackClock() = default;
    // Seconds on this clock.
    virtual double now() const = 0;
    // Manual clocks call listeners when they advance; real time has none.
    virtual bool isManual() const { return false; }
    virtual void addListener(const void*, std::function<void()>) {}
    virtual void removeListener(const void*) {}
};

// The steady clock of the machine.
std::shared_ptr<PlaybackClock> realTimeClock();

class ManualClock : public PlaybackClock {
public:
    double now() const override;
    bool isManual() const override { return true; }
    void addListener(const void* key, std::function<void()> listener) override;
    void removeListener(const void* key) override;
    // Moves time on and lets every listener catch up before returning.  Not
    // to be called from a player's notification handler.
    void advance(double seconds);

private:
    mutable std::mutex m_mutex;
    double m_now = 0.0;
    std::vector<std::pair<const void*, std::function<void()>>> m_listeners;
};

// ---------------------------------------------------------------- items

enum class ItemStatus { Unknown, ReadyToPlay, Failed };

// One local sound file.  Unknown until a player loads it; then ready or failed.
class AudioItem {
public:
    explicit AudioItem(std::string path) : m_path(std::move(path)) {}
    const std::string& path() const { return m_path; }
    ItemStatus status() const;
    // Seconds; 0 unless ready.
    double duration() const;
    int sampleRate() const;
    int channels() const;
    int64_t frames() const;
    // Decodes the file (once).
    void load();
    // Interleaved samples; empty unless ready.  Stable once ready.
    const AudioBuffer& buffer() const { return m_buffer; }

private:
    std::string m_path;
    mutable std::mutex m_mutex;
    ItemStatus m_status = ItemStatus::Unknown;
    AudioBuffer m_buffer;
};

// ---------------------------------------------------------------- session

// The process's audio session: its category is kept but changes nothing here;
// interruptions are announced to every live player, which pauses when one
// begins and forwards both phases to its interruption handler.
class AudioSession {
public:
    enum InterruptionType { kInterruptionEnded = 0, kInterruptionBegan = 1 };
    static constexpr unsigned kOptionShouldResume = 1;

    static AudioSession& shared();
    void setCategory(const std::string& category, unsigned options);
    std::string category() const;
    unsigned categoryOptions() const;
    // Announces an interruption; returns once every player has handled it.
    void interrupt(InterruptionType type, unsigned options);

    void addListener(const void* key, std::function<void(int type, unsigned options)> listener);
    void removeListener(const void* key);

private:
    mutable std::mutex m_mutex;
    std::string m_category;
    unsigned m_options = 0;
    std::vector<std::pair<const void*, std::function<void(int, unsigned)>>> m_listeners;
};

// ---------------------------------------------------------------- player

struct PlayerHandlers {
    std::function<void(ItemStatus)> status;
    std::function<void(double start, double duration)> loadedTimeRanges;
    // Around every seek of a ready item: the buffer ran empty at the new
    // position, then holds enough to play on (decoding is immediate here).
    std::function<void()> bufferEmpty;
    std::function<void()> likelyToKeepUp;
    std::function<void()> playedToEnd;
    std::function<void()> stalled;
    std::function<void(int type, unsigned options)> interruption;
    // Every whole second of media time passed while playing.
    std::function<void(double seconds)> periodic;
};

class ItemPlayer {
public:
    explicit ItemPlayer(PlayerOptions options = {});
    ~ItemPlayer();
    ItemPlayer(const ItemPlayer&) = delete;
    ItemPlayer& operator=(const ItemPlayer&) = delete;

    // Handlers for the current item's events (replaces earlier ones).
    void setHandlers(PlayerHandlers handlers);
    void clearHandlers();

    // Makes the item current at once, from its start; it is loaded on the
    // player thread, which then reports its status.
    void replaceCurrentItem(std::shared_ptr<AudioItem> item);
    std::shared_ptr<AudioItem> currentItem() const;

    void play() { setRate(1.0f); }
    void pause() { setRate(0.0f); }
    void setRate(float rate);
    float rate() const;
    void setVolume(float volume);
    float volume() const;
    // The current item's status (unknown without item).
    ItemStatus status() const;
    // Media time of the current item, seconds.
    double currentTime() const;
    double duration() const;
    // Moves to `seconds` (clamped to the item) and calls `done` (true) on the
    // player thread; false when there is no ready item.
    void seek(double seconds, std::function<void(bool)> done = nullptr);

    // Returns once everything queued on the player thread has run.
    void waitIdle();
    // Frames written into the sink.
    int64_t framesRendered() const;

private:
    enum class Step { Caught, Ended };
    struct Task {
        std::function<void()> run;
    };

    bool onPlayerThread() const;
    // Brings media time up to the clock (on the player thread: stays at the
    // time already rendered).  Under m_mutex.
    double syncLocked();
    Step renderTo(double t);
    void renderFrames(int64_t from, int64_t to, float volume);
    void post(std::function<void()> fn);
    void loop();
    void catchUp();

    PlayerOptions m_options;
    std::shared_ptr<PlaybackClock> m_clock;
    mutable std::recursive_mutex m_mutex;
    std::shared_ptr<AudioItem> m_item;
    PlayerHandlers m_handlers;
    float m_rate = 0.0f;
    float m_volume = 1.0f;
    double m_renderedAt = 0.0;  // clock time up to which media time is known
    int64_t m_position = 0;     // frames into the item
    double m_fraction = 0.0;    // part of a frame not yet passed
    bool m_endPending = false;
    bool m_stop = false;
    WavWriter m_sink;
    std::vector<float> m_mix;

    std::mutex m_queueMutex;
    std::condition_variable m_queueCv;
    std::condition_variable m_idleCv;
    std::deque<Task> m_queue;
    bool m_busy = false;
    std::thread m_thread;
};

}  // namespace platform::audio
