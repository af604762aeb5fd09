#include "effect/base/ParseDetectActionUtil.h"

#include <cstdio>

#include "render_core/util/json/JsonUtil.h"

std::string vqe_detect_action_st::toString() const {
    char text[256];
    std::snprintf(text, sizeof(text),
                  "triggerLoop: %d\ntriggerType: %d\ntriggerDelay: %d\ntriggerStop: %d\ntriggerDisappear: %d\n"
                  "triggerRestart: %d\n",
                  triggerLoop, triggerType, triggerDelay, triggerStop ? 1 : 0, triggerDisappear ? 1 : 0,
                  triggerRestart ? 1 : 0);
    return text;
}

namespace VQE {

bool ParseDetectActionUtil::parseDetectAction(const cJSON* action, vqe_detect_action_st* out) {
    if (!action || !out) return false;
    int loop = out->triggerLoop, delay = out->triggerDelay, type = out->triggerType;
    if (!VRC::JsonUtil::getIntObject(action, "triggerLoop", loop)) return false;
    out->triggerLoop = loop;
    if (!VRC::JsonUtil::getIntObject(action, "triggerDelay", delay)) return false;
    out->triggerDelay = delay;
    if (!VRC::JsonUtil::getIntObject(action, "triggerType", type)) return false;
    out->triggerType = type;
    if (!VRC::JsonUtil::getBoolObject(action, "triggerStop", out->triggerStop)) return false;
    if (!VRC::JsonUtil::getBoolObject(action, "triggerDisappear", out->triggerDisappear)) out->triggerDisappear = false;
    if (!VRC::JsonUtil::getBoolObject(action, "triggerRestart", out->triggerRestart)) out->triggerRestart = false;
    return true;
}

}  // namespace VQE
