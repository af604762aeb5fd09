#pragma once
// Connects the effect packages' audio requests to the instance's audio
// processor chain: decides from the active effects' configurations which
// processors run, restarts the chain when that set of effects changes,
// pushes the app's PCM buffers through it and turns analysis results into
// events on the instance's bus.
//
// Design rules:
// - The composer check runs under the capability mutex, so a check from the
//   app's audio thread and one from the frame thread never interleave.
// - Results arrive on the chain's worker and are posted through the bus's
//   entry for other threads, which copies them.
// - Calls made while no audio flag is set answer -1 and leave the chain alone;
//   without a chain every chain operation answers -1.
// - Where the configurations come from is a Source: the default one reads the
//   calling thread's current instance context; tests supply their own.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effect/AudioProcess/AudioProcess.h"

struct vqe_effect_st;

namespace VQS {
class VqeEventSystem;
}

namespace VQE {

class AudioProcessCap {
public:
    class Source {
    public:
        virtual ~Source() = default;
        // The active effect's configuration, then the composer effects' in
        // composer order, then the one loaded for `audioConfigPath` (when not
        // empty); absent ones are left out.
        virtual std::vector<std::shared_ptr<vqe_effect_st>> configurations(const std::string& audioConfigPath) = 0;
        // Whether processors may be made now (a current context with a resource finder).
        virtual bool canCreateProcessors() = 0;
        // The instance's platform configuration asks for the newer audio interface.
        virtual bool platformUsesNewAudioSdkApi() = 0;
        // Where results are posted; null drops them.
        virtual VQS::VqeEventSystem* eventSystem() = 0;
        // Whether the render manager has a current effect configuration / a current context.
        virtual bool hasCurrentEffectConfig() = 0;
        virtual bool hasCurrentContext() = 0;
    };
    static std::unique_ptr<Source> contextSource();

    enum Flag : int {
        kRecognize = 0,
        kElectric,
        kRudoAed,
        kSpeechAsr,
        kSpeechCapt,
        kSentenceScore,
        kOnset,
        kVolume,
        kTone,
        kSpectrum,
        kBeats,
        kAudioEffect,
        kFlagCount
    };

    explicit AudioProcessCap(std::unique_ptr<AudioProcess> chain = nullptr,
                             std::unique_ptr<Source> source = contextSource());
    ~AudioProcessCap();
    AudioProcessCap(const AudioProcessCap&) = delete;
    AudioProcessCap& operator=(const AudioProcessCap&) = delete;

    int enableAudioEffect(bool enable);
    int enableAudioProcessByType(int64_t type, bool enable);
    int setAudioEffectIndex(int index);

    void checkAudioAlgWithComposer(bool force);
    bool checkAudioProcessFlag(const std::vector<std::shared_ptr<vqe_effect_st>>& configurations);
    void checkAudioConfig(const vqe_effect_st* configuration);

    bool getAudioRecognizeFlag() const { return m_flags[kRecognize]; }
    bool getAudioElectricFlag() const { return m_flags[kElectric]; }
    bool getAudioRudoAedFlag() const { return m_flags[kRudoAed]; }
    bool getAudioSpeechAsrFlag() const { return m_flags[kSpeechAsr]; }
    bool getAudioSpeechCaptFlag() const { return m_flags[kSpeechCapt]; }
    bool getAudioSentenceScoreFlag() const { return m_flags[kSentenceScore]; }
    bool getAudioOnsetFlag() const { return m_flags[kOnset]; }
    bool getAudioVolumeFlag() const { return m_flags[kVolume]; }
    bool getAudioToneFlag() const { return m_flags[kTone]; }
    bool getAudioSpectrumFlag() const { return m_flags[kSpectrum]; }
    bool getAudioBeatsFlag() const { return m_flags[kBeats]; }
    bool getAudioEffectFlag() const { return m_flags[kAudioEffect]; }
    bool getAudioFlag() const;

    // PCM through the chain: `in` and `out` hold one plane per channel.
    // -1 when no audio flag is set or the input is missing, else 0.
    int processAudioEffectFloat(float** in, float** out, int frames, int* outFrames);
    int processAudioEffectFloatV2(float** in, float** out, int frames, int* outFrames, int channels,
                                  int sampleRate);
    int processAudioEffectInt16(int16_t** in, int16_t** out, int frames, int* outFrames);
    int processAudioEffectInt16V2(int16_t** in, int16_t** out, int frames, int* outFrames, int channels,
                                  int sampleRate);

    int setAudioSpectrumLength(int length);
    int setAudioProcessParamBool(int type, const char* key, bool value);
    int setAudioProcessParamInt(int type, const char* key, int value);
    int setAudioProcessParamFloat(int type, const char* key, float value);
    int setAudioProcessParamString(int type, const char* key, const char* value);

    int setAudioRecognizeDict(const AudioWordList& words);
    // The recognition processor's list; empty when it did not answer in time.
    AudioWordList getAudioRecognizeDict();

    int setAudioSampleParameter() { return -3; }
    int setAudioConfig() { return -3; }
    int clearAudioConfig() { return -3; }
    int processAudioRecognize() { return -3; }
    int fetchAudioEffectParameter(void* record);
    int processAudioMVFloat();

    void useNewAudioSdkApi(bool on) { m_newAudioSdkApi = on; }
    bool getUseNewAudioSdkApi() const { return m_newAudioSdkApi; }
    void setAudioConfigPath(const std::string& path);

    int32_t sampleRate() const { return m_format[0]; }
    int32_t channels() const { return m_format[1]; }

private:
    int perf(int64_t type, const std::shared_ptr<vqe_aprocess_param>& param);
    bool useNewInterface();
    template <class Sample>
    int process(Sample** in, Sample** out, int frames, int* outFrames, int format, bool v2, int channels,
                int sampleRate);
    template <class Record, class Payload>
    void subscribe(int64_t type);

    std::unique_ptr<AudioProcess> m_chain;
    std::unique_ptr<Source> m_source;
    int32_t m_audioEffectIndex = 0;
    std::mutex m_mutex;
    // The configurations of the last check, in order.  Weak: a configuration
    // freed since must not match a new one that reuses its address.
    std::vector<std::weak_ptr<vqe_effect_st>> m_checked;
    int32_t m_format[2] = {44100, 2};  // sample rate, channels
    bool m_newAudioSdkApi = false;
    std::string m_audioConfigPath;
    // Written by the check, read by the PCM calls on the app's audio thread.
    std::array<std::atomic<bool>, kFlagCount> m_flags{};
};

}  // namespace VQE
