#pragma once
// The event bus of one effect instance.
//
// Producers post events at any time; the bus copies each into the ring of the
// event's layer and kind (notification or request).  Once per frame the frame
// thread drains the requests, lets the event-system objects run their per-frame
// hook, and drains the notifications; draining calls the handlers registered for
// the event's type, in place in the ring, and then destroys the copy.
//
// Rules callers rely on:
// - Layers 1..6 are drained in ascending order, each first in first out.  The
//   count given to a drain caps the total of that call over all layers.
// - An event posted by a handler into the layer being drained or a later one is
//   delivered in the same call; one posted into an earlier layer waits.
// - A handler added during a delivery does not see that event; a handler removed
//   before its turn is not called.
// - Threads other than the frame thread post notifications only through
//   outsideNtfEvent.  Draining and registration hold recursive mutexes for their
//   whole run, so handlers may (un)subscribe and post on the frame thread.
// - A refused post (too big, bad layer, queue full) returns false and the event is lost.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "effect/effect_framework/event/CircleQueue.h"
#include "effect/effect_framework/event/VqeEvent.h"

namespace VQS {

struct EventConsumerFunc {
    std::function<bool(const IEvent*)> m_func;
    const void* m_owner = nullptr;
    // Same owner and same kind of callable: one owner holds one handler per event type.
    bool operator==(const EventConsumerFunc& other) const;
};

struct EventProducerFunc {
    std::function<bool(IEvent*)> m_func;
    const void* m_owner = nullptr;
    bool operator==(const EventProducerFunc& other) const;
};

// Hands an event to the scene engine current on the calling thread.  Installed by
// the scene-engine layer; without one, nothing is forwarded.
using EngineEventForwarder = void (*)(const IEvent& event);
void setEngineEventForwarder(EngineEventForwarder forwarder);
EngineEventForwarder getEngineEventForwarder();

class VqeEventSystem {
public:
    static constexpr int kMaxReqSize = 65536;
    static constexpr int kMaxNtfSize = 131072;
    static constexpr int kDefaultQueueSize = 8192;
    static constexpr int kLayer2NtfQueueSize = 81920;
    static constexpr int kLayer3NtfQueueSize = 393216;

    VqeEventSystem();
    ~VqeEventSystem();
    VqeEventSystem(const VqeEventSystem&) = delete;
    VqeEventSystem& operator=(const VqeEventSystem&) = delete;

    // Sizes the queues of layers 1..6; true when all twelve were allocated.  Run by the constructor.
    bool initial();

    bool reqEvent(const IEvent& event);
    bool ntfEvent(const IEvent& event);
    // The entry for threads other than the frame thread.
    bool outsideNtfEvent(const IEvent& event);
    bool reqEvent(const IEvent* event) { return event && reqEvent(*event); }
    bool ntfEvent(const IEvent* event) { return event && ntfEvent(*event); }
    bool outsideNtfEvent(const IEvent* event) { return event && outsideNtfEvent(*event); }

    // Posts a copy of the event into the queue of its layer (index: notification or request).
    bool addToQueue(int queueIndex, const IEvent& event);
    // Peeks the first event of a queue, in place.
    bool getFromQueue(int layer, int queueIndex, IEvent*& event);

    int processReq(int n);
    int processNtf(int n);
    // Drops up to n notifications in total, lowest layers first; requests stay.
    int clearNtf(int n);

    bool addConsumer(uint64_t key, const EventConsumerFunc& handler);
    bool removeConsumer(uint64_t key, const EventConsumerFunc& handler);
    bool addProducer(const IEvent& sample, const EventProducerFunc& handler);
    bool removeProducer(const IEvent& sample, const EventProducerFunc& handler);
    // The same by event key.
    bool addProducer(uint64_t key, const EventProducerFunc& handler);
    bool removeProducer(uint64_t key, const EventProducerFunc& handler);

    const CircleQueue* getQueue(int layer, int queueIndex) const;
    size_t consumerCount(uint64_t key) const;

private:
    using ConsumerList = std::vector<EventConsumerFunc>;
    using ProducerList = std::vector<EventProducerFunc>;

    bool post(int queueIndex, const IEvent& event, int limit);
    CircleQueue* queue(int layer, int queueIndex);
    void destroyFront(CircleQueue& q);
    void dropPending(CircleQueue& q, int& pending);
    // Delivers and destroys up to n events of the queue kind, layer by layer;
    // the caller holds that kind's mutex and its reentry flag.
    int drain(int queueIndex, int n);

    CircleQueue m_queues[EVENT_QUEUE_LAYER_COUNT][EVENT_QUEUE_INDEX_COUNT];
    // Copy on write: a drain keeps the list it started an event with while handlers change the table.
    std::map<uint64_t, std::shared_ptr<const ProducerList>> m_producers;
    std::map<uint64_t, std::shared_ptr<const ConsumerList>> m_consumers;

    std::mutex m_outsideMutex;
    std::recursive_mutex m_producerMutex;
    std::recursive_mutex m_consumerMutex;

    // The notification being delivered (null outside draining) and how many records
    // behind it a clearNtf from a handler asked to drop.
    CircleQueue* m_deliveringNtf = nullptr;
    int m_pendingNtfDrops = 0;
    bool m_drainingNtf = false;
    bool m_drainingReq = false;
};

}  // namespace VQS
