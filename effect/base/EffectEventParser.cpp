#include "effect/base/EffectEventParser.h"

#include <cjson/cJSON.h>

#include <mutex>
#include <unordered_map>

#include "effect/effect_framework/event/FollowEvents.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/Files/PackageText.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/file/FileUtil.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

using VRC::JsonUtil;

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, EffectEventParser::EventMaker> makers;
};

Registry& registry() {
    static Registry* r = new Registry();
    return *r;
}

template <class T>
std::shared_ptr<VQS::IEvent> makeEvent(const T& payload, int layer) {
    return std::make_shared<VQS::NtfEvent<T>>(payload, layer);
}

template <size_t N>
void readText(const cJSON* object, const char* name, char (&out)[N]) {
    std::string text;
    if (JsonUtil::getStringObject(object, name, text)) VQS::copyEventText(out, text.c_str());
}

int codeOf(const std::string& code, std::initializer_list<std::pair<const char*, int>> table) {
    for (const auto& entry : table) {
        if (code == entry.first) return entry.second;
    }
    return 0;
}

std::string stringOf(const cJSON* object, const char* name) {
    std::string s;
    JsonUtil::getStringObject(object, name, s);
    return s;
}

int intOf(const cJSON* object, const char* name, int fallback) {
    JsonUtil::getIntObject(object, name, fallback);
    return fallback;
}

std::shared_ptr<VQS::IEvent> readEvent(const std::string& type, const cJSON* content) {
    using namespace VQS;
    // A maker registered for a type replaces the built-in reading of it.
    EffectEventParser::EventMaker maker;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.makers.find(type);
        if (it != r.makers.end()) maker = it->second;
    }
    if (maker) return maker(content);
    if (type == "FACE_ACTION") {
        FaceActionEvent e{};
        e.faceIndex = intOf(content, "index", -1);
        e.actionId = static_cast<uint32_t>(intOf(content, "actionId", 0));
        e.extActionId = 0;
        return makeEvent(e, EVENT_QUEUE_LAYER_3);
    }
    if (type == "HAND_ACTION") {
        HandGestureEvent e{};
        e.handIndex = intOf(content, "index", -1);
        e.actionId = static_cast<uint32_t>(intOf(content, "actionId", 0));
        return makeEvent(e, EVENT_QUEUE_LAYER_3);
    }
    if (type == "HAND_DISTANCE") {
        HandDistanceEvent e{};
        e.handIndex = intOf(content, "index", 0);
        JsonUtil::getFloatObject(content, "distance", e.distance);
        return makeEvent(e, EVENT_QUEUE_LAYER_3);
    }
    if (type == "ANIMATION") {
        AnimationEvent e{};
        readText(content, "featureTag", e.featureTag);
        readText(content, "entity", e.entityName);
        readText(content, "clipName", e.animationClipName);
        e.eventCode = static_cast<VQE_ANIMATION_EVENT_CODE>(
            codeOf(stringOf(content, "code"), {{"start", 1}, {"end", 2}, {"interrupt", 3}}));
        return makeEvent(e, EVENT_QUEUE_LAYER_2);
    }
    if (type == "TOUCH") {
        TouchEvent e{};
        e.eventCode = VQE_SCREEN_TOUCH;
        return makeEvent(e, EVENT_QUEUE_LAYER_2);
    }
    if (type == "MANIPULATE") return makeEvent(ManipulateEvent{}, EVENT_QUEUE_LAYER_2);
    if (type == "RecodeVedio" || type == "RECODE_VIDEO" || type == "RECODE_VEDIO") {
        RecodeVedioEvent e{};
        bool start = false;
        JsonUtil::getBoolObject(content, "isStart", start);
        e.eventCode = static_cast<VQE_RECODE_VEDIO_EVENT_CODE>(start ? 1 : 2);
        return makeEvent(e, EVENT_QUEUE_LAYER_2);
    }
    if (type == "TIMER") {
        TimerEvent e{};
        EffectEventParser::parseTimerEvent(content, e);
        return makeEvent(e, EVENT_QUEUE_LAYER_2);
    }
    if (type == "FEATURE") {
        FeatureEvent e{};
        readText(content, "featureTag", e.featureTag);
        e.eventCode = static_cast<VQE_FEATURE_EVENT_CODE>(stringOf(content, "code") == "start" ? 1 : 0);
        return makeEvent(e, EVENT_QUEUE_LAYER_2);
    }
    if (type == "EFFECT") {
        EffectEvent e{};
        e.eventCode = static_cast<VQE_EFFECT_EVENT_CODE>(
            codeOf(stringOf(content, "code"), {{"start", 1}, {"pause", 2}, {"resume", 3}}));
        e.sender = nullptr;
        return makeEvent(e, EVENT_QUEUE_LAYER_2);
    }
    if (type == "AUDIO_EVENT") {
        AudioEvent e{};
        e.eventCode = static_cast<VQE_AUDIO_EVENT_CODE>(codeOf(stringOf(content, "code"), {{"start", 1}, {"end", 2}}));
        e.audioIndex = intOf(content, "musicIndex", 0);
        return makeEvent(e, EVENT_QUEUE_LAYER_4);
    }
    if (type == "ACTION_EVENT") {
        ARActionEvent e{};
        e.eventCode = static_cast<VQE_AR_ACTION_CODE>(
            codeOf(stringOf(content, "code"),
                   {{"translate", 1}, {"left", 2}, {"right", 3}, {"interrupt", 4}, {"end", 5}, {"click", 6}}));
        return makeEvent(e, EVENT_QUEUE_LAYER_2);
    }
    if (type == "EFFECT_READY") return makeEvent(EffectReadyEvent{}, EVENT_QUEUE_LAYER_2);
    if (type == "FACE_FOLLOW") {
        FaceFollowEvent e{};
        e.faceIndex = intOf(content, "index", 0);
        return makeEvent(e, EVENT_QUEUE_LAYER_2);
    }
    if (type == "HAND_FOLLOW") {
        HandFollowEvent e{};
        e.index = intOf(content, "index", 0);
        return makeEvent(e, EVENT_QUEUE_LAYER_2);
    }
    return nullptr;
}

