#pragma once
// Scripted double of the joints module: a prediction reports `joints`.

#include <cstdint>
#include <vector>

#include "vision/api/JointsApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedJointsModule : public ScriptedModule {
public:
    ScriptedJointsModule();
    ~ScriptedJointsModule();

    std::vector<ZVJoint> joints;
    bool nullArray = false;  // report the count without an array

    static ScriptedJointsModule* current();

private:
    JointsApi m_table{};
    friend struct JointsCalls;
};

}  // namespace testing
}  // namespace vision
