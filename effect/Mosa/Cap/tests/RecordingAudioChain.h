#pragma once
// A stand-in audio processor chain that records every operation and lets a
// test answer queries and emit result batches through the subscriptions it
// was handed.

#include <memory>
#include <string>
#include <vector>

#include "effect/AudioProcess/AudioProcess.h"

namespace cap_test {

struct AudioChainLog {
    std::vector<std::string> ops;  // "start", "stop", "add:<type>", "perf:<type>", "active:<type>:<on>", "in", "out"
    std::vector<std::shared_ptr<VQE::vqe_aprocess_create_info>> created;
    std::vector<std::pair<int64_t, std::shared_ptr<VQE::vqe_aprocess_param>>> performed;
    struct Packet {
        int format, rate, channels, size, frames, plane0, plane1;
        bool hasPlane1;
    };
    std::vector<Packet> inputs;
    int outFrames = 0;  // what getDataOut writes into the output packet
    bool answerQueries = false;
    VQE::AudioWordList answer;

    int count(const std::string& op) const {
        int n = 0;
        for (const auto& o : ops) n += o == op;
        return n;
    }
    // The last record of type R handed for a processor type, or null.
    template <class R>
    std::shared_ptr<R> last(int64_t type) const {
        for (auto it = performed.rbegin(); it != performed.rend(); ++it)
            if (it->first == type)
                if (auto r = std::dynamic_pointer_cast<R>(it->second)) return r;
        return nullptr;
    }
};

class RecordingAudioChain : public VQE::AudioProcess {
public:
    explicit RecordingAudioChain(std::shared_ptr<AudioChainLog> log) : m_log(std::move(log)) {}
    void start(bool) override { op("start"); }
    void stop() override { op("stop"); }
    int addProcessor(const std::shared_ptr<VQE::vqe_aprocess_create_info>& info) override {
        m_log->created.push_back(info);
        return op("add:" + std::to_string(info->kind));
    }
    int perfProcessorOperationByType(int64_t type, const std::shared_ptr<VQE::vqe_aprocess_param>& p) override {
        m_log->performed.emplace_back(type, p);
        if (auto q = std::dynamic_pointer_cast<VQE::vqe_aprocess_recognize_query>(p); q && m_log->answerQueries) {
            {
                std::lock_guard<std::mutex> lock(q->mutex);
                q->words = m_log->answer;
            }
            q->notify();
        }
        return op("perf:" + std::to_string(type));
    }
    int setProcessorActiveByType(int64_t type, bool on) override {
        return op("active:" + std::to_string(type) + ":" + (on ? "1" : "0"));
    }
    int onDataIn(VQE::vqe_pcm_packet& p) override {
        m_log->inputs.push_back({p.format, p.sampleRate, p.channels, p.size0 + p.size1, p.samples, p.size0,
                                 p.size1, p.data1 != nullptr});
        return op("in");
    }
    bool getDataOut(VQE::vqe_pcm_packet& p) override {
        p.samples = m_log->outFrames;
        return op("out") == 0;
    }

private:
    int op(const std::string& name) {
        m_log->ops.push_back(name);
        return 0;
    }
    std::shared_ptr<AudioChainLog> m_log;
};

}  // namespace cap_test
