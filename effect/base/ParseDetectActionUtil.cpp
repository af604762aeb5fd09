#include "effect/base/ParseDetectActionUtil.h"

#include "render_core/util/json/JsonUtil.h"

namespace VQE {

bool ParseDetectActionUtil::parseDetectAction(const cJSON* action, vqe_detect_action_st* out) {
    if (!action || !out) return false;
    int loop = out->loop, delay = out->delay, type = out->triggerType;
    if (!VRC::JsonUtil::getIntObject(action, "triggerLoop", loop)) return false;
    out->loop = loop;
    if (!VRC::JsonUtil::getIntObject(action, "triggerDelay", delay)) return false;
    out->delay = delay;
    if (!VRC::JsonUtil::getIntObject(action, "triggerType", type)) return false;
    out->triggerType = type;
    if (!VRC::JsonUtil::getBoolObject(action, "triggerStop", out->stop)) return false;
    if (!VRC::JsonUtil::getBoolObject(action, "triggerDisappear", out->disappear)) out->disappear = false;
    if (!VRC::JsonUtil::getBoolObject(action, "triggerRestart", out->restart)) out->restart = false;
    return true;
}

}  // namespace VQE
