#pragma once
// Queues posted events in one fixed ring per priority and delivers them in
// its update (HIGH, NORMAL, LOW; posting order within one), and delivers sent
// events at once: first to every subscribed system of the scene, then to the
// behaviour components until one consumes the event.
//
// A ring holds at most 999 events; a post to a full ring is refused with a
// warning.  The drain takes a ring's events out under its lock and delivers
// without it, so a handler may post (directly or through the centre) without
// deadlock; its events wait for the next update.

#include <vector>

#include "foundation/Thread/SharePtr.h"
#include "foundation/Thread/SpinLock.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/System.h"

namespace LustrinEngine {

class BehaviorComponent;
class FrameContext;

class EventSystem : public System {
    LTG_DECLARE_RTTI(EventSystem)
public:
    static constexpr int RING_SLOTS = 1000;
    static constexpr int RING_CAPACITY = RING_SLOTS - 1;

    EventSystem() = default;

    // False when the priority is not 0 to 2 or the ring is full.
    bool postEvent(Event* event);
    void sendEvent(Event* event);
    void onNotifyComponentAdded(Component* component) override;
    void onNotifyComponentRemoved(Component* component) override;
    void onUpdate(double dt) override;

protected:
    ~EventSystem() override;

private:
    // A post holds the lock for a few instructions, so a spin lock serves
    // better than a mutex.  The slots from head up to tail each hold one
    // reference; the others are stale.
    struct Ring {
        SpinLock lock;
        int head = 0;
        int tail = 0;
        Event* slots[RING_SLOTS] = {};
    };
    // Who hears a batch: the snapshot lists (holding their members alive)
    // and their members as plain pointers, this system left out.
    struct Targets {
        Targets(const EventSystem* self, const Vector& systemList, const Vector& behaviorList);
        Vector held[2];
        std::vector<System*> systems;
        std::vector<BehaviorComponent*> behaviors;
    };
    void deliver(Event* event, const SharePtr<FrameContext>& context, const Targets& targets);

    Ring m_rings[3];
    Vector m_behaviors;
};

}  // namespace LustrinEngine
