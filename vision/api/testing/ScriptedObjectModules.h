#pragma once
// Scripted doubles of the generic object detector and the mug detector.

#include "vision/api/ObjectDetectApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedGOModule : public ScriptedModule {
public:
    ScriptedGOModule();
    ~ScriptedGOModule();

    // What GO_DoDetect and GO_DoPredict write.
    GOAnswer result{};

    static ScriptedGOModule* current();

private:
    GOApi m_table{};
    friend struct GOCalls;
};

class ScriptedMugModule : public ScriptedModule {
public:
    ScriptedMugModule();
    ~ScriptedMugModule();

    // What MUG_DoMugDetect writes.
    MugInfos result{};

    static ScriptedMugModule* current();

private:
    MugApi m_table{};
    friend struct MugCalls;
};

}  // namespace testing
}  // namespace vision
