#pragma once
// The render resources a filter has loaded, by name.  Frame thread only.

#include <string>
#include <unordered_map>

#include "effect/effect_framework/res/VQEResourceLoaderInterface.h"

namespace VQE {

class ResourceManager {
public:
    ResourceManager() = default;
    virtual ~ResourceManager() = default;
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    virtual void removeResource(const std::string& name);
    // Keeps the first resource of a name.
    virtual void addResource(VRC::Resource* resource);
    // Adds every resource of the list in order; true when the list was not empty.
    virtual bool appendResource(const ResourceList& resources);
    virtual VRC::Resource* getResource(const std::string& name);
    virtual bool has(const std::string& name);

    const std::unordered_map<std::string, VRC::Resource*>& getResources() const { return m_view; }
    // Takes over the other manager's resources (a name already here keeps
    // this manager's resource) and empties the other.  This manager's view
    // is not extended.
    void mergeResourceManager(ResourceManager& other);

private:
    std::unordered_map<std::string, VRC::SharePtr<VRC::Resource>> m_resources;
    std::unordered_map<std::string, VRC::Resource*> m_view;
};

}  // namespace VQE
