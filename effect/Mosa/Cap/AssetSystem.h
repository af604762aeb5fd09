#pragma once
// The instance's asset system (system "AssetSystemCap"): it owns the asset
// loader, which exists from init to release.

#include <memory>

namespace VQE {

class DefaultAssetLoader;
class VQEAssetLoaderInterface;

class AssetSystem {
public:
    static constexpr int kInitFailed = -67;

    AssetSystem();
    ~AssetSystem();
    AssetSystem(const AssetSystem&) = delete;
    AssetSystem& operator=(const AssetSystem&) = delete;

    // A new loader (replacing an earlier one), initialised: 0, or -67 when it
    // does not start (the loader is then dropped).
    int init();
    // Deletes the loader.  0.
    int release();
    // Lets the loader delete the assets nobody uses any more.
    void emptyTrash();
    // The loader, or null before init and after release.
    VQEAssetLoaderInterface* getAssetLoader() const;

private:
    std::unique_ptr<DefaultAssetLoader> m_loader;
};

}  // namespace VQE
