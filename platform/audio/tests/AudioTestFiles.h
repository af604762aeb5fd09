#pragma once
// Sound files made by the tests: sine WAVs written with the platform's own
// writer into a temporary folder removed afterwards, and read-back helpers.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/AudioFile.h"

namespace audio_files {

class TempDir {
public:
    TempDir() {
        static int counter = 0;
        m_path = std::filesystem::temp_directory_path() /
                 ("calv_audio_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// A mono sine of `seconds` at `rate`; returns the path.
inline std::string writeSine(const std::string& path, double seconds, int rate = 8000, double hz = 1000.0,
                             float amp = 0.5f) {
    platform::audio::AudioBuffer b;
    b.sampleRate = rate;
    b.channels = 1;
    const int frames = static_cast<int>(std::lround(seconds * rate));
    b.samples.resize(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) b.samples[static_cast<size_t>(i)] = amp * static_cast<float>(std::sin(2.0 * M_PI * hz * i / rate));
    platform::audio::writeWavFile(path, b);
    return path;
}

// A mono ramp whose sample i is i / frames: a position can be read off a sample.
inline std::string writeRamp(const std::string& path, double seconds, int rate = 8000) {
    platform::audio::AudioBuffer b;
    b.sampleRate = rate;
    b.channels = 1;
    const int frames = static_cast<int>(std::lround(seconds * rate));
    b.samples.resize(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) b.samples[static_cast<size_t>(i)] = static_cast<float>(i) / frames;
    platform::audio::writeWavFile(path, b);
    return path;
}

inline platform::audio::AudioBuffer read(const std::string& path) {
    platform::audio::AudioBuffer b;
    platform::audio::readAudioFile(path, b);
    return b;
}

inline double rms(const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX) {
    to = std::min(to, v.size());
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(v[i]) * v[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

}  // namespace audio_files
