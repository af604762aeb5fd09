#pragma once
// Scripted double of the teeth keypoint module.

#include <vector>

#include "vision/api/TeethApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedTeethModule : public ScriptedModule {
public:
    ScriptedTeethModule();
    ~ScriptedTeethModule();

    // Written into the result of each successful run.
    TeethResult result{};
    // The faces of the last run.
    std::vector<TeethFace> lastFaces;

    static ScriptedTeethModule* current();

private:
    TeethApi m_table{};
    friend struct TeethCalls;
};

}  // namespace testing
}  // namespace vision
