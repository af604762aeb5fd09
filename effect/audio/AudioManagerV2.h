#pragma once
// The second background-music manager: one player per "bgmv2" entry of an
// effect, addressed one at a time through a current index.  The effect's
// "playMp3" actions, its scripts (class "AudioManagerV2") and the app's
// play-progress calls select an index and then start, pause, seek, loop or
// turn that player up or down.  When a player's playback ends for good, the
// manager posts an audio event (code 2, the player's index) on the effect
// instance's bus, so the effect's script and event actions hear of it.
//
// Design rules:
// - One mutex serialises the frame thread, the app's thread and the players'
//   end-of-playback handlers; the enabled flag is atomic.  The enabled flag
//   gates starting, pausing, seeking, looping, volume and index changes, not
//   the queries.
// - The manager receives render-core message 21 from the moment it exists
//   and consumes only the end messages of its own players (their text is the
//   manager's token); other managers' messages pass on to them.
// - Players are destroyed outside the mutex (see AudioManager.h); init
//   releases the players of an earlier call first.
// - Sound and beat files are joined to the effect folder and must stay in it;
//   a script's data source is held to the same folder.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effect/audio/AudioInterface.h"
#include "effect/audio/EffectAudioOutput.h"
#include "effect/effect_framework/luasystem/BaseLuaObject.h"
#include "render_core/util/message/MessageCenter.h"

struct vqe_effect_st;
struct vqe_3Daudio_param_st;

namespace VQE {

class AudioPlayerInterface;
class EffectInterface;

class AudioManagerV2 : public AudioInterface, public VRC::Receiver, public BaseLuaObject {
public:
    explicit AudioManagerV2(AudioPlayerFactory factory = defaultAudioPlayerFactory());
    ~AudioManagerV2() override;
    AudioManagerV2(const AudioManagerV2&) = delete;
    AudioManagerV2& operator=(const AudioManagerV2&) = delete;

    const char* getClassName() const override { return "AudioManagerV2"; }

    // Without a configuration there is nothing to play: -1.
    int init() override { return -1; }
    // One player per entry of `config`; `host` (may be null) is the effect
    // instance: its mute switch, music-beat file and event bus.
    int init(const std::shared_ptr<vqe_effect_st>& config, EffectInterface* host);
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
    bool seek(float seconds) override;
    void setLoop(int count) override;
    void setVolume(float volume) override;
    void setMute(bool mute) override;
    std::string getCurFilePath() override { return std::string(); }
    float getTotalPlayTime() override;
    float getCurrentPlayTime() override;
    void set3DAudioPos(float, float, float) override {}
    virtual void endPlay(int) {}
    bool Update(unsigned int msgId, long first, long second, const char* text) override;

    // The enabled flag (the app's background-music switch); clearing it
    // pauses the players that are playing.
    void setEnable(bool enable);
    bool getEnable() const { return m_enabled; }
    void setPlayerIndex(int index);
    int getPlayerIndex();
    int getPlayerCount();
    int getCurLoopCnt();
    void setCurLoopCnt(int loop);
    // Loop count and time of the current player; false (nothing written)
    // unless both are given.
    bool getPlayProgress(int* loop, float* time);
    bool setPlayProgress(int loop, float time);
    void getPlayingPlayerIndices(std::vector<int>& out);
    // The first entry with "defaultEnable", or -1.
    int getDefaultPlayIdx();
    float getFrameTimeStamp();
    // A script's data source: relative to the effect folder, or inside it.
    void setDataSourceInsideEffect(const std::string& path);

    void set3DAudioParam(const vqe_3Daudio_param_st&) {}
    void clearBgmRecordLine() {}
    void pushRecordLine() {}
    void popRecordLine() {}
    void processRecordEvent() {}

    // The text this manager's players put into their end messages.
    const std::string& ownerToken() const { return m_token; }

private:
    using Players = std::vector<std::unique_ptr<AudioPlayerInterface>>;
    // The current player, or null (under m_mutex).
    AudioPlayerInterface* current();
    void startLocked(const char* operation, bool restart);
    Players takePlayersLocked();

    AudioPlayerFactory m_factory;
    std::string m_token;
    std::atomic<bool> m_enabled{true};
    std::recursive_mutex m_mutex;
    Players m_players;
    std::vector<float> m_volumes;
    bool m_mute = false;
    std::shared_ptr<vqe_effect_st> m_config;
    std::string m_folder;
    int m_current = 0;
    EffectInterface* m_host = nullptr;
};

}  // namespace VQE
