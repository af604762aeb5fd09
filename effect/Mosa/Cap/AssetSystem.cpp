#include "effect/Mosa/Cap/AssetSystem.h"

#include "effect/effect_framework/res/DefaultAssetLoader.h"

namespace VQE {

AssetSystem::AssetSystem() = default;
AssetSystem::~AssetSystem() = default;

int AssetSystem::init() {
    m_loader.reset();
    m_loader.reset(new DefaultAssetLoader());
    if (m_loader->init()) return 0;
    m_loader.reset();
    return kInitFailed;
}

int AssetSystem::release() {
    m_loader.reset();
    return 0;
}

void AssetSystem::emptyTrash() {
    if (m_loader) m_loader->cleanAllAssets();
}

VQEAssetLoaderInterface* AssetSystem::getAssetLoader() const { return m_loader.get(); }

}  // namespace VQE
