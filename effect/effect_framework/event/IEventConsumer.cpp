#include "effect/effect_framework/event/IEventConsumer.h"

namespace VQS {

IEventConsumer::~IEventConsumer() { withdrawSubscriptions(); }

void IEventConsumer::InitEventSystem(VqeEventSystem* eventSystem) {
    if (eventSystem != m_eventSystem) withdrawSubscriptions();
    ObjectOfEventSystem::InitEventSystem(eventSystem);
}

void IEventConsumer::withdrawSubscriptions() {
    if (m_eventSystem) {
        for (auto& entry : m_subscriptions) m_eventSystem->removeConsumer(entry.first, entry.second);
    }
    m_subscriptions.clear();
}

bool IEventConsumer::addConsumer(const IEvent& sample, const EventConsumerFunc& handler) {
    return subscribe(sample.getEventKey(), handler);
}

bool IEventConsumer::removeConsumer(const IEvent& sample, const EventConsumerFunc& handler) {
    return unsubscribe(sample.getEventKey(), handler);
}

bool IEventConsumer::subscribe(uint64_t key, const EventConsumerFunc& handler) {
    if (!m_eventSystem) return false;
    if (!m_eventSystem->addConsumer(key, handler)) return false;
    // The bus keeps one handler per owner and key: keep one record of it too.
    auto range = m_subscriptions.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == handler) {
            it->second = handler;
            return true;
        }
    }
    m_subscriptions.emplace(key, handler);
    return true;
}

bool IEventConsumer::unsubscribe(uint64_t key, const EventConsumerFunc& handler) {
    if (!m_eventSystem) return false;
    if (!m_eventSystem->removeConsumer(key, handler)) return false;
    auto range = m_subscriptions.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == handler) {
            m_subscriptions.erase(it);
            break;
        }
    }
    return true;
}

bool IEventConsumer::reqEvent(const IEvent& event) { return m_eventSystem && m_eventSystem->reqEvent(event); }

}  // namespace VQS
