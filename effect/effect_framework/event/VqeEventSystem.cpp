#include "effect/effect_framework/event/VqeEventSystem.h"

#include <atomic>

namespace VQS {

namespace {
std::atomic<EngineEventForwarder> g_engineForwarder{nullptr};

// Holds a flag up for a scope, also when a handler throws.
struct FlagScope {
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    bool& m_flag;
};

void constructEvent(void* dst, const void* context) {
    static_cast<const IEvent*>(context)->copyInto(dst);
}

// Calls the handlers registered for the event's key as listed when delivery
// starts, skipping one that an earlier handler has removed meanwhile.
template <class Table>
void deliver(const Table& table, IEvent* event) {
    auto it = table.find(event->getEventKey());
    if (it == table.end()) return;
    const auto snapshot = it->second;
    for (const auto& handler : *snapshot) {
        if (!handler.m_func) continue;
        bool registered = false;
        for (const auto& h : *it->second) registered = registered || h == handler;
        if (registered) handler.m_func(event);
    }
}

// Copy on write: a registered handler moves to the end of its key's list.
template <class Table, class Handler>
void addHandler(Table& table, uint64_t key, const Handler& handler) {
    using List = std::vector<Handler>;
    auto& slot = table[key];
    auto list = slot ? std::make_shared<List>(*slot) : std::make_shared<List>();
    for (auto it = list->begin(); it != list->end(); ++it) {
        if (*it == handler) {
            list->erase(it);
            break;
        }
    }
    list->push_back(handler);
    slot = std::move(list);
}

template <class Table, class Handler>
bool removeHandler(Table& table, uint64_t key, const Handler& handler) {
    using List = std::vector<Handler>;
    auto found = table.find(key);
    if (found == table.end() || !found->second) return false;
    for (size_t i = 0; i < found->second->size(); ++i) {
        if ((*found->second)[i] == handler) {
            auto list = std::make_shared<List>(*found->second);
            list->erase(list->begin() + static_cast<long>(i));
            found->second = std::move(list);
            return true;
        }
    }
    return false;
}
}  // namespace

void setEngineEventForwarder(EngineEventForwarder forwarder) { g_engineForwarder.store(forwarder); }
EngineEventForwarder getEngineEventForwarder() { return g_engineForwarder.load(); }

bool EventConsumerFunc::operator==(const EventConsumerFunc& other) const {
    return m_owner == other.m_owner && m_func.target_type() == other.m_func.target_type();
}

bool EventProducerFunc::operator==(const EventProducerFunc& other) const {
    return m_owner == other.m_owner && m_func.target_type() == other.m_func.target_type();
}

VqeEventSystem::VqeEventSystem() { initial(); }

VqeEventSystem::~VqeEventSystem() {
    // Undelivered events may own memory: destroy every copy still queued.
    for (auto& layer : m_queues)
        for (auto& q : layer)
            while (q.GetRecordCount() > 0) destroyFront(q);
}

bool VqeEventSystem::initial() {
    for (int layer = EVENT_QUEUE_LAYER_1; layer <= EVENT_QUEUE_LAYER_6; ++layer) {
        for (int index = EVENT_QUEUE_NTF_INDEX; index <= EVENT_QUEUE_REQ_INDEX; ++index) {
            int size = kDefaultQueueSize;
            if (index == EVENT_QUEUE_NTF_INDEX && layer == EVENT_QUEUE_LAYER_2) size = kLayer2NtfQueueSize;
            if (index == EVENT_QUEUE_NTF_INDEX && layer == EVENT_QUEUE_LAYER_3) size = kLayer3NtfQueueSize;
            if (!m_queues[layer][index].InitQueue(size, false)) return false;
        }
    }
    return true;
}

CircleQueue* VqeEventSystem::queue(int layer, int queueIndex) {
    if (layer < 0 || layer >= EVENT_QUEUE_LAYER_COUNT) return nullptr;
    if (queueIndex < 0 || queueIndex >= EVENT_QUEUE_INDEX_COUNT) return nullptr;
    return &m_queues[layer][queueIndex];
}

const CircleQueue* VqeEventSystem::getQueue(int layer, int queueIndex) const {
    return const_cast<VqeEventSystem*>(this)->queue(layer, queueIndex);
}

bool VqeEventSystem::addToQueue(int queueIndex, const IEvent& event) {
    if (event.m_layer < EVENT_QUEUE_LAYER_1) return false;
    if (event.m_forwardToEngine == 1) {
        // The engine sees the event whether or not the queue below accepts it.
        if (EngineEventForwarder forward = g_engineForwarder.load()) forward(event);
    }
    CircleQueue* q = queue(event.m_layer, queueIndex);
    if (!q) return false;
    const int size = event.getSelfSize();
    if (size <= 0) return false;
    return q->PushRecord(size, constructEvent, &event) > 0;
}

bool VqeEventSystem::post(int queueIndex, const IEvent& event, int limit) {
    if (event.getSelfSize() > limit) return false;
    return addToQueue(queueIndex, event);
}

bool VqeEventSystem::reqEvent(const IEvent& event) { return post(EVENT_QUEUE_REQ_INDEX, event, kMaxReqSize); }

bool VqeEventSystem::ntfEvent(const IEvent& event) { return post(EVENT_QUEUE_NTF_INDEX, event, kMaxNtfSize); }

bool VqeEventSystem::outsideNtfEvent(const IEvent& event) {
    std::lock_guard<std::mutex> lock(m_outsideMutex);
    return post(EVENT_QUEUE_NTF_INDEX, event, kMaxNtfSize);
}

bool VqeEventSystem::getFromQueue(int layer, int queueIndex, IEvent*& event) {
    CircleQueue* q = queue(layer, queueIndex);
    if (!q) return false;
    void* record = nullptr;
    int len = 0;
    if (!q->GetOne(record, len)) return false;
    event = static_cast<IEvent*>(record);
    return true;
}

void VqeEventSystem::destroyFront(CircleQueue& q) {
    void* record = nullptr;
    int len = 0;
    if (!q.GetOne(record, len)) return;
    static_cast<IEvent*>(record)->~IEvent();
    q.DiscardOne();
}

int VqeEventSystem::drain(int queueIndex, int n) {
    const bool notifications = queueIndex == EVENT_QUEUE_NTF_INDEX;
    int count = 0;
    for (int layer = EVENT_QUEUE_LAYER_1; layer <= EVENT_QUEUE_LAYER_6 && count < n; ++layer) {
        CircleQueue& q = m_queues[layer][queueIndex];
        while (count < n) {
            void* record = nullptr;
            int len = 0;
            if (!q.GetOne(record, len)) break;
            auto* event = static_cast<IEvent*>(record);
            if (event->m_layer != layer || event->getSelfSize() != len) break;

            if (notifications) {
                // Lets a handler's clearNtf() spare the event in delivery.
                m_deliveringNtf = &q;
                deliver(m_consumers, event);
                m_deliveringNtf = nullptr;
            } else {
                deliver(m_producers, event);
            }
            event->~IEvent();
            q.DiscardOne();
            ++count;
            if (notifications && m_pendingNtfDrops > 0) dropPending(q, m_pendingNtfDrops);
        }
    }
    return count;
}

int VqeEventSystem::processReq(int n) {
    std::lock_guard<std::recursive_mutex> lock(m_producerMutex);
    // A handler draining again would deliver the request it is handling a second time.
    if (m_drainingReq) return 0;
    FlagScope draining(m_drainingReq);
    return drain(EVENT_QUEUE_REQ_INDEX, n);
}

void VqeEventSystem::dropPending(CircleQueue& q, int& pending) {
    while (pending > 0 && q.GetRecordCount() > 0) {
        destroyFront(q);
        --pending;
    }
    pending = 0;
}

int VqeEventSystem::processNtf(int n) {
    std::lock_guard<std::recursive_mutex> lock(m_consumerMutex);
    // A handler draining again would deliver the notification it is handling a second time.
    if (m_drainingNtf) return 0;
    FlagScope draining(m_drainingNtf);
    return drain(EVENT_QUEUE_NTF_INDEX, n);
}

int VqeEventSystem::clearNtf(int n) {
    std::lock_guard<std::recursive_mutex> lock(m_consumerMutex);
    int cleared = 0;
    for (int layer = EVENT_QUEUE_LAYER_1; layer <= EVENT_QUEUE_LAYER_6 && cleared < n; ++layer) {
        CircleQueue& q = m_queues[layer][EVENT_QUEUE_NTF_INDEX];
        if (&q == m_deliveringNtf) {
            // Called by a handler: the event in delivery stays until its handlers are done;
            // the records behind it are dropped right after it.
            const int behind = q.GetRecordCount() - 1 - m_pendingNtfDrops;
            const int take = behind < n - cleared ? behind : n - cleared;
            if (take > 0) {
                m_pendingNtfDrops += take;
                cleared += take;
            }
            continue;
        }
        while (cleared < n && q.GetRecordCount() > 0) {
            destroyFront(q);
            ++cleared;
        }
    }
    return cleared;
}

bool VqeEventSystem::addConsumer(uint64_t key, const EventConsumerFunc& handler) {
    std::lock_guard<std::recursive_mutex> lock(m_consumerMutex);
    addHandler(m_consumers, key, handler);
    return true;
}

bool VqeEventSystem::removeConsumer(uint64_t key, const EventConsumerFunc& handler) {
    std::lock_guard<std::recursive_mutex> lock(m_consumerMutex);
    return removeHandler(m_consumers, key, handler);
}

size_t VqeEventSystem::consumerCount(uint64_t key) const {
    std::lock_guard<std::recursive_mutex> lock(const_cast<VqeEventSystem*>(this)->m_consumerMutex);
    auto found = m_consumers.find(key);
    return found == m_consumers.end() || !found->second ? 0 : found->second->size();
}

bool VqeEventSystem::addProducer(const IEvent& sample, const EventProducerFunc& handler) {
    if (sample.m_layer < EVENT_QUEUE_LAYER_1) return false;
    return addProducer(sample.getEventKey(), handler);
}

bool VqeEventSystem::addProducer(uint64_t key, const EventProducerFunc& handler) {
    std::lock_guard<std::recursive_mutex> lock(m_producerMutex);
    addHandler(m_producers, key, handler);
    return true;
}

bool VqeEventSystem::removeProducer(const IEvent& sample, const EventProducerFunc& handler) {
    if (sample.m_layer < EVENT_QUEUE_LAYER_1) return false;
    return removeProducer(sample.getEventKey(), handler);
}

bool VqeEventSystem::removeProducer(uint64_t key, const EventProducerFunc& handler) {
    std::lock_guard<std::recursive_mutex> lock(m_producerMutex);
    return removeHandler(m_producers, key, handler);
}

}  // namespace VQS
