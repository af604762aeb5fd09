#pragma once
// What the effect manager needs of its own background-music manager (the one
// that plays the first "bgm" entry of the active effect).  The audio services
// implement it; the effect manager makes one through a factory when an effect
// asks for music, so an instance without a factory plays none.
//
// Design rules:
// - Every call comes from the effect manager under its process mutex.
// - init receives the detect-action system (for music started by actions)
//   and the effect's configuration, which outlives the call.
// - updateAction runs once per frame with the frame's result bundle.

#include <functional>
#include <memory>
#include <string>

struct vqe_effect_st;
namespace VRC {
class CBundle;
}

namespace VQE {

class DetectActionSystem;

class AudioManagerInterface {
public:
    virtual ~AudioManagerInterface() = default;
    virtual void init(DetectActionSystem* actions, const std::shared_ptr<vqe_effect_st>& config) = 0;
    virtual void setMute(bool mute) = 0;
    virtual void setEnable(bool enable) = 0;
    virtual void setDataSource(const std::string& path) = 0;
    virtual void stop() = 0;
    virtual void release() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Message 517 of the message centre: start the music again.
    virtual void restartPlay(long kind, long value, const char* text) = 0;
    virtual void updateAction(const VRC::CBundle& bundle) = 0;
};

// The effect manager's default: the action-driven manager of effect/audio.
std::unique_ptr<AudioManagerInterface> makeActionAudioManager();

using AudioManagerFactory = std::function<std::unique_ptr<AudioManagerInterface>()>;

}  // namespace VQE
