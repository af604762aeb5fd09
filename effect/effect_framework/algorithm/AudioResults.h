#pragma once
// Results of the audio analysis processors as they travel on the event bus
// to the effects.  Each record answers a fixed class-name hash so that a
// script-side reader can tell the kinds apart without comparing names.

#include <cstdint>
#include <cstring>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

struct algorithm_result_audio_onset_st : algorithm_internal_result_st {
    float onset = 0.0f;     // time of the onset, seconds
    float strength = 0.0f;  // onset strength

    const char* getClassName() const override { return "algorithm_result_audio_onset_st"; }
    uint64_t GetClassNameHash() const override { return 0x6cb21c7ddbeb22dcULL; }
    algorithm_internal_result_st* clone() const override { return new algorithm_result_audio_onset_st(*this); }
    void clear() override { onset = strength = 0.0f; }
};

struct algorithm_result_audio_volume_st : algorithm_internal_result_st {
    float time = 0.0f;
    float volume = 0.0f;
    float peak = 0.0f;

    const char* getClassName() const override { return "algorithm_result_audio_volume_st"; }
    uint64_t GetClassNameHash() const override { return 0x2b881f6e01e9f41eULL; }
    algorithm_internal_result_st* clone() const override { return new algorithm_result_audio_volume_st(*this); }
    void clear() override { time = volume = peak = 0.0f; }
};

struct algorithm_result_audio_tone_st : algorithm_internal_result_st {
    float pitch = 0.0f;       // fundamental frequency, Hz
    float confidence = 0.0f;

    const char* getClassName() const override { return "algorithm_result_audio_tone_st"; }
    uint64_t GetClassNameHash() const override { return 0x7002bd9e3b8f3a3dULL; }
    algorithm_internal_result_st* clone() const override { return new algorithm_result_audio_tone_st(*this); }
    void clear() override { pitch = confidence = 0.0f; }
};

struct algorithm_result_audio_spectrum_st : algorithm_internal_result_st {
    static constexpr int kMaxBins = 360;
    int32_t count = 0;  // bins in use
    float bins[kMaxBins] = {};

    const char* getClassName() const override { return "algorithm_result_audio_spectrum_st"; }
    uint64_t GetClassNameHash() const override { return 0x8a1f79d9faae892cULL; }
    algorithm_internal_result_st* clone() const override { return new algorithm_result_audio_spectrum_st(*this); }
    void clear() override {
        count = 0;
        std::memset(bins, 0, sizeof(bins));
    }
};