bool insidePackage(const std::string& relative) {
    if (VQEBasic::PackagePath::isContained(relative)) return true;
    VQE_LOGE("EventParser: refused path \"%s\": it leaves the package folder", relative.c_str());
    return false;
}

std::shared_ptr<EventActionCall> readAction(const std::string& type, const cJSON* params) {
    if (type == "switchFeature") {
        auto a = std::make_shared<ActionSwitchFeature>(type);
        JsonUtil::getStringObject(params, "relativePath", a->relativePath);
        if (!insidePackage(a->relativePath)) return nullptr;
        JsonUtil::getBoolObject(params, "load", a->load);
        JsonUtil::getBoolObject(params, "enable", a->enable);
        return a;
    }
    if (type == "sequenceAnimation") {
        auto a = std::make_shared<ActionSequenceAnimation>(type);
        JsonUtil::getStringObject(params, "relativePath", a->relativePath);
        if (!insidePackage(a->relativePath)) return nullptr;
        JsonUtil::getBoolObject(params, "load", a->load);
        JsonUtil::getStringObject(params, "action", a->action);
        JsonUtil::getStringObject(params, "entityName", a->entityName);
        JsonUtil::getStringObject(params, "clipName", a->clipName);
        if (a->action == "play") {
            JsonUtil::getFloatObject(params, "loopCount", a->loopCount);
            JsonUtil::getIntObject(params, "speed", a->speed);
        } else if (a->action == "setFps") {
            JsonUtil::getIntObject(params, "fps", a->fps);
        }
        return a;
    }
    if (type == "playMp3") {
        auto a = std::make_shared<ActionPlayMp3>(type);
        JsonUtil::getIntObject(params, "index", a->index);
        JsonUtil::getBoolObject(params, "enable", a->enable);
        JsonUtil::getIntObject(params, "loopCount", a->loopCount);
        JsonUtil::getBoolObject(params, "restart", a->restart);
        return a;
    }
    if (type == "addTimer" || type == "removeTimer") {
        auto a = std::make_shared<ActionAddTimer>(type);
        EffectEventParser::parseTimerEvent(params, a->timer);
        a->add = type == "addTimer";
        return a;
    }
    if (type == "boneAnimation") {
        auto a = std::make_shared<ActionBoneAnimation>(type);
        readText(params, "featureTag", a->featureTag);
        readText(params, "entity", a->entity);
        readText(params, "clipName", a->clipName);
        readText(params, "action", a->action);
        JsonUtil::getBoolObject(params, "isLoop", a->isLoop);
        JsonUtil::getBoolObject(params, "isPlayDiffAnimWithLast", a->isPlayDiffAnimWithLast);
        return a;
    }
    if (type == "materialAnimation") {
        auto a = std::make_shared<ActionMaterialAnimation>(type);
        readText(params, "featureTag", a->featureTag);
        readText(params, "entity", a->entity);
        readText(params, "clipName", a->clipName);
        readText(params, "action", a->action);
        JsonUtil::getBoolObject(params, "isLoop", a->isLoop);
        return a;
    }
    if (type == "transformAnimation" || type == "GridVisibility" || type == "particleControl") {
        auto a = std::make_shared<ActionTransformAnimation>(type);
        EffectEventParser::parseTransformAnimationEvent(params, *a);
        return a;
    }
    if (type == "fingertipAnimation") {
        auto a = std::make_shared<ActionFingertipAnimation>(type);
        readText(params, "featureTag", a->featureTag);
        readText(params, "entity", a->entity);
        JsonUtil::getIntObject(params, "index", a->index);
        return a;
    }
    if (type == "entityVisible") {
        auto a = std::make_shared<ActionEntityVisible>(type);
        JsonUtil::getStringObject(params, "entity", a->entity);
        JsonUtil::getBoolObject(params, "visible", a->visible);
        return a;
    }
    if (type == "lightning") {
        auto a = std::make_shared<ActionLightning>(type);
        readText(params, "featureTag", a->featureTag);
        if (const cJSON* list = JsonUtil::getJsonArray(params, "handToEntitys")) {
            const cJSON* item = nullptr;
            cJSON_ArrayForEach(item, list) {
                handToEntity h;
                JsonUtil::getIntObject(item, "handIndex", h.handIndex);
                JsonUtil::getIntObject(item, "keyPointIndex", h.keyPointIndex);
                std::vector<int> entities;
                JsonUtil::getIntArray(item, "entity", entities);
                h.entity.assign(entities.begin(), entities.end());
                a->handToEntitys.push_back(std::move(h));
            }
        }
        return a;
    }
    if (type == "particleAnimation") {
        auto a = std::make_shared<ActionParticleAnimation>(type);
        readText(params, "featureTag", a->featureTag);
        readText(params, "entity", a->entity);
        readText(params, "action", a->action);
        return a;
    }
    if (type == "arAction") {
        auto a = std::make_shared<ARAction>(type);
        JsonUtil::getBoolObject(params, "hasTranslationAction", a->hasTranslationAction);
        JsonUtil::getBoolObject(params, "hasRotationAction", a->hasRotationAction);
        JsonUtil::getBoolObject(params, "hasScaleAction", a->hasScaleAction);
        JsonUtil::getBoolObject(params, "isUpdateLocation", a->isUpdateLocation);
        JsonUtil::getIntObject(params, "translationSpeed", a->translationSpeed);
        JsonUtil::getFloatObject(params, "rotationDuration", a->rotationDuration);
        return a;
    }
    if (type == "transformKeyPointAnimation") {
        auto a = std::make_shared<ActionTransformKeyPointAnimation>(type);
        EffectEventParser::parseTransformAnimationEvent(params, *a);
        JsonUtil::getIntObject(params, "keypointsId", a->keypointsId);
        return a;
    }
    return nullptr;
}

}  // namespace

