// The binding of the engine linked into the program; kept apart from the
// binding itself so a host that loads the shared library links no engine.
#include "extension/CalvorineEngine.h"

namespace tavro::rtc::extension {

const EngineFunctions& linkedEngineFunctions() {
    static const EngineFunctions linked = [] {
        EngineFunctions table;
        CALV_ENGINE_FUNCTIONS(CALV_FUNCTION_LINK)
        return table;
    }();
    return linked;
}

CalvorineEngine& calvorineEngine() {
    static CalvorineEngine engine(linkedEngineFunctions());
    return engine;
}

}  // namespace tavro::rtc::extension
