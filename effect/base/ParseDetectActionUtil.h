#pragma once
// Trigger descriptions of effect package elements that react to a detected
// face or hand action.

#include <cstdint>

struct cJSON;

struct vqe_detect_action_st {
    int32_t loop = 0;
    int32_t triggerType = 0;
    int32_t delay = 0;
    bool stop = false;
    bool disappear = false;
    bool restart = false;
};

namespace VQE {

class ParseDetectActionUtil {
public:
    // Reads "triggerLoop", "triggerDelay", "triggerType" (ints) and
    // "triggerStop" (bool), in that order; the first missing or mistyped one
    // ends the parse with false (fields read before it keep their new values).
    // "triggerDisappear" and "triggerRestart" are optional and false when absent.
    static bool parseDetectAction(const cJSON* action, vqe_detect_action_st* out);
};

}  // namespace VQE
