#pragma once
// Events that concern every live effect instance of the process.  Each
// instance is reached through its slot guard in the process-wide table, one
// instance at a time, so an instance being created or destroyed meanwhile is
// either reached whole or skipped.

namespace VQS {
class IEvent;
}

namespace VQE {

// Posts the event on the in-thread path of every live instance; the number reached.
int ntfAllEffectEvent(const VQS::IEvent& event);
// Posts it on the outside path (safe from threads other than the frame threads).
int outsideNtfAllEffectEvent(const VQS::IEvent& event);
// Takes and drops the guard of every instance in turn: returns once no call
// that started before it still holds an instance.
void waitAllEffectEnterBackgroud();

}  // namespace VQE
