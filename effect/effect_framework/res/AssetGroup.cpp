#include "effect/effect_framework/res/AssetGroup.h"

#include "foundation/log/VQELog.h"

namespace VQE {

std::string AssetGroup::memberKey(const std::string& group, const std::string& member) {
    std::string key;
    key.reserve(group.size() + 1 + member.size());
    key += group;
    key += kKeySeparator;
    key += member;
    return key;
}

bool AssetGroup::isValidGroupName(const std::string& name) {
    return name.find(kKeySeparator) == std::string::npos;
}

AssetGroup::AssetGroup(const std::string& name, VQEAssetLoaderInterface* loader)
    : AssetBase(name), m_loader(loader) {
    m_type = TYPE_GROUP;
}

void AssetGroup::addAsset(const std::shared_ptr<AssetBase>& asset) {
    if (!asset) return;
    std::string key = memberKey(m_name, asset->getName());
    if (m_index.count(key)) return;
    m_index.emplace(key, m_members.size());
    m_members.emplace_back(std::move(key), asset);
}

bool AssetGroup::loadContent() {
    for (auto& member : m_members) {
        AssetBase* asset = member.second.get();
        if (isCancelled()) {
            VQE_LOGA("defaultassetloader ---  group %s load content %s cancel", m_name.c_str(),
                     asset->getName().c_str());
            asset->cancel();
            return false;
        }
        asset->load();
        if (!asset->isLoaded()) {
            VQE_LOGI("AssetGroup: Asset %s load fail !!!!!", asset->getName().c_str());
            return false;
        }
    }
    return true;
}

void AssetGroup::unloadContent() {
    m_members.clear();
    m_index.clear();
}

std::vector<std::shared_ptr<AssetBase>> AssetGroup::getAssets() const {
    std::vector<std::shared_ptr<AssetBase>> out;
    out.reserve(m_members.size());
    for (const auto& member : m_members) out.push_back(member.second);
    return out;
}

std::shared_ptr<AssetBase> AssetGroup::getAsset(const std::string& key) const {
    auto it = m_index.find(key);
    return it == m_index.end() ? nullptr : m_members[it->second].second;
}

}  // namespace VQE
