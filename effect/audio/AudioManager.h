#pragma once
// The first background-music manager: plays every "bgm" entry of an effect
// with a player of its own and lets detected face or hand actions drive them.
// Each frame it advances the detect-action system from the frame's results
// and applies one of two rules to the entry it is on:
// - one entry: start on the action (or on its absence with
//   "triggerDisappear"), stop when it goes away with "triggerStop", and with
//   "triggerLoop" 0 play once per start, restarting a finished play on the
//   next frame the action still holds;
// - several entries: the same per entry, but stopping an entry moves on to
//   the next one (playerTranslateStage) and evaluates it at once.
// A single extra player, fed by setDataSource, stands apart from the entries.
//
// Design rules:
// - One mutex guards the state; the enabled flag is atomic and read without
//   it.  updateAction runs on the frame thread, the switches come from the
//   app's thread.
// - Players are destroyed outside the mutex: a player's end-of-playback
//   handler may be waiting for a manager's lock, and destroying a player
//   waits for its handler thread.
// - pause remembers which players it paused; resume resumes exactly those.
// - Sound files are joined to the effect folder and must stay inside it.

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "effect/audio/AudioInterface.h"
#include "effect/audio/EffectAudioOutput.h"

struct vqe_effect_st;
struct vqe_bgm_st;
namespace VRC {
class CBundle;
}

namespace VQE {

class AudioPlayerInterface;
class DetectActionSystem;

class AudioManager : public AudioInterface {
public:
    // Players come from `factory` (default: AudioPlayer with the process's
    // effect audio output).
    explicit AudioManager(AudioPlayerFactory factory = defaultAudioPlayerFactory());
    ~AudioManager() override;
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;

    // The single player, made anew.
    int init() override;
    // The entries of `config` with `system` (may be null) driving them.
    int init(DetectActionSystem* system, const std::shared_ptr<vqe_effect_st>& config);
    int release() override;
    void setAudioListener(AudioPlayListener*) override {}
    void setDataSource(const std::string& path) override;
    void prepare() override {}
    void restartPlay() override;
    void startPlay() override;
    void stopPlay() override;
    void pause() override;
    void resume() override;
    bool isPlaying() override;
    bool seek(float) override { return false; }
    void setLoop(int count) override;
    void setVolume(float volume) override;
    void setMute(bool mute) override;
    std::string getCurFilePath() override { return std::string(); }
    float getTotalPlayTime() override { return 0.0f; }
    float getCurrentPlayTime() override { return 0.0f; }

    void setEnable(bool enable);
    bool getEnable() const { return m_enabled; }
    // Once per frame with the frame's results.
    void updateAction(const VRC::CBundle& bundle);
    // Stage 1: move to the next entry and evaluate it; other stages do nothing.
    void playerTranslateStage(int stage);

    // State, for the effect manager and tests.
    int getCurrentIndex();
    int getStartCount(int index);
    size_t getPlayerCount();

private:
    using Players = std::vector<std::unique_ptr<AudioPlayerInterface>>;
    // Under m_mutex.
    int entryStatus(const vqe_bgm_st& entry);
    void singleEntryRule(int status);
    void multiEntryRule(int status, int depth);
    void translateLocked(int depth);
    void startEntry(size_t index);
    void stopEntry(size_t index);
    bool entryPlaying(size_t index);
    Players takePlayersLocked();

    AudioPlayerFactory m_factory;
    std::atomic<bool> m_enabled{true};
    std::recursive_mutex m_mutex;
    std::unique_ptr<AudioPlayerInterface> m_single;
    Players m_players;
    std::shared_ptr<vqe_effect_st> m_config;
    std::vector<int> m_startCounts;
    std::vector<size_t> m_paused;
    DetectActionSystem* m_system = nullptr;
    int m_current = 0;
    float m_volume = 1.0f;
    bool m_mute = false;
};

// The sound file of `relative` inside the effect folder `root` ("" when it
// leaves the folder; logged).
std::string effectSoundPath(const std::string& root, const std::string& relative);

}  // namespace VQE
