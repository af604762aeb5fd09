#pragma once
// Where the effect audio managers' players play: the clock they run on and,
// optionally, a folder that receives what each one plays as a WAV file
// ("bgm_<n>.wav", n counting the players made since the folder was set).
// Without a folder set, the environment variable "CALV_AUDIO_SINK_DIR" names
// one (the command-line host sets it); without either nothing is recorded.
//
// Process-wide; any thread.

#include <functional>
#include <memory>
#include <string>

#include "platform/audio/PlayerOptions.h"

namespace VQE {

class AudioPlayerInterface;

// The environment variable naming a sink folder.
constexpr const char* kEffectAudioSinkVariable = "CALV_AUDIO_SINK_DIR";

// A player for entry `index` of a manager.
using AudioPlayerFactory = std::function<std::unique_ptr<AudioPlayerInterface>(int index)>;

// Sets the clock (null: real time) and the sink folder (empty: the
// environment's, if any) of players made from now on; restarts the count.
void setEffectAudioOutput(std::shared_ptr<platform::audio::PlaybackClock> clock, const std::string& sinkFolder);
// The options of the next player: the clock, and the next sink file when a
// folder is set.
platform::audio::PlayerOptions nextEffectPlayerOptions();
// The managers' default: an AudioPlayer with nextEffectPlayerOptions.
AudioPlayerFactory defaultAudioPlayerFactory();

}  // namespace VQE
