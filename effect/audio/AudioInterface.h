#pragma once
// What both effect background-music managers offer: one sound (or the sound
// the manager is on) started, stopped, paused, sought, looped and turned up
// or down.  The first manager plays an effect's entries on detected actions;
// the second addresses one of them at a time by index (see AudioManager.h and
// AudioManagerV2.h).
//
// Design rules:
// - The managers never report player errors: a file that cannot be played
//   simply never plays.
// - A listener is accepted and ignored: the end of playback reaches scripts as
//   an event on the effect's bus instead.

#include <string>

namespace VQE {

// Offered to the managers by embedding code; no manager calls it.
class AudioPlayListener {
public:
    virtual ~AudioPlayListener() = default;
};

class AudioInterface {
public:
    virtual ~AudioInterface() = default;
    virtual int init() = 0;
    virtual int release() = 0;
    virtual void setAudioListener(AudioPlayListener* listener) = 0;
    virtual void setDataSource(const std::string& path) = 0;
    virtual void prepare() = 0;
    virtual void restartPlay() = 0;
    virtual void startPlay() = 0;
    virtual void stopPlay() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual bool isPlaying() = 0;
    virtual bool seek(float seconds) = 0;
    virtual void setLoop(int count) = 0;
    virtual void setVolume(float volume) = 0;
    virtual void setMute(bool mute) = 0;
    virtual std::string getCurFilePath() = 0;
    virtual float getTotalPlayTime() = 0;
    virtual float getCurrentPlayTime() = 0;
    virtual void set3DAudioPos(float, float, float) {}
};

}  // namespace VQE
