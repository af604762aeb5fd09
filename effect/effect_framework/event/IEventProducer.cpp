#include "effect/effect_framework/event/IEventProducer.h"

namespace VQS {

IEventProducer::~IEventProducer() { withdrawServed(); }

void IEventProducer::InitEventSystem(VqeEventSystem* eventSystem) {
    if (eventSystem != m_eventSystem) withdrawServed();
    IEventConsumer::InitEventSystem(eventSystem);
}

void IEventProducer::withdrawServed() {
    if (m_eventSystem) {
        for (auto& entry : m_served) m_eventSystem->removeProducer(entry.first, entry.second);
    }
    m_served.clear();
}

bool IEventProducer::addProducer(const IEvent& sample, const EventProducerFunc& handler) {
    if (sample.m_layer < EVENT_QUEUE_LAYER_1) return false;
    return serve(sample.getEventKey(), handler);
}

bool IEventProducer::removeProducer(const IEvent& sample, const EventProducerFunc& handler) {
    if (sample.m_layer < EVENT_QUEUE_LAYER_1) return false;
    return unserve(sample.getEventKey(), handler);
}

bool IEventProducer::serve(uint64_t key, const EventProducerFunc& handler) {
    if (!m_eventSystem || !m_eventSystem->addProducer(key, handler)) return false;
    auto range = m_served.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == handler) {
            it->second = handler;
            return true;
        }
    }
    m_served.emplace(key, handler);
    return true;
}

bool IEventProducer::unserve(uint64_t key, const EventProducerFunc& handler) {
    if (!m_eventSystem || !m_eventSystem->removeProducer(key, handler)) return false;
    auto range = m_served.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == handler) {
            m_served.erase(it);
            break;
        }
    }
    return true;
}

}  // namespace VQS
