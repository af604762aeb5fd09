#pragma once
// Declarative interactivity of sticker and scene packages: "when these events
// arrive, run this group of actions".  The parser builds the rules; the
// effect manager and the 3D features own them and run the actions.
//
// File form: a JSON array of {"event": [{"eventType", "eventContent"}...],
// "action": {"groupType", "actionGroup": [{"type", "params"}...]}}.
// Unknown event and action types are ignored; a rule without an event array,
// an action object or an action group is dropped and the next one is read.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effect/effect_framework/event/VqeEvents.h"

struct cJSON;

namespace VQE {

constexpr int kActionTextSize = 128;

struct EventActionCall {
    explicit EventActionCall(const std::string& t) : type(t) {}
    virtual ~EventActionCall() = default;
    std::string type;  // the action type as read
};

// Paths are relative to the package folder and stay inside it.
struct ActionSwitchFeature : EventActionCall {
    using EventActionCall::EventActionCall;
    std::string relativePath;
    bool load = true;
    bool enable = false;
};

struct ActionSequenceAnimation : EventActionCall {
    using EventActionCall::EventActionCall;
    std::string relativePath;
    bool load = true;
    std::string action;
    std::string entityName;
    std::string clipName;
    int32_t speed = 1;
    float loopCount = 0.f;
    int32_t fps = -1;
};

struct ActionPlayMp3 : EventActionCall {
    using EventActionCall::EventActionCall;
    int32_t index = 0;
    bool enable = false;
    int32_t loopCount = 1;
    bool restart = false;
};

struct ActionAddTimer : EventActionCall {
    using EventActionCall::EventActionCall;
    VQS::TimerEvent timer{};
    bool add = true;
};

struct ActionBoneAnimation : EventActionCall {
    using EventActionCall::EventActionCall;
    char featureTag[kActionTextSize] = {};
    char entity[kActionTextSize] = {};
    char clipName[kActionTextSize] = {};
    char action[kActionTextSize] = {};
    bool isLoop = true;
    bool isPlayDiffAnimWithLast = false;
};

struct ActionMaterialAnimation : EventActionCall {
    using EventActionCall::EventActionCall;
    char featureTag[kActionTextSize] = {};
    char entity[kActionTextSize] = {};
    char clipName[kActionTextSize] = {};
    char action[kActionTextSize] = {};
    bool isLoop = true;
};

struct ActionTransformAnimation : EventActionCall {
    using EventActionCall::EventActionCall;
    char featureTag[kActionTextSize] = {};
    char entity[kActionTextSize] = {};
    int32_t index = 0;
};

struct ActionFingertipAnimation : EventActionCall {
    using EventActionCall::EventActionCall;
    char featureTag[kActionTextSize] = {};
    char entity[kActionTextSize] = {};
    int32_t index = 0;
};

struct ActionEntityVisible : EventActionCall {
    using EventActionCall::EventActionCall;
    std::string entity;
    bool visible = false;
};

struct handToEntity {
    int32_t handIndex = 0;
    int32_t keyPointIndex = 0;
    std::vector<int32_t> entity;
};

struct ActionLightning : EventActionCall {
    using EventActionCall::EventActionCall;
    char featureTag[kActionTextSize] = {};
    std::vector<handToEntity> handToEntitys;
};

struct ActionParticleAnimation : EventActionCall {
    using EventActionCall::EventActionCall;
    char featureTag[kActionTextSize] = {};
    char entity[kActionTextSize] = {};
    char action[kActionTextSize] = {};
};

struct ARAction : EventActionCall {
    using EventActionCall::EventActionCall;
    bool hasTranslationAction = false;
    bool hasRotationAction = false;
    bool hasScaleAction = false;
    bool isUpdateLocation = false;
    int32_t translationSpeed = 20;
    float rotationDuration = 1.f;
};

struct ActionTransformKeyPointAnimation : ActionTransformAnimation {
    using ActionTransformAnimation::ActionTransformAnimation;
    int32_t keypointsId = -1;
};

struct EventToAction {
    std::vector<std::shared_ptr<VQS::IEvent>> events;
    std::vector<bool> eventFlags;
    bool random = false;
    std::vector<std::shared_ptr<EventActionCall>> actions;
};

class EffectEventParser {
public:
    // Builds the prototype event of a type this parser does not know itself
    // (the follow events of the 3D features); null to add nothing.
    using EventMaker = std::function<std::shared_ptr<VQS::IEvent>(const cJSON* content)>;
    static void registerEventType(const std::string& eventType, EventMaker maker);
    static void unregisterEventType(const std::string& eventType);

    // False when the file cannot be read or is not JSON.
    static bool parseEventsFromContent(std::vector<EventToAction>& out, const std::string& path);
    static bool parseEvents(const cJSON* array, std::vector<EventToAction>& out);
    static bool parseEvent(const cJSON* element, EventToAction* out);

    static void parseTimerEvent(const cJSON* object, VQS::TimerEvent& timer);
    static void parseTransformAnimationEvent(const cJSON* params, ActionTransformAnimation& action);
};

}  // namespace VQE
