#pragma once
// Scripted double of the AR-scan module.

#include <string>
#include <vector>

#include "vision/api/ArScanApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedArScanModule : public ScriptedModule {
public:
    ScriptedArScanModule();
    ~ScriptedArScanModule();

    // What ARS_RunARScan answers.
    ARScanResult result{0, 0, {}};
    // Target names by index.
    std::vector<std::string> names;
    // Null scanners: the module refuses the data.
    bool refuse = false;

    static ScriptedArScanModule* current();

private:
    ArScanApi m_table{};
    friend struct ArScanCalls;
};

}  // namespace testing
}  // namespace vision
