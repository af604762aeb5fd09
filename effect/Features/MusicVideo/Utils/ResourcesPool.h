#pragma once
// A pool of lent resources (render textures) keyed by a format.
//
// A resource handed out is in use until it is marked free; a free one whose
// format passes the reuse test is lent again before anything new is made.
// The owner installs the reuse test and the allocation callback.  Entries hold
// the resource itself (a counted reference for textures), so clearing an entry
// releases it.  Frame thread only.

#include <algorithm>
#include <functional>
#include <vector>

namespace VQE {

template <class ResourceT, class FormatT>
class ResourcesPool {
public:
    struct ResourceInfo {
        ResourceT resource;
        FormatT format;
        bool inUse = false;
    };
    using ReuseTest = std::function<bool(const FormatT&, const ResourceT&)>;
    using Allocator = std::function<ResourceT(const FormatT&)>;

    virtual ~ResourcesPool() { m_entries.clear(); }

    // A reusable free resource of the format, or a new one (an empty result
    // is handed back without an entry).
    virtual ResourceT getUseableResource(const FormatT& format) {
        ResourceT found;
        if (getReuseableResource(format, found)) return found;
        if (!m_alloc) return ResourceT();
        ResourceT made = m_alloc(format);
        if (made) m_entries.push_back(ResourceInfo{made, format, true});
        return made;
    }
    virtual void markResourceFree(const ResourceT& resource) {
        for (ResourceInfo& e : m_entries)
            if (e.resource == resource) e.inUse = false;
    }
    virtual void clearResource(const ResourceT& resource) {
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                       [&](const ResourceInfo& e) { return e.resource == resource; }),
                        m_entries.end());
    }
    virtual void clear() { m_entries.clear(); }
    // Drops every entry that is neither in `used` nor in use.
    virtual void clearUnusedResources(const std::vector<ResourceT>& used) {
        const std::vector<ResourceInfo> copy = m_entries;
        for (const ResourceInfo& e : copy) {
            if (e.inUse || std::find(used.begin(), used.end(), e.resource) != used.end()) continue;
            clearResource(e.resource);
        }
    }
    virtual bool getReuseableResource(const FormatT& format, ResourceT& out) {
        for (ResourceInfo& e : m_entries) {
            if (e.inUse || !m_reusable || !m_reusable(format, e.resource)) continue;
            e.inUse = true;
            out = e.resource;
            return true;
        }
        return false;
    }

    void setIsResourceReuseableFunc(ReuseTest test) { m_reusable = std::move(test); }
    void setAllocResourceFunc(Allocator alloc) { m_alloc = std::move(alloc); }
    const std::vector<ResourceInfo>& entries() const { return m_entries; }

private:
    std::vector<ResourceInfo> m_entries;
    ReuseTest m_reusable;
    Allocator m_alloc;
};

}  // namespace VQE
