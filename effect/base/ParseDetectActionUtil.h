#pragma once
// Trigger descriptions of effect package elements that react to a detected
// face or hand action.

#include <cstdint>

struct cJSON;

#include <string>

struct vqe_detect_action_st {
    int32_t triggerLoop = 0;   // plays per trigger; 0 without end
    int32_t triggerType = 0;   // 0 always shown, else a mask of action bits
    int32_t triggerDelay = 0;  // draw calls waited after (re)arming
    bool triggerStop = false;
    bool triggerDisappear = false;
    bool triggerRestart = false;

    void clear() { *this = vqe_detect_action_st(); }
    // One "name: value" line per field (booleans as 0 or 1), for logs.
    std::string toString() const;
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
