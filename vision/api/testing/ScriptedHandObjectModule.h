#pragma once
// Scripted double of the hand-object segmentation and tracking module.

#include <cstdint>
#include <vector>

#include "vision/api/HandObjectSegTrackApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedHandObjectModule : public ScriptedModule {
public:
    ScriptedHandObjectModule();
    ~ScriptedHandObjectModule();

    // What getDefaultParams fills; the last record setParams received.
    Dorvo_HandObjectSegTrack_Params defaults{};
    Dorvo_HandObjectSegTrack_Params lastParams{};
    // The mask and its shape a run reports, and the object boxes.
    std::vector<uint8_t> mask;
    int32_t maskWidth = 0;
    int32_t maskHeight = 0;
    int32_t maskChannels = 1;
    std::vector<std::vector<float>> objects;
    // The image of the last run, copied.
    std::vector<uint8_t> lastImage;
    Dorvo_Mat lastMat{};
    int32_t lastFormat = -1;

    static ScriptedHandObjectModule* current();

private:
    HandObjectSegTrackApi m_table{};
    friend struct HandObjectCalls;
};

}  // namespace testing
}  // namespace vision
