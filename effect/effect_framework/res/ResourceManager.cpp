#include "effect/effect_framework/res/ResourceManager.h"

namespace VQE {

void ResourceManager::removeResource(const std::string& name) {
    m_view.erase(name);
    m_resources.erase(name);
}

void ResourceManager::addResource(VRC::Resource* resource) {
    if (!resource) return;
    m_resources.emplace(resource->getName(), VRC::SharePtr<VRC::Resource>(resource));
    m_view.emplace(resource->getName(), resource);
}

bool ResourceManager::appendResource(const ResourceList& resources) {
    for (const auto& resource : resources) addResource(resource.get());
    return !resources.empty();
}

VRC::Resource* ResourceManager::getResource(const std::string& name) {
    auto it = m_resources.find(name);
    return it == m_resources.end() ? nullptr : it->second.get();
}

bool ResourceManager::has(const std::string& name) { return m_resources.count(name) != 0; }

void ResourceManager::mergeResourceManager(ResourceManager& other) {
    for (auto& [name, resource] : other.m_resources) m_resources.emplace(name, std::move(resource));
    other.m_resources.clear();
    // The other's view would point at resources it no longer holds.
    other.m_view.clear();
}

}  // namespace VQE
