#pragma once
// Scripted double of the scene-normal module.

#include <cstdint>
#include <vector>

#include "vision/api/DorvoSceneApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedSceneNormalModule : public ScriptedModule {
public:
    ScriptedSceneNormalModule();
    ~ScriptedSceneNormalModule();

    // The map a run reports: width x height x channels bytes of `map`.
    int32_t width = 128;
    int32_t height = 224;
    int32_t channels = 3;
    std::vector<uint8_t> map;
    Dorvo_SceneNormal_Input lastInput{};
    std::vector<uint8_t> lastImage;

    static ScriptedSceneNormalModule* current();

private:
    SceneNormalApi m_table{};
    friend struct SceneNormalCalls;
};

}  // namespace testing
}  // namespace vision
