#pragma once
// Scripted doubles of the action-detection and action-recognition modules.
// Template sets and result memory they hand out are counted, so tests can see
// them freed.

#include <cstdint>
#include <vector>

#include "vision/api/ActionApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedActionDetectModule : public ScriptedModule {
public:
    ScriptedActionDetectModule();
    ~ScriptedActionDetectModule();

    int64_t staticAnswer = 0x5;
    int64_t sequenceAnswer = 0x30;
    std::vector<ActionDetectInput> inputs;  // every person fed, in order

    static ScriptedActionDetectModule* current();

private:
    ActionDetectApi m_table{};
    friend struct ActionDetectCalls;
};

class ScriptedActionRecognitionModule : public ScriptedModule {
public:
    ScriptedActionRecognitionModule();
    ~ScriptedActionRecognitionModule();

    // Templates of every set the double loads (one centre each).
    int32_t templateCount = 3;
    // Per person what a run reports; scores are row by row, templateCount each.
    std::vector<int32_t> valid;
    std::vector<int32_t> labels;
    std::vector<float> scores;
    ActionRecognitionArgs lastArgs{};

    int liveTemplates = 0;
    int liveResults = 0;

    static ScriptedActionRecognitionModule* current();

private:
    ActionRecognitionApi m_table{};
    friend struct ActionRecognitionCalls;
};

}  // namespace testing
}  // namespace vision
