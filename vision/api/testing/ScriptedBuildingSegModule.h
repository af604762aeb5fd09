#pragma once
// Scripted double of the building segmentation module.

#include <cstdint>
#include <vector>

#include "vision/api/DorvoSceneApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedBuildingSegModule : public ScriptedModule {
public:
    ScriptedBuildingSegModule();
    ~ScriptedBuildingSegModule();

    Dorvo_BuildingSeg_Params defaults{1, 2, 3, true};
    std::vector<Dorvo_BuildingSeg_Params> sentParams;
    // The mask a run reports (width x height x channels bytes of `mask`) and the shift.
    int32_t maskWidth = 153;
    int32_t maskHeight = 268;
    int32_t maskChannels = 1;
    std::vector<uint8_t> mask;
    float shift[2] = {0.25f, -0.5f};
    // The last input: its image copied row by row.
    Dorvo_BuildingSeg_Input lastInput{};
    std::vector<uint8_t> lastImage;

    static ScriptedBuildingSegModule* current();

private:
    BuildingSegApi m_table{};
    friend struct BuildingCalls;
};

}  // namespace testing
}  // namespace vision
