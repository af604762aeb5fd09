#pragma once
// Sound files through libsndfile: whole-file decoding to interleaved float
// samples (WAV, FLAC, Ogg, MP3 and whatever else the library reads) and a
// float WAV writer.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::audio {

struct AudioBuffer {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved
    int64_t frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

// Decodes a whole file; false (and `error` set) when it cannot be read.
bool readAudioFile(const std::string& path, AudioBuffer& out, std::string* error = nullptr);

// Writes float WAV; false when the file cannot be written.
bool writeWavFile(const std::string& path, const AudioBuffer& buffer);

// A float WAV file written piece by piece; its header is kept up to date
// after every write, so a reader sees everything written so far.
class WavWriter {
public:
    WavWriter();
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool open(const std::string& path, int sampleRate, int channels);
    bool isOpen() const;
    int channels() const;
    // `frames` interleaved frames of the open channel count.
    bool write(const float* interleaved, int64_t frames);
    int64_t framesWritten() const;
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace platform::audio
