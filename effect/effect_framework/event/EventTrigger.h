#pragma once
// A producer with one virtual hook per common notification kind.  Attaching a bus
// subscribes the hooks (through virtual dispatch, so overrides receive the
// events); every default hook ignores its event and returns false.  The script
// base of features and filters derives from it.

#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvents.h"

namespace VRC {
class CBundle;
}

namespace VQS {

class EventTrigger : public IEventProducer {
public:
    EventTrigger() = default;
    ~EventTrigger() override;

    // Attaches the bus and, when it is not null, subscribes the nineteen hooks
    // (all but handleEffectEvent and handleUpdate).
    void InitEventSystem(VqeEventSystem* eventSystem) override;

    virtual bool handleFaceActionEvent(const NtfEvent<FaceActionEvent>*) { return false; }
    virtual bool handleHandGestureEvent(const NtfEvent<HandGestureEvent>*) { return false; }
    virtual bool handleHandSeqActionEvent(const NtfEvent<HandSeqActionEvent>*) { return false; }
    virtual bool handleHandDistanceEvent(const NtfEvent<HandDistanceEvent>*) { return false; }
    virtual bool handleAnimationEvent(const NtfEvent<AnimationEvent>*) { return false; }
    virtual bool handleTouchEvent(const NtfEvent<TouchEvent>*) { return false; }
    virtual bool handleTimerEvent(const NtfEvent<TimerEvent>*) { return false; }
    virtual bool handleFeatureEvent(const NtfEvent<FeatureEvent>*) { return false; }
    virtual bool handleEffectEvent(const NtfEvent<EffectEvent>*) { return false; }
    virtual bool handleActionDetectStaticEvent(const NtfEvent<ActionDetectStaticEvent>*) { return false; }
    virtual bool handleActionDetectSequenceEvent(const NtfEvent<ActionDetectSequenceEvent>*) { return false; }
    virtual bool handleFacePetActionDetectEvent(const NtfEvent<FacePetActionDetectEvent>*) { return false; }
    virtual bool handleUpdate(VRC::CBundle*) { return false; }
    virtual bool handleFaceAttributeEvent(const NtfEvent<FaceFeatureEvent>*) { return false; }
    virtual bool handleFaceAgeEvent(const NtfEvent<FaceAgeEvent>*) { return false; }
    virtual bool handleComposerUpdateNodeEvent(const NtfEvent<ComposerNodeEvent>*) { return false; }
    virtual bool handleLicensePlateDetectEvent(const NtfEvent<LicensePlateDetectEvent>*) { return false; }
    virtual bool handleSnapshotDetectEvent(const NtfEvent<SnapshotDetectEvent>*) { return false; }
    virtual bool handleCarDetectEvent(const NtfEvent<CarDetectEvent>*) { return false; }
    virtual bool handleTransitionUpdateEvent(const NtfEvent<TransitionUpdateEvent>*) { return false; }
    virtual bool handleDisplayMetricEvent(const NtfEvent<DisplayMetricEvent>*) { return false; }

private:
    template <class Op>
    void forEachHook(Op op);
};

}  // namespace VQS
