#pragma once
// Scripted double of the HDR-net module.

#include <vector>

#include "vision/api/HdrNetApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedHdrNetModule : public ScriptedModule {
public:
    ScriptedHdrNetModule();
    ~ScriptedHdrNetModule();

    // Handed out by Hdrnet_GetModelParam: every value is its index + 1 within
    // its array, the bias 7.
    HdrnetModelParam param{};
    // Handed out by each run: value i is i + runs.
    std::vector<float> grid;
    int runs = 0;
    // The channel order of the last run.
    int32_t lastOrder = -1;

    static ScriptedHdrNetModule* current();

private:
    HdrNetApi m_table{};
    friend struct HdrNetCalls;
};

}  // namespace testing
}  // namespace vision
