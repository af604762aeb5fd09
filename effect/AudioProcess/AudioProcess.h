#pragma once
// The audio processor chain: PCM packets run, one at a time, through an
// ordered list of processors, and every change to the chain (add, remove,
// activate, flush, parameters) travels as an operation message that carries a
// shared record.
//
// Design rules:
// - Records are shared: the requester, the queued message and the chain all
//   hold one.  The chain marks a record done (`notify`, under the record's
//   mutex) once it has executed it, whatever the outcome, so a requester may
//   wait for it with `waitResult` and then read what a processor wrote, under
//   the same mutex.
// - Answers are codes: 0 success, negative failure.  The threaded core answers
//   operations with 0 at once; their real outcome stays on its worker.
// - Packets are borrowed: the synchronous core keeps a pointer to the caller's
//   input until the next getDataOut; the threaded core copies into its rings.
// - Processors are made by creators registered per kind (a single bit); the
//   registry is empty until something registers, so an add then fails.

#include <condition_variable>
#include <cstdint>
#include <deque>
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

// Processor kinds: the first value of each pair is the older audio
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

// One block of planar PCM with at most two planes.
struct vqe_pcm_packet {
    static constexpr int32_t kFormatDefault = 1;
    static constexpr int32_t kFormatS16 = 5;          // signed 16-bit samples
    static constexpr int32_t kFormatFloatPlanar = 7;  // 32-bit float samples

    vqe_pcm_packet() = default;
    ~vqe_pcm_packet() { clearPkt(); }
    vqe_pcm_packet(const vqe_pcm_packet&) = delete;
    vqe_pcm_packet& operator=(const vqe_pcm_packet&) = delete;

    // One block of first + second bytes that the packet owns: plane 0 at its
    // start, plane 1 (null when second is 0) at byte `first`.
    bool allocPkt(int32_t first, int32_t second);
    // Frees an owned block; a borrowing packet is left alone.
    void clearPkt();

    int32_t format = kFormatDefault;
    int32_t sampleRate = 0;
    int32_t channels = 0;
    bool ownsData = false;
    int64_t tag = 0;       // travels with the packet unchanged
    int32_t capacity = 0;  // bytes available in both planes together
    int32_t samples = 0;   // per channel
    int32_t size0 = 0;     // bytes used in plane 0
    int32_t size1 = 0;     // bytes used in plane 1
    uint8_t* data0 = nullptr;
    uint8_t* data1 = nullptr;
};

// Base of every operation record.  Held by shared pointer only.
struct vqe_aprocess_param {
    enum Command : int32_t {
        kCreate = 0,
        kDelete = 1,
        kFlush = 2,
        kSubscribe = 3,
        kQuery = 4,
        kActive = 5,
        kParam = 6,
        kSetParam = 8,
    };
    // How long waitResult waits for the chain.
    static constexpr int64_t kWaitNanoseconds = 2400000;

    explicit vqe_aprocess_param(int32_t command = kFlush) : cmd(command) {}
    virtual ~vqe_aprocess_param() = default;

    // Marks the record executed and wakes every waiter.
    void notify();
    // Waits until the record is executed or 2.4 ms have passed; true when it
    // was executed.  Read what a processor wrote under `mutex` afterwards.
    bool waitResult();

    int32_t cmd;
    std::mutex mutex;
    std::condition_variable cond;
    bool done = false;
};

struct vqe_aprocess_create_info : vqe_aprocess_param {
    vqe_aprocess_create_info() : vqe_aprocess_param(kCreate) {}
    int64_t kind = 0;  // one bit
    int32_t id = 0;    // 0 or less: the chain assigns one
    int32_t pos = -1;  // 1 or more names a processor already in the chain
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

// Removes the processors of a kind mask, or (mask 0) the one with the id.
struct vqe_aprocess_del_info : vqe_aprocess_param {
    vqe_aprocess_del_info() : vqe_aprocess_param(kDelete) {}
    int64_t kind = 0;
    int32_t id = 0;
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
    // Written by the processor under `mutex` before it is marked done.
    AudioWordList words;
};

struct vqe_aprocess_active_info : vqe_aprocess_param {
    vqe_aprocess_active_info() : vqe_aprocess_param(kActive) {}
    bool active = true;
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

// One queued operation: to the processors of a kind mask, to one processor,
// or (both 0) to the chain itself.
struct vqe_aprocess_msg {
    int64_t kind = 0;
    int32_t id = 0;
    std::shared_ptr<vqe_aprocess_param> param;
};

using AudioPacketList = std::deque<vqe_pcm_packet*>;

// One processor of the chain.
class AProcessUnit {
public:
    virtual ~AProcessUnit() = default;
    // Just before the processor leaves the chain.
    virtual void onRelease() {}
    // Processes the packets of the work list in place.
    virtual void onProcess(AudioPacketList& work, int reserved) = 0;
    // Applies a record; negative on failure.
    virtual int onParam(const std::shared_ptr<vqe_aprocess_param>& record) = 0;
    virtual void onFlush() {}

    int m_id = 0;
    int64_t m_type = 0;
    bool m_active = true;
};

// Makes the processor of one kind from its create record; null when it cannot.
using AudioProcessorCreator = std::function<std::shared_ptr<AProcessUnit>(const vqe_aprocess_create_info&)>;
// Registers (or, with an empty creator, removes) the creator of a kind.
void registerAudioProcessor(int64_t kind, AudioProcessorCreator creator);

class AProcessCore;

// The facade an effect instance owns.  Stopped (no core) until start; every
// operation on a stopped chain answers -1 (getDataOut false).
class AudioProcess {
public:
    AudioProcess();
    virtual ~AudioProcess();
    AudioProcess(const AudioProcess&) = delete;
    AudioProcess& operator=(const AudioProcess&) = delete;

    // Replaces any running core (stopping it first) with the threaded or the
    // synchronous one.
    virtual void start(bool threaded);
    // Removes every processor and ends the core.
    virtual void stop();
    // The record's kind must be one bit; an id of 0 or less is assigned
    // (101, 102, ... across the process).
    virtual int addProcessor(const std::shared_ptr<vqe_aprocess_create_info>& info);
    virtual int delProcessor(int id);
    virtual int delProcessorByType(int64_t mask);
    virtual void flush();
    // 0, or -1 when the packet was refused or no core runs.
    virtual int onDataIn(vqe_pcm_packet& packet);
    // True when a packet was delivered into `packet`.
    virtual bool getDataOut(vqe_pcm_packet& packet);
    virtual int perfProcessorOperation(int id, const std::shared_ptr<vqe_aprocess_param>& param);
    virtual int perfProcessorOperationByType(int64_t mask, const std::shared_ptr<vqe_aprocess_param>& param);
    virtual int setProcessorActive(int id, bool active);
    virtual int setProcessorActiveByType(int64_t mask, bool active);
    virtual int getAbilitySupport() { return 0; }

private:
    int delByTypeLocked(int64_t mask);

    std::mutex m_mutex;
    std::unique_ptr<AProcessCore> m_core;
};

}  // namespace VQE
