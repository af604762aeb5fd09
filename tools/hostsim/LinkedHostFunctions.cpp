// hostsim's extra engine calls bound to the linked engine, for programs (the
// tests) that link it; the hostsim program itself loads the library.
#include "tools/hostsim/EngineLibrary.h"

namespace hostsim {

const HostFunctions& linkedHostFunctions() {
    static const HostFunctions linked = [] {
        HostFunctions table;
        CALV_HOST_FUNCTIONS(CALV_FUNCTION_LINK)
        return table;
    }();
    return linked;
}

}  // namespace hostsim
