#pragma once
// Scripted double of the avatar-expression module: a frame call writes
// `info` and logs its arguments (face ids and the first point of each face
// for the call with caller faces).

#include <cstdint>

#include "vision/api/AnimojiApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedAnimojiModule : public ScriptedModule {
public:
    ScriptedAnimojiModule();
    ~ScriptedAnimojiModule();

    // What the frame calls write.
    AMAnimojiInfo info{};
    int32_t lastEscale = 0;

    static ScriptedAnimojiModule* current();

private:
    AnimojiApi m_table{};
    friend struct AnimojiCalls;
};

}  // namespace testing
}  // namespace vision
