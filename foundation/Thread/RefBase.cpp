#include "foundation/Thread/RefBase.h"

namespace LustrinEngine {

RefBase::~RefBase() = default;

void RefBase::retain() { m_refCount.fetch_add(1, std::memory_order_relaxed); }

void RefBase::release() {
    // acq_rel: every write made under earlier references is visible to the deleter.
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void RefBase::reduce() { m_refCount.fetch_sub(1, std::memory_order_acq_rel); }

int RefBase::getRefCount() const { return m_refCount.load(std::memory_order_acquire); }

}  // namespace LustrinEngine
