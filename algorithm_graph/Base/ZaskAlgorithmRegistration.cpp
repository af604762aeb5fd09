#include "algorithm_graph/Base/ZaskAlgorithmRegistration.h"

#include <mutex>

#include "algorithm_graph/Algorithm/Common/ZaskHandleInfos.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"

namespace Zask {

void initAlgorithmRegisterInternal() {
    // The creators of the vision-module wrappers are registered here, in the
    // order of their rows, as the wrappers join the library.  Until a type has
    // a creator, the factory's empty algorithm stands in for it.  The face node
    // and its buffers the factory makes itself.
    registerZaskHandleInfoCreators();

    // Older packages name node types by their former names; a current name
    // always keeps its own type.
    for (const auto& entry : DepretedAlgorithmTypeMap) {
        ZaskAlgorithmTypeMap.emplace(entry.first, entry.second);
    }
}

void initAlgorithmRegister() {
    static std::once_flag once;
    std::call_once(once, initAlgorithmRegisterInternal);
}

}  // namespace Zask
