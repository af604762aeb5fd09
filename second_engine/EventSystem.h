#pragma once
// Queues events per layer and offers each, during the scene update, to the
// layer's behaviours and then to its event components; the first that accepts
// ends its delivery.
//
// Design rules: each layer has a ring of 1000 events whose slots are built on
// the layer's first use; past 999 pending events the rest wait in an overflow
// store behind the ring, so nothing queued is lost or reordered.  Events
// queued during delivery for the same layer are delivered in the same call.
// Handlers may add or remove components and entities (WalkList).

#include <memory>
#include <unordered_map>

#include "second_engine/Event.h"
#include "second_engine/SpillQueue.h"
#include "second_engine/System.h"
#include "second_engine/WalkList.h"

namespace QuorEngine {

class BehaviorComponent;
class EventComponent;

class EventSystem : public System {
    QUOR_CLASS_NAMES("EventSystem", "System")

public:
    static constexpr size_t RING_SLOTS = 1000;
    using Queue = SpillQueue<Event, RING_SLOTS>;

    EventSystem() { m_eventQueues.max_load_factor(1.0f); }

    // Queues a copy of the event on the layer; always true.
    bool sendEvent(unsigned int layer, const Event& event);
    void onUpdate(unsigned int layer, double deltaTime) override;
    void onNotifyComponentAdded(Component* component) override;
    void onNotifyComponentRemoved(Component* component) override;

    size_t pendingEvents(unsigned int layer) const;

private:
    Queue& queueOf(unsigned int layer);

    // Queues by pointer, so a queue stays put while delivery adds layers.
    std::unordered_map<unsigned int, std::unique_ptr<Queue>> m_eventQueues;
    WalkList<BehaviorComponent> m_behaviors;
    WalkList<EventComponent> m_eventComponents;
};

}  // namespace QuorEngine
