#include "effect/effect_framework/event/IEventProducer.h"

namespace VQS {

IEventProducer::~IEventProducer() {
    if (!m_eventSystem) return;
    for (auto& entry : m_served) m_eventSystem->removeProducer(entry.first, entry.second);
    m_served.clear();
}

bool IEventProducer::addProducer(const IEvent& sample, const EventProducerFunc& handler) {
    if (!m_eventSystem || !m_eventSystem->addProducer(sample, handler)) return false;
    const uint64_t key = sample.getEventKey();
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

bool IEventProducer::removeProducer(const IEvent& sample, const EventProducerFunc& handler) {
    if (!m_eventSystem || !m_eventSystem->removeProducer(sample, handler)) return false;
    auto range = m_served.equal_range(sample.getEventKey());
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == handler) {
            m_served.erase(it);
            break;
        }
    }
    return true;
}

}  // namespace VQS
