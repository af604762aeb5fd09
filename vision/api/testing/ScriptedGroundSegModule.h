#pragma once
// Scripted double of the ground segmentation module.

#include <cstdint>

#include "vision/api/GroundSegApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedGroundSegModule : public ScriptedModule {
public:
    ScriptedGroundSegModule();
    ~ScriptedGroundSegModule();

    int32_t outWidth = 128;
    int32_t outHeight = 224;
    uint8_t value = 42;  // written into every output byte
    // The last homography handed over.
    int32_t lastStatus = -1;
    float lastH[9] = {};
    float lastKin[9] = {};
    float lastKout[9] = {};

    static ScriptedGroundSegModule* current();

private:
    GroundSegApi m_table{};
    friend struct GroundCalls;
};

}  // namespace testing
}  // namespace vision
