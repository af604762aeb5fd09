#pragma once
// How the effect audio managers play sound files: VQE::AudioPlayerInterface,
// and its one implementation, VQE::AudioPlayer, which forwards every call to
// a platform player object (VQEAudioPlayer) made by init.
//
// Design rules:
// - Without a platform player (before init) every call does nothing and
//   answers 0 or false.
// - The end of playback reaches the owner as render-core message 21 with
//   arguments (2, index) and the owner's token as text.
// - The current loop and the index are stored here; the platform player's
//   own loop counter is not touched by setCurLoopCount, and the index reaches
//   it only through init.

#include <atomic>
#include <memory>
#include <string>

#include "platform/audio/PlayerOptions.h"

struct vqe_3Daudio_param_st;

namespace VQE {

class VQEAudioPlayer;

class AudioPlayerInterface {
public:
    virtual ~AudioPlayerInterface() = default;
    virtual int init() = 0;
    virtual int release() = 0;
    virtual void setDataSource(const std::string& path) = 0;
    virtual float getBgmLengthSeconds() { return 0.0f; }
    virtual void startPlay() = 0;
    virtual void restartPlay() = 0;
    virtual void stopPlay() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual bool isPlaying() = 0;
    virtual bool seek(float seconds) = 0;
    virtual void setLoop(int count) = 0;
    virtual void setLoop(bool endless) = 0;
    virtual int getLoopCnt() = 0;
    virtual int getCurLoop() = 0;
    virtual void setCurLoopCount(int loop) = 0;
    virtual void setVolume(float volume) = 0;
    virtual void setIndex(int index) = 0;
    virtual int getIndex() = 0;
    virtual float getTotalPlayTime() = 0;
    virtual float getCurrentPlayTime() = 0;
    virtual void set3DAudioParam(const vqe_3Daudio_param_st&) {}
    virtual void audioAlgorithmConfig(int, const char*) {}
    // The text of this player's end message, naming its owner.
    virtual void setOwnerToken(const std::string&) {}
};

class AudioPlayer : public AudioPlayerInterface {
public:
    // `options` choose the platform player's clock and recording sink.
    explicit AudioPlayer(platform::audio::PlayerOptions options = {});
    ~AudioPlayer() override;
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    int init() override;
    int release() override { return 0; }
    void setDataSource(const std::string& path) override;
    void startPlay() override;
    void restartPlay() override;
    void stopPlay() override;
    void pause() override;
    void resume() override;
    bool isPlaying() override;
    bool seek(float seconds) override;
    void setLoop(int count) override;
    void setLoop(bool endless) override;
    int getLoopCnt() override { return m_loopCount; }
    int getCurLoop() override { return m_curLoop; }
    void setCurLoopCount(int loop) override { m_curLoop = loop; }
    void setVolume(float volume) override;
    void setIndex(int index) override { m_index = index; }
    int getIndex() override { return m_index; }
    float getTotalPlayTime() override;
    float getCurrentPlayTime() override;
    void setOwnerToken(const std::string& token) override;

    // The platform player; null before init.
    VQEAudioPlayer* platformPlayer() const { return m_player.get(); }

private:
    platform::audio::PlayerOptions m_options;
    int m_curLoop = 0;
    int m_loopCount = 0;
    int m_index = 0;
    std::shared_ptr<VQEAudioPlayer> m_player;
    bool m_lastPlaying = false;
    std::atomic<bool> m_playRequested{false};
    std::string m_token;
};

}  // namespace VQE
