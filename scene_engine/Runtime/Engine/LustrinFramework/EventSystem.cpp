#include "scene_engine/Runtime/Engine/LustrinFramework/EventSystem.h"

#include <mutex>
#include <vector>

#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/BehaviorComponent.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Event.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(EventSystem, System, "EventSystem", "LustrinEngine::EventSystem",
               Method::bind(Method::sig("postEvent", "event"), &EventSystem::postEvent);
               Method::bind(Method::sig("sendEvent", "event"), &EventSystem::sendEvent);)

EventSystem::~EventSystem() {
    for (Ring& ring : m_rings) {
        for (int i = ring.head; i != ring.tail; i = (i + 1) % RING_SLOTS) ring.slots[i]->release();
        ring.head = ring.tail;
    }
}

bool EventSystem::postEvent(Event* event) {
    if (!event) return false;
    const int priority = event->getPriority();
    if (priority < 0 || priority > 2) return false;
    Ring& ring = m_rings[priority];
    std::lock_guard<SpinLock> lock(ring.lock);
    const int next = (ring.tail + 1) % RING_SLOTS;
    if (next == ring.head) {
        LE_LOGW("EventSystem: queue of priority %d is full (%d events); event of type %d refused", priority,
                RING_CAPACITY, event->getType());
        return false;
    }
    event->retain();
    ring.slots[ring.tail] = event;
    ring.tail = next;
    return true;
}

void EventSystem::sendEvent(Event* event) {
    SharePtr<FrameContext> context(new FrameContext());
    context->scene = getScene();
    Scene* scene = getScene();
    const Targets targets(this, scene ? scene->getSystems().copy() : Vector(), m_behaviors.copy());
    deliver(event, context, targets);
}

EventSystem::Targets::Targets(const EventSystem* self, const Vector& systemList, const Vector& behaviorList)
    : held{systemList, behaviorList} {
    for (int i = 0; i < systemList.size(); ++i) {
        auto* s = static_cast<System*>(systemList[i].getObject());
        if (s && s != self) systems.push_back(s);
    }
    for (int i = 0; i < behaviorList.size(); ++i) {
        if (auto* b = static_cast<BehaviorComponent*>(behaviorList[i].getObject())) behaviors.push_back(b);
    }
}

void EventSystem::deliver(Event* event, const SharePtr<FrameContext>& context, const Targets& targets) {
    if (!event) return;
    for (System* s : targets.systems) {
        if (!s->shouldProcessEvent(event)) continue;
        s->onEvent(event);
        event->setHandled(true);
    }
    for (BehaviorComponent* b : targets.behaviors) {
        if (!b->isInheritedEnabled() || !b->shouldProcessEvent(event)) continue;
        if (b->onEvent(event, context)) {
            event->setHandled(true);
            break;
        }
    }
}

void EventSystem::onNotifyComponentAdded(Component* component) {
    if (component && component->isInstanceOfRTTI(BehaviorComponent::getRTTIStatic())) {
        m_behaviors.pushBack(Variant(component));
    }
}

void EventSystem::onNotifyComponentRemoved(Component* component) {
    if (component && component->isInstanceOfRTTI(BehaviorComponent::getRTTIStatic())) {
        m_behaviors.erase(Variant(component));
    }
}

void EventSystem::onUpdate(double dt) {
    SharePtr<FrameContext> context(new FrameContext());
    context->frameTime = dt;
    context->scene = getScene();
    SharePtr<EventSystem> keepSelf(this);
    std::vector<Event*> batch;
    for (int priority = 2; priority >= 0; --priority) {
        Ring& ring = m_rings[priority];
        batch.clear();
        {
            // Take the events out under the lock (at most two spans of the
            // ring); deliver without it so a handler that posts cannot
            // deadlock.  Its events wait for the next update.
            std::lock_guard<SpinLock> lock(ring.lock);
            if (ring.head <= ring.tail) {
                batch.assign(ring.slots + ring.head, ring.slots + ring.tail);
            } else {
                batch.assign(ring.slots + ring.head, ring.slots + RING_SLOTS);
                batch.insert(batch.end(), ring.slots, ring.slots + ring.tail);
            }
            ring.head = ring.tail;
        }
        if (batch.empty()) continue;
        // One snapshot per batch: a handler may add or remove systems and
        // components; those it holds stay alive until the batch is over.
        Scene* scene = getScene();
        const Targets targets(this, scene ? scene->getSystems().copy() : Vector(), m_behaviors.copy());
        for (Event* e : batch) {
            deliver(e, context, targets);
            e->release();
        }
    }
}

}  // namespace LustrinEngine
