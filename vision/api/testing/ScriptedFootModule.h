#pragma once
// Scripted double of the foot module.

#include <cstdint>
#include <vector>

#include "vision/api/FootApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedFootModule : public ScriptedModule {
public:
    ScriptedFootModule();
    ~ScriptedFootModule();

    // The feet a run reports (their segment pointers are set by the double).
    std::vector<::FootInfo> feet;
    // Per mask call: the index and the shoe points it was given.
    std::vector<int32_t> maskIndices;
    std::vector<std::vector<::ZVKeyPoint3D>> maskPoints;
    // A mask call writes 100 + index into every byte.
    int liveResults = 0;

    static ScriptedFootModule* current();

private:
    FootApi m_table{};
    friend struct FootCalls;
};

}  // namespace testing
}  // namespace vision
