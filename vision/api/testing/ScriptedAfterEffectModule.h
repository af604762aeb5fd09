#pragma once
// Scripted double of the cover and summary scoring module.

#include "vision/api/AfterEffectApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedAfterEffectModule : public ScriptedModule {
public:
    ScriptedAfterEffectModule();
    ~ScriptedAfterEffectModule();

    // Written into the result of each successful run.
    AfterEffectRet ret{};
    // The arguments of the last run.
    AfterEffectArgs lastArgs{};

    static ScriptedAfterEffectModule* current();

private:
    AfterEffectApi m_table{};
    friend struct AfterEffectCalls;
};

}  // namespace testing
}  // namespace vision
