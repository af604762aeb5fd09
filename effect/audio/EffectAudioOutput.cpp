#include "effect/audio/EffectAudioOutput.h"

#include <cstdlib>
#include <mutex>

#include "effect/audio/AudioPlayer.h"

namespace VQE {
namespace {

struct Output {
    std::mutex mutex;
    std::shared_ptr<platform::audio::PlaybackClock> clock;
    std::string folder;
    int next = 0;
};

Output& output() {
    static Output o;
    return o;
}

}  // namespace

void setEffectAudioOutput(std::shared_ptr<platform::audio::PlaybackClock> clock, const std::string& sinkFolder) {
    Output& o = output();
    std::lock_guard<std::mutex> lock(o.mutex);
    o.clock = std::move(clock);
    o.folder = sinkFolder;
    o.next = 0;
}

platform::audio::PlayerOptions nextEffectPlayerOptions() {
    Output& o = output();
    std::lock_guard<std::mutex> lock(o.mutex);
    platform::audio::PlayerOptions options;
    options.clock = o.clock;
    std::string folder = o.folder;
    if (folder.empty())
        if (const char* env = std::getenv(kEffectAudioSinkVariable)) folder = env;
    if (!folder.empty()) options.sinkPath = folder + "/bgm_" + std::to_string(o.next++) + ".wav";
    return options;
}

AudioPlayerFactory defaultAudioPlayerFactory() {
    return [](int) -> std::unique_ptr<AudioPlayerInterface> {
        return std::make_unique<AudioPlayer>(nextEffectPlayerOptions());
    };
}

}  // namespace VQE
