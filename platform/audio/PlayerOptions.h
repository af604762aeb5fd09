#pragma once
// Where a platform player takes its time from and whether it records what it
// plays (see AudioPlayback.h).

#include <memory>
#include <string>

namespace platform::audio {

class PlaybackClock;

struct PlayerOptions {
    std::shared_ptr<PlaybackClock> clock;  // null: real time
    std::string sinkPath;                  // empty: no recording
};

}  // namespace platform::audio
