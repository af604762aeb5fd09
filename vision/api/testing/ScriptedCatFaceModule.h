#pragma once
// Scripted double of the cat face module.

#include "vision/api/CatFaceApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedCatFaceModule : public ScriptedModule {
public:
    ScriptedCatFaceModule();
    ~ScriptedCatFaceModule();

    // What CF_DoPredict writes.
    CatFaceResult result{};

    static ScriptedCatFaceModule* current();

private:
    CatFaceApi m_table{};
    friend struct CatFaceCalls;
};

}  // namespace testing
}  // namespace vision
