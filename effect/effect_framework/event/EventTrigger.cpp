#include "effect/effect_framework/event/EventTrigger.h"

namespace VQS {

template <class Op>
void EventTrigger::forEachHook(Op op) {
    op(&EventTrigger::handleFaceActionEvent);
    op(&EventTrigger::handleHandGestureEvent);
    op(&EventTrigger::handleHandSeqActionEvent);
    op(&EventTrigger::handleHandDistanceEvent);
    op(&EventTrigger::handleAnimationEvent);
    op(&EventTrigger::handleTimerEvent);
    op(&EventTrigger::handleTouchEvent);
    op(&EventTrigger::handleFeatureEvent);
    op(&EventTrigger::handleFaceAttributeEvent);
    op(&EventTrigger::handleFaceAgeEvent);
    op(&EventTrigger::handleActionDetectStaticEvent);
    op(&EventTrigger::handleActionDetectSequenceEvent);
    op(&EventTrigger::handleFacePetActionDetectEvent);
    op(&EventTrigger::handleComposerUpdateNodeEvent);
    op(&EventTrigger::handleLicensePlateDetectEvent);
    op(&EventTrigger::handleSnapshotDetectEvent);
    op(&EventTrigger::handleCarDetectEvent);
    op(&EventTrigger::handleTransitionUpdateEvent);
    op(&EventTrigger::handleDisplayMetricEvent);
}

namespace {
struct Subscribe {
    EventTrigger* self;
    template <class N>
    void operator()(bool (EventTrigger::*hook)(const N*)) const {
        self->addConsumerFunc(hook);
    }
};
struct Unsubscribe {
    EventTrigger* self;
    template <class N>
    void operator()(bool (EventTrigger::*hook)(const N*)) const {
        self->removeConsumerFunc(hook);
    }
};
}  // namespace

void EventTrigger::InitEventSystem(VqeEventSystem* eventSystem) {
    IEventProducer::InitEventSystem(eventSystem);
    if (eventSystem) forEachHook(Subscribe{this});
}

EventTrigger::~EventTrigger() {
    if (m_eventSystem) forEachHook(Unsubscribe{this});
}

}  // namespace VQS
