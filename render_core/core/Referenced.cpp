#include "render_core/core/Referenced.h"

#include "foundation/log/VQELog.h"

namespace VRC {

void Referenced::Ref() { m_refCount.fetch_add(1, std::memory_order_relaxed); }

void Referenced::Unref() {
    int64_t before = m_refCount.fetch_sub(1, std::memory_order_acq_rel);
    if (before == 1) {
        delete this;
    } else if (before <= 0) {
        // Releasing a reference nobody took: undo, so a later owner still works.
        m_refCount.fetch_add(1, std::memory_order_relaxed);
        VQE_LOGE("Unref on an object with reference count %lld", static_cast<long long>(before));
    }
}

}  // namespace VRC
