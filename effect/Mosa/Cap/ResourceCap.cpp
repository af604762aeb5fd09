#include "effect/Mosa/Cap/ResourceCap.h"

namespace VQE {

int32_t ResourceCap::init(void* userData, ResourceFinderFunc finder, ResourceReleaserFunc releaser) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_finder) m_finder = std::make_shared<ResourceFinder>(userData, finder, releaser);
    return 0;
}

int32_t ResourceCap::release() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_finder.reset();
    return 0;
}

std::shared_ptr<ResourceFinder> ResourceCap::getResourceFinder() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_finder;
}

}  // namespace VQE
