#pragma once
// Trigger matching of a package's event-to-action table ("effect.event").
//
// A rule's triggers are prototype notifications.  An incoming notification
// marks every trigger of the same kind whose payload matches it; a rule runs
// its actions in a frame in which all its triggers are marked, after which
// every mark is cleared (see VQEEffect::handleUpdate).  Frame thread only.

#include <cstring>
#include <vector>

#include "effect/base/EffectEventParser.h"
#include "effect/effect_framework/event/VqeEvents.h"

namespace VQE {
namespace triggers {

// Payload rules per kind: which fields of the prototype must match the event.
bool matches(const VQS::FaceActionEvent& trigger, const VQS::FaceActionEvent& e);
bool matches(const VQS::HandGestureEvent& trigger, const VQS::HandGestureEvent& e);
bool matches(const VQS::HandDistanceEvent& trigger, const VQS::HandDistanceEvent& e);
bool matches(const VQS::AnimationEvent& trigger, const VQS::AnimationEvent& e);
bool matches(const VQS::TouchEvent& trigger, const VQS::TouchEvent& e);
bool matches(const VQS::TimerEvent& trigger, const VQS::TimerEvent& e);
bool matches(const VQS::FeatureEvent& trigger, const VQS::FeatureEvent& e);
bool matches(const VQS::EffectEvent& trigger, const VQS::EffectEvent& e);
bool matches(const VQS::ActionDetectStaticEvent& trigger, const VQS::ActionDetectStaticEvent& e);
bool matches(const VQS::ActionDetectSequenceEvent& trigger, const VQS::ActionDetectSequenceEvent& e);
bool matches(const VQS::FacePetActionDetectEvent& trigger, const VQS::FacePetActionDetectEvent& e);
bool matches(const VQS::LicensePlateDetectEvent& trigger, const VQS::LicensePlateDetectEvent& e);
bool matches(const VQS::CarDetectEvent& trigger, const VQS::CarDetectEvent& e);
bool matches(const VQS::SnapshotDetectEvent& trigger, const VQS::SnapshotDetectEvent& e);
bool matches(const VQS::RecodeVedioEvent& trigger, const VQS::RecodeVedioEvent& e);
bool matches(const VQS::CaptureEvent& trigger, const VQS::CaptureEvent& e);

// Marks the matching triggers of every rule; returns how many were marked.
template <class T>
int mark(std::vector<EventToAction>& table, const VQS::NtfEvent<T>& event) {
    int marked = 0;
    for (EventToAction& rule : table) {
        if (rule.eventFlags.size() < rule.events.size()) rule.eventFlags.resize(rule.events.size(), false);
        for (size_t i = 0; i < rule.events.size(); ++i) {
            const VQS::IEvent* trigger = rule.events[i].get();
            // Keys are unique per notification type, so equal keys make the cast exact.
            if (!trigger || trigger->getEventKey() != event.getEventKey()) continue;
            if (!matches(static_cast<const VQS::NtfEvent<T>*>(trigger)->data(), event.data())) continue;
            rule.eventFlags[i] = true;
            ++marked;
        }
    }
    return marked;
}

// A rule is due when it has triggers and all are marked.
bool isDue(const EventToAction& rule);
void clearMarks(std::vector<EventToAction>& table);

}  // namespace triggers
}  // namespace VQE
