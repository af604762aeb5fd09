#pragma once
// A consumer that can also post notifications and serve requests.  The request
// handlers it registers are withdrawn when it is destroyed or leaves its bus,
// like its subscriptions.

#include "effect/effect_framework/event/IEventConsumer.h"

namespace VQS {

class IEventProducer : public IEventConsumer {
public:
    ~IEventProducer() override;

    void InitEventSystem(VqeEventSystem* eventSystem) override;

    // False without a bus.
    bool ntfEvent(const IEvent& event) { return m_eventSystem && m_eventSystem->ntfEvent(event); }
    bool outsideNtfEvent(const IEvent& event) { return m_eventSystem && m_eventSystem->outsideNtfEvent(event); }
    bool addProducer(const IEvent& sample, const EventProducerFunc& handler);
    bool removeProducer(const IEvent& sample, const EventProducerFunc& handler);

    // Registers fn of this object as the server of request type R (a ReqEvent<T>).
    template <class C, class R>
    bool addReqReceiveFunc(bool (C::*fn)(R*)) {
        return serve(R::getEventKeyStatic(), makeProducer<C, R>(fn));
    }
    template <class C, class R>
    bool removeReqReceiveFunc(bool (C::*fn)(R*)) {
        return unserve(R::getEventKeyStatic(), makeProducer<C, R>(fn));
    }

protected:
    template <class C, class R>
    EventProducerFunc makeProducer(bool (C::*fn)(R*)) {
        C* self = static_cast<C*>(this);
        EventProducerFunc handler;
        handler.m_func = [self, fn](IEvent* event) { return (self->*fn)(static_cast<R*>(event)); };
        handler.m_owner = static_cast<const IEventConsumer*>(this);
        return handler;
    }

    bool serve(uint64_t key, const EventProducerFunc& handler);
    bool unserve(uint64_t key, const EventProducerFunc& handler);

private:
    void withdrawServed();

    // Request handlers this object registered; withdrawn when it is destroyed.
    std::multimap<uint64_t, EventProducerFunc> m_served;
};

}  // namespace VQS
