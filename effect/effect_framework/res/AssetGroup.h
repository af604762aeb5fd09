#pragma once
// A named set of assets that load together, member after member, as one
// asset of type 7.  Members are kept in the order they were added, which is
// the order they load in: a failing or cancelled member leaves the ones after
// it unloaded.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/effect_framework/res/AssetBase.h"

namespace VQE {

class VQEAssetLoaderInterface;

class AssetGroup : public AssetBase {
public:
    // Joins group and member names into the key a loader files a member
    // under.  The separator is a control character that group names may not
    // contain, so keys of different groups never collide.
    static constexpr char kKeySeparator = '\x1f';
    static std::string memberKey(const std::string& group, const std::string& member);
    // True when the name can name a group (it does not contain the separator).
    static bool isValidGroupName(const std::string& name);

    AssetGroup(const std::string& name, VQEAssetLoaderInterface* loader);
    ~AssetGroup() override = default;

    // Adds a member under memberKey(group name, member name); a null asset is
    // ignored and an existing key is kept.  Not thread-safe against a running
    // load: members are added before the group is handed to a loader.
    void addAsset(const std::shared_ptr<AssetBase>& asset);

    bool isValid() override { return isLoaded(); }
    bool loadContent() override;
    void unloadContent() override;

    using Members = std::vector<std::pair<std::string, std::shared_ptr<AssetBase>>>;
    // The members with their keys, in load order.
    const Members& getMembers() const { return m_members; }
    // A copy of the members in load order.
    std::vector<std::shared_ptr<AssetBase>> getAssets() const;
    std::shared_ptr<AssetBase> getAsset(const std::string& key) const;
    size_t size() const { return m_members.size(); }
    VQEAssetLoaderInterface* getLoader() const { return m_loader; }

private:
    VQEAssetLoaderInterface* m_loader;
    Members m_members;
    std::unordered_map<std::string, size_t> m_index;
};

}  // namespace VQE
