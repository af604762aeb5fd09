#pragma once
// Hands a notification event to the event bus ("VqeEventSystem") of the
// calling thread's current instance context.  Answers false and drops the
// event when there is no current context or it has no event bus.

namespace VQS {
class IEvent;
}

namespace VQE {

bool ntfEffectEvent(const VQS::IEvent& event);

}  // namespace VQE
