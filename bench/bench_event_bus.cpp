// Cost of the event bus's frame path: posting events into the rings and
// draining them to a subscriber, 10,000 events per frame.

#include <benchmark/benchmark.h>

#include <memory>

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
    for (auto _ : state) {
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
    }
    benchmark::DoNotOptimize(sink.sum);
    setCounters(state, event->getSelfSize());
}
BENCHMARK(BM_PostDrainFaceSized)->Arg(0)->Arg(1)->ArgName("outside");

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
    for (auto _ : state) {
        for (int i = 0; i < 8000; ++i) bus.ntfEvent(layer3);
        for (int i = 0; i < 2000; ++i) bus.ntfEvent(layer2);
        if (bus.processNtf(kEventsPerFrame) != kEventsPerFrame) state.SkipWithError("lost events");
    }
    benchmark::DoNotOptimize(sink.sum);
    setCounters(state, layer3.getSelfSize());
}
BENCHMARK(BM_PostDrainFaceActions);

}  // namespace
