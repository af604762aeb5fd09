#pragma once
// Scripted doubles of the two sky segmentation modules.

#include <cstdint>

#include "vision/api/SkySegApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedSkySegModules : public ScriptedModule {
public:
    ScriptedSkySegModules();
    ~ScriptedSkySegModules();

    // The mask size either module reports; a run fills it with `value`.
    int32_t outWidth = 128;
    int32_t outHeight = 224;
    int32_t channels = 1;
    uint8_t value = 77;
    // What the last SkyAr run was given.
    double lastQuaternion[4] = {};
    bool lastForward = false;
    SkyArParams lastParams{};

    static ScriptedSkySegModules* current();

private:
    SkySegApi m_ss{};
    SkyArApi m_ar{};
    friend struct SkyCalls;
};

}  // namespace testing
}  // namespace vision
