#include "effect/Features/Base/VQImageProcessGroupFilter.h"

namespace VQE {

bool VQImageProcessGroupFilter::draw(VRC::CBundle& bundle) {
    bool wasInitialized;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        wasInitialized = m_initialized;
    }
    // The inner chain takes the lock itself (member lookups), so it runs outside.
    if (wasInitialized) {
        VQEGroup::draw(bundle);
    } else {
        initialize();
    }
    return wasInitialized;
}

}  // namespace VQE
