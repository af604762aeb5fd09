#pragma once
// Owns the instance's resource finder ("ResourceCap"): made by the effect
// manager's init from the app's callbacks, dropped by its release.  Readers
// take the shared finder and keep it alive for as long as they use it.

#include <memory>
#include <mutex>

#include "effect/base/ResourceFinder.h"

namespace VQE {

class ResourceCap {
public:
    ResourceCap() = default;
    virtual ~ResourceCap() = default;
    ResourceCap(const ResourceCap&) = delete;
    ResourceCap& operator=(const ResourceCap&) = delete;

    // Makes the finder unless one exists (the first one is kept).  0.
    int32_t init(void* userData, ResourceFinderFunc finder, ResourceReleaserFunc releaser);
    // Drops the finder.  0.
    int32_t release();
    // The finder, or null.
    std::shared_ptr<ResourceFinder> getResourceFinder() const;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<ResourceFinder> m_finder;
};

}  // namespace VQE
