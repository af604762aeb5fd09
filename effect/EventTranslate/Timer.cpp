#include "effect/EventTranslate/Timer.h"

#include "effect/effect_framework/event/VqeEventDefine.h"
#include "render_core/util/TimeUtil.h"

namespace VQS {

Timer::Timer() : m_clock([] { return VRC::TimeUtil::getCurTime(); }) {}

void Timer::InitEventSystem(VqeEventSystem* eventSystem) {
    IEventProducer::InitEventSystem(eventSystem);
    if (eventSystem) addReqReceiveFunc(&Timer::ReqEvent);
}

bool Timer::ReqEvent(VQS::ReqEvent<TimerReqEvent>* request) {
    const TimerReqEvent& req = request->m_data;
    const uint64_t id = req.event.timerId;
    auto found = m_byId.find(id);
    if (found != m_byId.end()) {
        if (req.isReqAdd) return false;
        auto range = m_byExpiry.equal_range(found->second.expiry);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second.event.timerId != req.event.timerId) continue;
            m_byExpiry.erase(it);
            m_byId.erase(found);
            return true;
        }
        return false;
    }
    if (!req.isReqAdd) return false;
    if (req.event.milliSeconds < 1 || req.event.milliSeconds > kMaxInterval) return false;
    TimerEventExt entry;
    entry.event = req.event;
    entry.expiry = m_clock() + req.event.milliSeconds;
    m_byExpiry.emplace(entry.expiry, entry);
    m_byId[id] = entry;
    return true;
}

void Timer::update() {
    const uint64_t now = m_clock();
    int budget = 100;
    for (auto it = m_byExpiry.begin(); it != m_byExpiry.end();) {
        const TimerEventExt entry = it->second;
        const bool expired = now >= entry.expiry;
        const bool clockWentBack = entry.expiry >= entry.event.milliSeconds && now < entry.expiry - entry.event.milliSeconds;
        if (expired || clockWentBack) {
            ntfEvent(NtfEvent<TimerEvent>(entry.event, EVENT_QUEUE_LAYER_2));
            it = m_byExpiry.erase(it);
            const uint64_t id = entry.event.timerId;
            if (entry.event.timerType == VQE_TIMER_EVENT_CIRCLE) {
                TimerEventExt next = entry;
                next.expiry = now + entry.event.milliSeconds;
                // Re-armed entries expire after now, so the walk never meets them again this frame.
                m_byExpiry.emplace(next.expiry, next);
                m_byId[id] = next;
            } else {
                m_byId.erase(id);
            }
        } else {
            ++it;
        }
        if (budget-- == 0) break;
    }
}

}  // namespace VQS
