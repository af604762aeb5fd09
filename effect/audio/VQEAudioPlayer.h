#pragma once
// The platform player object behind VQE::AudioPlayer: plays one local file
// through the platform's item player, counts loops itself, resumes after an
// interruption only when playback was wanted, and announces the end of
// playback to the render core's message centre as message 21, argument 2, the
// player's index, with the owner's token as the text.
//
// Design rules:
// - Calls come from the managers' threads; the platform's notifications and
//   seek completions arrive on the platform player's thread.  One recursive
//   mutex guards the state, taken before any call into the platform player.
// - Seeks go to whole seconds (the fraction is dropped).
// - The platform's audio category has nothing to set on this system: the
//   session set-up step is a no-op.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/audio/PlayerOptions.h"

namespace platform::audio {
class AudioItem;
class ItemPlayer;
enum class ItemStatus;
}  // namespace platform::audio

namespace VQE {

constexpr int kAudioMessageId = 21;
constexpr long kAudioMessagePlayEnded = 2;

class VQEAudioPlayer {
public:
    // Offered the item's progress once a second while not seeking.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void refreshData(double duration, double progress, double loadRange) = 0;
    };

    explicit VQEAudioPlayer(platform::audio::PlayerOptions options = {});
    ~VQEAudioPlayer();
    VQEAudioPlayer(const VQEAudioPlayer&) = delete;
    VQEAudioPlayer& operator=(const VQEAudioPlayer&) = delete;

    void setupPlayerWith(const std::string& path);
    void creatPlayer(const std::string& path);
    std::shared_ptr<platform::audio::AudioItem> getPlayerItem(const std::string& path);
    void replacePalyerItem(const std::string& path);
    void play();
    void restart();
    void stop();
    void pause();
    void resume();
    bool isPlaying();
    void setLoop(int64_t count);
    int64_t getLoop();
    float getTotalPlayTime();
    float getCurrentPlayTime();
    void setVolume(float volume);
    void seekPlayerTimeTo(float seconds);

    void setIndex(int64_t index);
    int64_t index();
    // Carried as the text of the end message (none when empty).
    void setOwnerToken(const std::string& token);
    void setDelegate(Delegate* delegate);

    // State, for the owner and tests.
    bool isExpectedPlaying();
    bool isCanPlay();
    int64_t curLoopCount();

private:
    void setupAudioSession();
    void addObservers();
    void onStatus(platform::audio::ItemStatus status);
    void onPlayedToEnd();
    void onInterruption(int type, unsigned options);
    void onPeriodic();

    platform::audio::PlayerOptions m_options;
    std::recursive_mutex m_mutex;
    std::unique_ptr<platform::audio::ItemPlayer> m_player;
    std::shared_ptr<platform::audio::AudioItem> m_currentItem;
    int64_t m_index = 0;
    int64_t m_loopCount = 0;
    int64_t m_curLoopCount = 0;
    bool m_isExpectedPlaying = false;
    bool m_isCanPlay = false;
    bool m_needBuffer = false;
    bool m_isSeeking = false;
    bool m_playTaskEnable = false;
    double m_pauseTime = 0.0;
    double m_loadRange = 0.0;
    double m_totalTime = 0.0;
    std::string m_token;
    Delegate* m_delegate = nullptr;
};

}  // namespace VQE
