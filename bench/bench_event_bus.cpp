// Cost of the event bus's frame path: posting events into the rings and
// draining them to a subscriber, 10,000 events per frame, against the floor
// of that work run in the same iteration: each event memcpy'd into a ring of
// the same slot count and out again to a reader (ours_per_memcpy below 1:
// ours is faster).

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchTiming.h"

#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "effect/effect_framework/event/VqeEvents.h"

namespace {

constexpr int kEventsPerFrame = 10000;

// As large as a face detection result event (56008 bytes).
struct FaceSized {
    int32_t faceCount;
    char body[55988];
};

struct Sink : VQS::IEventProducer {
    long long sum = 0;
    bool face(const VQS::NtfEvent<FaceSized>* e) {
        sum += e->m_data.faceCount;
        return true;
    }
    bool action(const VQS::NtfEvent<VQS::FaceActionEvent>* e) {
        sum += e->m_data.actionId;
        return true;
    }
};

// The memcpy floor: `count` events of `size` bytes (plus the record header)
// copied into a ring of `slots` records and, each time the ring is full or
// the frame ends, copied out and read.
class MemcpyRing {
public:
    MemcpyRing(int size, int slots)
        : m_record(static_cast<size_t>(size) + VQS::CircleQueue::kHeaderSize),
          m_slots(slots),
          m_ring(m_record * static_cast<size_t>(slots)),
          m_out(m_record) {}

    long long frame(const void* event, int count) {
        long long sum = 0;
        int held = 0;
        for (int i = 0; i < count; ++i) {
            char* slot = m_ring.data() + m_record * static_cast<size_t>(held);
            std::memcpy(slot, event, m_record - VQS::CircleQueue::kHeaderSize);
            if (++held == m_slots || i + 1 == count) {
                for (int k = 0; k < held; ++k) {
                    std::memcpy(m_out.data(), m_ring.data() + m_record * static_cast<size_t>(k), m_record);
                    sum += m_out[0];
                }
                held = 0;
            }
        }
        return sum;
    }

private:
    size_t m_record;
    int m_slots;
    std::vector<char> m_ring;
    std::vector<char> m_out;
};

void setPeerCounters(benchmark::State& state, const bench::SideBySide& t) {
    state.counters["ours_ms"] = bench::msPerIteration(state, t.ours);
    state.counters["memcpy_ms"] = bench::msPerIteration(state, t.theirs);
    state.counters["ours_per_memcpy"] = t.theirs > 0 ? t.ours / t.theirs : 0;
}

void setCounters(benchmark::State& state, int eventSize) {
    state.SetItemsProcessed(state.iterations() * kEventsPerFrame);
    state.SetBytesProcessed(state.iterations() * kEventsPerFrame * static_cast<int64_t>(eventSize));
    // The typed copy writes the whole event plus the record's 8-byte header.
    state.counters["bytes_copied_per_event"] = eventSize + VQS::CircleQueue::kHeaderSize;
}

// Face-sized results on layer 3: the ring holds seven, so a frame posts and drains in rounds of seven.
void BM_PostDrainFaceSized(benchmark::State& state) {
    VQS::VqeEventSystem bus;
    Sink sink;
    sink.InitEventSystem(&bus);
    sink.addConsumerFunc(&Sink::face);
    auto event = std::make_unique<VQS::NtfEvent<FaceSized>>();
    event->m_layer = 3;
    event->m_data.faceCount = 1;
    const bool outside = state.range(0) != 0;
    MemcpyRing ring(event->getSelfSize(), 7);
    long long peerSum = 0;
    const bench::SideBySide t = bench::timeSideBySide(
        state,
        [&] {
            int posted = 0;
            while (posted < kEventsPerFrame) {
                int round = 0;
                while (round < 7 && posted < kEventsPerFrame) {
                    const bool ok = outside ? bus.outsideNtfEvent(*event) : bus.ntfEvent(*event);
                    if (!ok) state.SkipWithError("refused");
                    ++round;
                    ++posted;
                }
                bus.processNtf(kEventsPerFrame);
            }
        },
        [&] { peerSum += ring.frame(event.get(), kEventsPerFrame); });
    benchmark::DoNotOptimize(sink.sum);
    benchmark::DoNotOptimize(peerSum);
    setCounters(state, event->getSelfSize());
    setPeerCounters(state, t);
}
BENCHMARK(BM_PostDrainFaceSized)->Arg(0)->Arg(1)->ArgName("outside")->UseManualTime();

// Small face-action events: one frame posts 10,000 (8000 on layer 3, 2000 on layer 2) and drains once.
void BM_PostDrainFaceActions(benchmark::State& state) {
    VQS::VqeEventSystem bus;
    Sink sink;
    sink.InitEventSystem(&bus);
    sink.addConsumerFunc(&Sink::action);
    VQS::FaceActionEvent payload;
    payload.actionId = VQS::VQE_HUMAN_FACE_ACTION_EYE_BLINK;
    auto layer3 = VQS::makeNtfEvent(payload);
    auto layer2 = layer3;
    layer2.m_layer = 2;
    MemcpyRing ring(layer3.getSelfSize(), kEventsPerFrame);
    long long peerSum = 0;
    const bench::SideBySide t = bench::timeSideBySide(
        state,
        [&] {
            for (int i = 0; i < 8000; ++i) bus.ntfEvent(layer3);
            for (int i = 0; i < 2000; ++i) bus.ntfEvent(layer2);
            if (bus.processNtf(kEventsPerFrame) != kEventsPerFrame) state.SkipWithError("lost events");
        },
        [&] { peerSum += ring.frame(&layer3, kEventsPerFrame); });
    benchmark::DoNotOptimize(sink.sum);
    benchmark::DoNotOptimize(peerSum);
    setCounters(state, layer3.getSelfSize());
    setPeerCounters(state, t);
}
BENCHMARK(BM_PostDrainFaceActions)->UseManualTime();

}  // namespace