void EffectEventParser::registerEventType(const std::string& eventType, EventMaker maker) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.makers[eventType] = std::move(maker);
}

void EffectEventParser::unregisterEventType(const std::string& eventType) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.makers.erase(eventType);
}

void EffectEventParser::parseTimerEvent(const cJSON* object, VQS::TimerEvent& timer) {
    timer.timerId = static_cast<uint32_t>(intOf(object, "timerId", 0));
    std::string type = "ONCE";
    JsonUtil::getStringObject(object, "timerType", type);
    timer.timerType = type == "CIRCLE" ? VQS::VQE_TIMER_EVENT_CIRCLE : VQS::VQE_TIMER_EVENT_ONCE;
    timer.milliSeconds = static_cast<uint32_t>(intOf(object, "milliSeconds", 2100000000));
}

void EffectEventParser::parseTransformAnimationEvent(const cJSON* params, ActionTransformAnimation& action) {
    readText(params, "featureTag", action.featureTag);
    readText(params, "entity", action.entity);
    JsonUtil::getIntObject(params, "index", action.index);
}

bool EffectEventParser::parseEvent(const cJSON* element, EventToAction* out) {
    if (!out) return false;
    const cJSON* events = JsonUtil::getJsonArray(element, "event");
    if (!events) {
        VQE_LOGD("EventParser::parse EVENT_TAG error !!!");
        return false;
    }
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, events) {
        std::string type;
        if (!JsonUtil::getStringObject(item, "eventType", type)) continue;
        std::shared_ptr<VQS::IEvent> event = readEvent(type, JsonUtil::getJsonObject(item, "eventContent"));
        if (!event) continue;
        out->events.push_back(std::move(event));
        out->eventFlags.push_back(false);
    }
    const cJSON* action = JsonUtil::getJsonObject(element, "action");
    if (!action) {
        VQE_LOGD("3DStickerV2 EventParser::parse EVENT_ACTION_TAG error !!!");
        return false;
    }
    std::string groupType;
    if (!JsonUtil::getStringObject(action, "groupType", groupType)) {
        VQE_LOGD("3DStickerV2 EventParser::parse have not %s !!!", "groupType");
    }
    out->random = groupType == "RANDOM";
    const cJSON* group = JsonUtil::getJsonArray(action, "actionGroup");
    if (!group) {
        VQE_LOGD("3DStickerV2 EventParser::parse EVENT_ACTION_GROUP_TAG error !!!");
        return false;
    }
    cJSON_ArrayForEach(item, group) {
        std::string type;
        if (!JsonUtil::getStringObject(item, "type", type)) {
            VQE_LOGD("3DStickerV2 EventParser::parse EVENT_ACTION_TYPE_TAG error !!!");
            continue;
        }
        std::shared_ptr<EventActionCall> call = readAction(type, JsonUtil::getJsonObject(item, "params"));
        if (call) out->actions.push_back(std::move(call));
    }
    return true;
}

bool EffectEventParser::parseEvents(const cJSON* array, std::vector<EventToAction>& out) {
    if (!array || !cJSON_IsArray(array)) return true;
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, array) {
        EventToAction rule;
        if (parseEvent(element, &rule)) out.push_back(std::move(rule));
    }
    return true;
}

bool EffectEventParser::parseEventsFromContent(std::vector<EventToAction>& out, const std::string& path) {
    // "effect.event" lies in the package folder: a link leaving it is refused.
    std::string text;
    if (!VQEBasic::readPackageText(std::string(), path, text)) {
        VQE_LOGI("Parser: config file %s read error!!!!", path.c_str());
        return false;
    }
    cJSON* root = cJSON_ParseWithLength(text.data(), text.size());
    if (!root) {
        VQE_LOGD("Parser: cJson %s parse fail.....", path.c_str());
        return false;
    }
    parseEvents(root, out);
    cJSON_Delete(root);
    return true;
}

}  // namespace VQE
