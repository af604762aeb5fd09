#pragma once
// Scripted doubles of the scene classifiers (C1, C3) and the video classifier.

#include <map>
#include <string>
#include <vector>

#include "vision/api/SceneClsApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedC1Module : public ScriptedModule {
public:
    ScriptedC1Module();
    ~ScriptedC1Module();

    // What C1_DoPredict writes.
    C1Answer result{};
    // Classes (index) marked satisfied with probability 0.9; the rest 0.1.
    void satisfy(const std::vector<int>& classes);
    // The face count C1_Refine was last given (-1: never called).
    int32_t refinedFaces = -1;

    static ScriptedC1Module* current();

private:
    C1Api m_table{};
    friend struct C1Calls;
};

class ScriptedC3ClsModule : public ScriptedModule {
public:
    ScriptedC3ClsModule();
    ~ScriptedC3ClsModule();

    std::vector<C3ClsEntry> entries;
    std::vector<float> feature;
    int liveResults = 0;

    static ScriptedC3ClsModule* current();

private:
    C3ClsApi m_table{};
    friend struct C3Calls;
};

class ScriptedVideoClsModule : public ScriptedModule {
public:
    ScriptedVideoClsModule();
    ~ScriptedVideoClsModule();

    std::vector<VideoClsEntry> entries;
    // Class names; an index missing here answers -1.
    std::map<int32_t, std::string> names;
    int32_t lastIsLast = -1;

    static ScriptedVideoClsModule* current();

private:
    VideoClsApi m_table{};
    friend struct VideoCalls;
};

}  // namespace testing
}  // namespace vision
