#pragma once
// Test processors for the audio chain: a gain stage that records what it is
// told, registered for one kind while a RegisteredProcessor lives.

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effect/AudioProcess/AudioProcess.h"

namespace audio_test {

struct GainLog {
    std::mutex mutex;
    std::vector<std::string> events;  // "param:<cmd>", "release", "flush"
    std::atomic<int> processed{0};
    void add(const std::string& e) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(e);
    }
    std::vector<std::string> all() {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
};

// Multiplies float planes by a gain; takes "gain" through a set-parameter
// record and obeys the active record.
class GainUnit : public VQE::AProcessUnit {
public:
    GainUnit(float gain, std::shared_ptr<GainLog> log) : m_gain(gain), m_log(std::move(log)) {}
    void onRelease() override { m_log->add("release"); }
    void onFlush() override { m_log->add("flush"); }
    void onProcess(VQE::AudioPacketList& work, int) override {
        if (m_hold) m_hold();
        for (VQE::vqe_pcm_packet* p : work) {
            scale(p->data0, p->size0);
            scale(p->data1, p->data1 ? p->size1 : 0);
        }
        ++m_log->processed;
    }
    int onParam(const std::shared_ptr<VQE::vqe_aprocess_param>& record) override {
        m_log->add("param:" + std::to_string(record->cmd));
        if (auto active = std::dynamic_pointer_cast<VQE::vqe_aprocess_active_info>(record)) m_active = active->active;
        if (auto set = std::dynamic_pointer_cast<VQE::vqe_aprocess_set_param>(record)) {
            if (set->key != "gain") return -3;
            m_gain = set->floatValue;
        }
        return 0;
    }
    // Called at the start of every onProcess (to hold the worker in a test).
    std::function<void()> m_hold;

private:
    void scale(uint8_t* plane, int32_t bytes) {
        if (!plane) return;
        const int n = bytes / static_cast<int>(sizeof(float));
        for (int i = 0; i < n; ++i) {
            float v;
            std::memcpy(&v, plane + i * sizeof(float), sizeof v);
            v *= m_gain;
            std::memcpy(plane + i * sizeof(float), &v, sizeof v);
        }
    }
    float m_gain;
    std::shared_ptr<GainLog> m_log;
};

// Registers a GainUnit creator for a kind while alive; `last` is the unit
// most recently made.
class RegisteredProcessor {
public:
    RegisteredProcessor(int64_t kind, float gain, std::shared_ptr<GainLog> log = std::make_shared<GainLog>())
        : m_kind(kind), m_log(std::move(log)) {
        VQE::registerAudioProcessor(kind, [this, gain](const VQE::vqe_aprocess_create_info&) {
            auto unit = std::make_shared<GainUnit>(gain, m_log);
            last = unit;
            return unit;
        });
    }
    ~RegisteredProcessor() { VQE::registerAudioProcessor(m_kind, nullptr); }
    RegisteredProcessor(const RegisteredProcessor&) = delete;
    RegisteredProcessor& operator=(const RegisteredProcessor&) = delete;

    GainLog& log() { return *m_log; }
    std::shared_ptr<GainUnit> last;

private:
    int64_t m_kind;
    std::shared_ptr<GainLog> m_log;
};

// A packet borrowing float planes (`right` null: mono) at 48 kHz, with room
// for exactly what they hold.
inline void borrowFloat(VQE::vqe_pcm_packet& p, float* left, float* right, int frames) {
    p.format = VQE::vqe_pcm_packet::kFormatFloatPlanar;
    p.sampleRate = 48000;
    p.channels = right ? 2 : 1;
    p.samples = frames;
    p.data0 = reinterpret_cast<uint8_t*>(left);
    p.size0 = frames * 4;
    p.data1 = reinterpret_cast<uint8_t*>(right);
    p.size1 = right ? frames * 4 : 0;
    p.capacity = p.size0 + p.size1;
}

// `frames` samples of a sine of `hz` at `rate`, amplitude `amp`.
inline std::vector<float> sine(int frames, double hz, int rate, float amp = 0.8f, int start = 0) {
    std::vector<float> out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        out[static_cast<size_t>(i)] = amp * static_cast<float>(std::sin(2.0 * M_PI * hz * (start + i) / rate));
    return out;
}

inline double rms(const float* v, size_t n) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += static_cast<double>(v[i]) * v[i];
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

}  // namespace audio_test
