#pragma once
// The audio processor chain as the effect instance drives it: processors are
// created from shared creation records, steered by typed parameter records,
// and fed PCM packets.  The chain itself (its processors and worker) lives
// behind this interface; an instance owns one chain.
//
// Design rules:
// - Records are shared: the chain may keep a record past the call that hands
//   it in, and answers a query by filling the record and signalling its done
//   flag (under the record's mutex) from its own worker thread.
// - Answers are codes: 0 success, negative failure.
// - Packets are borrowed for the duration of onDataIn / getDataOut.

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "effect/effect_framework/config/EffectConfig.h"

struct algorithm_result_audio_onset_st;
struct algorithm_result_audio_volume_st;
struct algorithm_result_audio_tone_st;
struct algorithm_result_audio_spectrum_st;

namespace VQE {

// Processor types: the first value of each pair is the older audio
// interface's, the second the newer one's.
enum AudioProcessorType : int64_t {
    kAudioEffectProcessor = 1,
    kAudioEffectProcessorNew = 64,
    kAudioOnsetProcessor = 2,
    kAudioOnsetProcessorNew = 128,
    kAudioSpectrumProcessor = 4,
    kAudioToneProcessor = 8,
    kAudioToneProcessorNew = 256,
    kAudioVolumeProcessor = 16,
    kAudioVolumeProcessorNew = 512,
    kAudioRecognizeProcessor = 32,
    kAudioCascadeProcessor = 2048,
};

using AudioWordList = std::vector<std::pair<std::string, std::string>>;

// Base of every record handed to the chain.  A processor that answers sets
// `done` under `mutex` and notifies `cond`.
struct vqe_aprocess_param {
    enum Kind : int32_t { kCreate = 0, kSubscribe = 3, kQuery = 4, kParam = 6, kSetParam = 8 };
    explicit vqe_aprocess_param(int32_t k) : kind(k) {}
    virtual ~vqe_aprocess_param() = default;
    void markDone() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        cond.notify_all();
    }
    int32_t kind;
    std::mutex mutex;
    std::condition_variable cond;
    bool done = false;
};

struct vqe_aprocess_create_info : vqe_aprocess_param {
    vqe_aprocess_create_info() : vqe_aprocess_param(kCreate) {}
    int64_t type = 0;
    int32_t slot = 0;
    int32_t sampleRate = 44100;
    int32_t channels = 2;
};

struct vqe_aprocess_create_info_effect : vqe_aprocess_create_info {
    vqe_audio_effect_st effect;
};

struct vqe_aprocess_create_info_cascade : vqe_aprocess_create_info {
    std::vector<std::string> paths;
    int32_t startIndex = -1;
};

struct vqe_aprocess_create_info_onset : vqe_aprocess_create_info {
    int32_t onsetParam = 0;
};

struct vqe_aprocess_create_info_tone : vqe_aprocess_create_info {
    // Owned by the package configuration, which outlives the processors.
    const vqe_audio_tone_st* tone = nullptr;
};

template <class Result, bool Batch>
struct vqe_aprocess_subscribe : vqe_aprocess_param {
    using Argument = typename std::conditional<Batch, std::vector<Result>, Result>::type;
    vqe_aprocess_subscribe() : vqe_aprocess_param(kSubscribe) {}
    std::function<void(const Argument&)> callback;
};
using vqe_aprocess_onset_subscribe = vqe_aprocess_subscribe<algorithm_result_audio_onset_st, true>;
using vqe_aprocess_volume_subscribe = vqe_aprocess_subscribe<algorithm_result_audio_volume_st, true>;
using vqe_aprocess_tone_subscribe = vqe_aprocess_subscribe<algorithm_result_audio_tone_st, true>;
using vqe_aprocess_spectrum_subscribe = vqe_aprocess_subscribe<algorithm_result_audio_spectrum_st, false>;

struct vqe_aprocess_recognize_query : vqe_aprocess_param {
    vqe_aprocess_recognize_query() : vqe_aprocess_param(kQuery) {}
    // Written by the processor under `mutex` before it marks the query done.
    AudioWordList words;
};

struct vqe_aprocess_spectrum_param : vqe_aprocess_param {
    vqe_aprocess_spectrum_param() : vqe_aprocess_param(kParam) {}
    float length = 0.0f;
    bool update = false;
};

struct vqe_aprocess_recognize_param : vqe_aprocess_param {
    vqe_aprocess_recognize_param() : vqe_aprocess_param(kParam) {}
    AudioWordList words;
    bool wait = false;
};

struct vqe_aprocess_set_param : vqe_aprocess_param {
    enum ValueType : int32_t { kString, kInt, kFloat, kBool };
    vqe_aprocess_set_param() : vqe_aprocess_param(kSetParam) {}
    std::string key;
    ValueType valueType = kString;
    std::string stringValue;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    bool boolValue = false;
};

// A PCM buffer: interleaved 16-bit (format 5) or planar 32-bit float (7).
struct vqe_pcm_packet {
    static constexpr int32_t kFormatS16 = 5;
    static constexpr int32_t kFormatFloatPlanar = 7;

    vqe_pcm_packet() = default;
    ~vqe_pcm_packet() { clearPkt(); }
    vqe_pcm_packet(const vqe_pcm_packet&) = delete;
    vqe_pcm_packet& operator=(const vqe_pcm_packet&) = delete;

    // One heap buffer for both planes; the packet owns it.
    bool allocPkt(int32_t firstSize, int32_t secondSize) {
        clearPkt();
        if (firstSize < 0 || secondSize < 0) return false;
        auto* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(firstSize) + secondSize));
        if (!buffer) return false;
        size = firstSize + secondSize;
        data[0] = buffer;
        data[1] = secondSize ? buffer + firstSize : nullptr;
        ownsData = true;
        return true;
    }
    void clearPkt() {
        if (ownsData) std::free(data[0]);
        ownsData = false;
        data[0] = data[1] = nullptr;
        frames = 0;
        size = 0;
    }

    int32_t format = kFormatFloatPlanar;
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int32_t size = 0;
    int32_t frames = 0;
    int32_t planeSize[2] = {0, 0};
    uint8_t* data[2] = {nullptr, nullptr};
    bool ownsData = false;
};

class AudioProcess {
public:
    virtual ~AudioProcess() = default;
    virtual int start(int mode) = 0;
    virtual int stop() = 0;
    virtual int addProcessor(const std::shared_ptr<vqe_aprocess_create_info>& info) = 0;
    virtual int perfProcessorOperationByType(int64_t type, const std::shared_ptr<vqe_aprocess_param>& param) = 0;
    virtual int setProcessorActiveByType(int64_t type, bool active) = 0;
    virtual int onDataIn(vqe_pcm_packet& packet) = 0;
    virtual int getDataOut(vqe_pcm_packet& packet) = 0;
};

}  // namespace VQE
