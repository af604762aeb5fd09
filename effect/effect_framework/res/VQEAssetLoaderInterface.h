#pragma once
// The asset loader of an effect instance.
//
// The loader makes assets from requests, owns them and loads them on the
// calling thread or on its background worker.  Assets it hands out are shared;
// the last reference does not delete an asset but leaves it for the loader,
// which unloads and deletes it on the next clean-up (removeAsset, cleanAsset,
// cleanAllAssets) on the caller's thread.  Every operation may be called from
// any thread.

#include <memory>
#include <string>

namespace VQE {

class AssetBase;
class AssetRequest;

class VQEAssetLoaderInterface {
public:
    virtual ~VQEAssetLoaderInterface() = default;

    virtual bool init() = 0;
    // The status of the asset or group filed under the key, 0 when unknown.
    virtual int getAssetStatus(const std::string& name) = 0;
    // Loads a request as a new group; empty when the group name is taken.
    virtual std::shared_ptr<AssetBase> loadAsset(AssetRequest& request, bool sync) = 0;
    // Takes over one asset (the pointer is emptied) and loads it.
    virtual std::shared_ptr<AssetBase> loadAsset(std::unique_ptr<AssetBase>& asset, bool sync) = 0;
    virtual void cleanAllAssets() = 0;
    virtual void removeAsset(const std::string& name) = 0;
    virtual std::shared_ptr<AssetBase> getAssetGroup(const std::string& name) = 0;
    // Forgets the asset, empties the caller's pointer and deletes what is no
    // longer referenced.
    virtual void cleanAsset(std::shared_ptr<AssetBase>& asset) = 0;
    // Deletes the assets whose last reference has gone (the render manager
    // calls it once per frame, on the GL thread).
    virtual void emptyTrash() {}
};

}  // namespace VQE
