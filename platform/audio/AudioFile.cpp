#include "platform/audio/AudioFile.h"

#include <sndfile.h>

#include <climits>
#include <mutex>

namespace platform::audio {

namespace {

// libsndfile keeps the error of a failed open in process-wide state (what
// sf_strerror(nullptr) reads), written by every sf_open: opens on different
// players' threads are taken one at a time, and the error is read with the
// open it belongs to.  Reading and writing open files stays concurrent.
std::mutex& openMutex() {
    static std::mutex m;
    return m;
}

SNDFILE* openFile(const std::string& path, int mode, SF_INFO& info, std::string* error) {
    std::lock_guard<std::mutex> lock(openMutex());
    SNDFILE* file = sf_open(path.c_str(), mode, &info);
    if (!file && error) *error = sf_strerror(nullptr);
    return file;
}

}  // namespace

bool readAudioFile(const std::string& path, AudioBuffer& out, std::string* error) {
    SF_INFO info{};
    SNDFILE* file = openFile(path, SFM_READ, info, error);
    if (!file) return false;
    // A header that claims more than memory can hold is refused, not trusted.
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0 ||
        info.frames > (int64_t{1} << 31) / info.channels) {
        if (error) *error = "unsupported layout";
        sf_close(file);
        return false;
    }
    AudioBuffer buffer;
    buffer.sampleRate = info.samplerate;
    buffer.channels = info.channels;
    buffer.samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t got = sf_readf_float(file, buffer.samples.data(), info.frames);
    sf_close(file);
    if (got < 0) {
        if (error) *error = "read failed";
        return false;
    }
    buffer.samples.resize(static_cast<size_t>(got) * static_cast<size_t>(info.channels));
    out = std::move(buffer);
    return true;
}

bool writeWavFile(const std::string& path, const AudioBuffer& buffer) {
    WavWriter writer;
    if (!writer.open(path, buffer.sampleRate, buffer.channels)) return false;
    const bool ok = writer.write(buffer.samples.data(), buffer.frames());
    writer.close();
    return ok;
}

struct WavWriter::Impl {
    SNDFILE* file = nullptr;
    int channels = 0;
    int64_t frames = 0;
};

WavWriter::WavWriter() : m_impl(std::make_unique<Impl>()) {}
WavWriter::~WavWriter() { close(); }

bool WavWriter::open(const std::string& path, int sampleRate, int channels) {
    close();
    if (sampleRate <= 0 || channels <= 0) return false;
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    m_impl->file = openFile(path, SFM_WRITE, info, nullptr);
    if (!m_impl->file) return false;
    sf_command(m_impl->file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    m_impl->channels = channels;
    m_impl->frames = 0;
    return true;
}

bool WavWriter::isOpen() const { return m_impl->file != nullptr; }
int WavWriter::channels() const { return m_impl->channels; }
int64_t WavWriter::framesWritten() const { return m_impl->frames; }

bool WavWriter::write(const float* interleaved, int64_t frames) {
    if (!m_impl->file || frames < 0 || (frames > 0 && !interleaved)) return false;
    const sf_count_t put = sf_writef_float(m_impl->file, interleaved, frames);
    if (put > 0) m_impl->frames += put;
    return put == frames;
}

void WavWriter::close() {
    if (m_impl->file) sf_close(m_impl->file);
    m_impl->file = nullptr;
}

}  // namespace platform::audio
