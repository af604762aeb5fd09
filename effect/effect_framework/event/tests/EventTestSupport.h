#pragma once
// Small event types and recorders shared by the event-bus tests.

#include <cstdint>
#include <vector>

#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEventSystem.h"

namespace evtest {

// A payload making an event of exactly 16 + N bytes (N a multiple of 8).
template <int N>
struct Blob {
    int32_t seq;
    char fill[N - 4];
};

struct Seq {
    int32_t layer;
    int32_t seq;
};
using SeqEvent = VQS::NtfEvent<Seq>;  // 24 bytes: a 32-byte record

// An event that reports a chosen size; only used where the bus refuses it before copying.
template <int Reported>
class ReportedSizeEvent final : public VQS::IEvent {
public:
    uint64_t getEventKey() const override { return 1; }
    int getSelfSize() const override { return Reported; }
    int getContentOffset() const override { return 16; }
    IEvent* copyInto(void* storage) const override { return ::new (storage) ReportedSizeEvent(*this); }
};

inline SeqEvent seqEvent(int layer, int seq) {
    SeqEvent e;
    e.m_layer = layer;
    e.m_data = {layer, seq};
    return e;
}

// Records the (layer, seq) of every SeqEvent it receives, optionally running an action.
class Recorder : public VQS::IEventProducer {
public:
    std::vector<Seq> seen;
    std::function<void(const Seq&)> onEvent;
    bool handle(const SeqEvent* e) {
        seen.push_back(e->m_data);
        if (onEvent) onEvent(e->m_data);
        return true;
    }
    bool subscribe() { return addConsumerFunc(&Recorder::handle); }
    bool unsubscribe() { return removeConsumerFunc(&Recorder::handle); }
};

}  // namespace evtest
