#include "effect/base/EffectEventTriggers.h"

namespace VQE {
namespace triggers {

namespace {
template <size_t N>
bool sameText(const char (&a)[N], const char (&b)[N]) {
    return strncmp(a, b, N) == 0;
}
}  // namespace

bool matches(const VQS::FaceActionEvent& t, const VQS::FaceActionEvent& e) {
    return t.faceIndex == e.faceIndex && (t.actionId & e.actionId) != 0;
}
bool matches(const VQS::HandGestureEvent& t, const VQS::HandGestureEvent& e) {
    return t.handIndex == e.handIndex && t.actionId == e.actionId;
}
bool matches(const VQS::HandDistanceEvent& t, const VQS::HandDistanceEvent& e) {
    return t.handIndex == e.handIndex && e.distance > t.distance;
}
bool matches(const VQS::AnimationEvent& t, const VQS::AnimationEvent& e) {
    return sameText(t.featureTag, e.featureTag) && sameText(t.entityName, e.entityName) &&
           sameText(t.animationClipName, e.animationClipName) && t.eventCode == e.eventCode;
}
bool matches(const VQS::TouchEvent& t, const VQS::TouchEvent& e) { return t.eventCode == e.eventCode; }
bool matches(const VQS::TimerEvent& t, const VQS::TimerEvent& e) { return t.timerId == e.timerId; }
bool matches(const VQS::FeatureEvent& t, const VQS::FeatureEvent& e) { return sameText(t.featureTag, e.featureTag); }
bool matches(const VQS::EffectEvent& t, const VQS::EffectEvent& e) { return t.eventCode == e.eventCode; }
bool matches(const VQS::ActionDetectStaticEvent& t, const VQS::ActionDetectStaticEvent& e) {
    return t.actionDetectResult == e.actionDetectResult;
}
bool matches(const VQS::ActionDetectSequenceEvent& t, const VQS::ActionDetectSequenceEvent& e) {
    return t.actionDetectResult == e.actionDetectResult;
}
bool matches(const VQS::FacePetActionDetectEvent& t, const VQS::FacePetActionDetectEvent& e) {
    return t.faceIndex == e.faceIndex && t.faceId == e.faceId &&
           t.facePetActionDetectResult == e.facePetActionDetectResult;
}
bool matches(const VQS::LicensePlateDetectEvent& t, const VQS::LicensePlateDetectEvent& e) {
    return t.LicensePlateDetectResult == e.LicensePlateDetectResult && t.regionCount == e.regionCount;
}
bool matches(const VQS::CarDetectEvent& t, const VQS::CarDetectEvent& e) {
    return t.CarDetectResult == e.CarDetectResult && t.carCount == e.carCount;
}
bool matches(const VQS::SnapshotDetectEvent& t, const VQS::SnapshotDetectEvent& e) {
    return t.snapshotDetectResult == e.snapshotDetectResult;
}
bool matches(const VQS::RecodeVedioEvent& t, const VQS::RecodeVedioEvent& e) { return t.eventCode == e.eventCode; }
bool matches(const VQS::CaptureEvent& t, const VQS::CaptureEvent& e) { return t.eventCode == e.eventCode; }

bool isDue(const EventToAction& rule) {
    if (rule.events.empty() || rule.eventFlags.size() < rule.events.size()) return false;
    for (size_t i = 0; i < rule.events.size(); ++i)
        if (!rule.eventFlags[i]) return false;
    return true;
}

void clearMarks(std::vector<EventToAction>& table) {
    for (EventToAction& rule : table) rule.eventFlags.assign(rule.events.size(), false);
}

}  // namespace triggers
}  // namespace VQE
