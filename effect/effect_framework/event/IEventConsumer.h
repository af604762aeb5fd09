#pragma once
// An event-system object that subscribes member functions to notification types.
// It records every subscription and withdraws them all when it is destroyed or
// moved to another bus (or none), so the bus never keeps a handler of an object
// that is gone; the bus must outlive its consumers.

#include <cstdint>
#include <map>

#include "effect/effect_framework/event/ObjectOfEventSystem.h"
#include "effect/effect_framework/event/VqeEventSystem.h"

namespace VQS {

class IEventConsumer : public ObjectOfEventSystem {
public:
    IEventConsumer() = default;
    ~IEventConsumer() override;

    // Withdraws this object's handlers from the bus it leaves before attaching
    // the new one; attaching the same bus again keeps them.
    void InitEventSystem(VqeEventSystem* eventSystem) override;

    // False without a bus.
    bool addConsumer(const IEvent& sample, const EventConsumerFunc& handler);
    bool removeConsumer(const IEvent& sample, const EventConsumerFunc& handler);
    bool reqEvent(const IEvent& event);

    // Subscribes fn of this object to the notification type N (an NtfEvent<T>).
    // One object holds one handler per notification type: a second one replaces the first.
    template <class C, class N>
    bool addConsumerFunc(bool (C::*fn)(const N*)) {
        return subscribe(N::getEventKeyStatic(), makeConsumer<C, N>(fn));
    }
    template <class C, class N>
    bool removeConsumerFunc(bool (C::*fn)(const N*)) {
        return unsubscribe(N::getEventKeyStatic(), makeConsumer<C, N>(fn));
    }

    size_t subscriptionCount() const { return m_subscriptions.size(); }

protected:
    template <class C, class N>
    EventConsumerFunc makeConsumer(bool (C::*fn)(const N*)) {
        C* self = static_cast<C*>(this);
        EventConsumerFunc handler;
        handler.m_func = [self, fn](const IEvent* event) { return (self->*fn)(static_cast<const N*>(event)); };
        handler.m_owner = static_cast<const IEventConsumer*>(this);
        return handler;
    }

    // The same by event key (no sample event needed: some payloads are large).
    bool subscribe(uint64_t key, const EventConsumerFunc& handler);
    bool unsubscribe(uint64_t key, const EventConsumerFunc& handler);

private:
    void withdrawSubscriptions();

    std::multimap<uint64_t, EventConsumerFunc> m_subscriptions;
};

}  // namespace VQS
