#pragma once
// What an effect container needs of its background-music player: a set of
// players selected by index.  The audio family's player manager implements it;
// an effect without background music has none.  Pause and resume may come from
// the app's lifecycle calls on other threads; the rest is frame thread.

#include <cstdint>
#include <string>

namespace VQE {

class EffectAudioPlayer {
public:
    virtual ~EffectAudioPlayer() = default;

    virtual int32_t getPlayerCount() = 0;
    virtual void setPlayerIndex(int32_t index) = 0;
    // Operate on the selected player.
    virtual void startPlay() = 0;
    virtual void restartPlay() = 0;
    virtual void stopPlay() = 0;
    virtual void setLoop(int32_t loopCount) = 0;
    virtual void setVolume(float volume) = 0;
    virtual void setLoopIndex(int32_t loopIndex) = 0;
    virtual void setTime(float seconds) = 0;
    // Operate on the player with that index.
    virtual void endPlay(int32_t index) = 0;
    virtual bool isPlaying(int32_t index) = 0;
    virtual void pausePlayer(int32_t index) = 0;
    virtual void resumePlayer(int32_t index) = 0;
    virtual int32_t getLoopIndex(int32_t index) = 0;
    virtual float getTime(int32_t index) = 0;
    virtual void release() {}
    // Background-music controls the effect manager fans out to every player
    // set; a set without its own music ignores them.
    virtual void setEnable(bool) {}
    virtual void setDataSource(const std::string&) {}
    virtual void setMute(bool) {}
};

// Play progress of one player, as the app reads and restores it.
struct vqe_audio_progress_st {
    int32_t audioIndex;
    int32_t loopIndex;
    float time;
};

}  // namespace VQE
