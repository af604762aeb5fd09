#pragma once
// Script timers: serves TimerReqEvent requests (add or remove a timer by id)
// and, once per frame, posts a TimerEvent for every timer that expired.  A
// circle timer is re-armed from the frame it fired in; a once-timer is
// forgotten.  A timer whose expiry lies further ahead than its interval
// (the wall clock was set back) fires at once.

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>

#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvents.h"

namespace VQS {

class Timer : public IEventProducer {
public:
    struct TimerEventExt {
        TimerEvent event;
        uint64_t expiry = 0;
    };
    using Clock = std::function<uint64_t()>;

    static constexpr uint32_t kMaxInterval = 36000000;  // ten hours

    Timer();
    void InitEventSystem(VqeEventSystem* eventSystem) override;
    void update() override;
    bool ReqEvent(VQS::ReqEvent<TimerReqEvent>* request);

    // Wall-clock milliseconds by default.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    size_t size() const { return m_byId.size(); }

private:
    Clock m_clock;
    std::multimap<uint64_t, TimerEventExt> m_byExpiry;
    std::unordered_map<uint64_t, TimerEventExt> m_byId;
};

}  // namespace VQS
