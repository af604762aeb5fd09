#include "effect/effect_framework/res/AssetDesc.h"

#include "effect/effect_framework/res/ImageAsset.h"
#include "effect/effect_framework/res/ProgramAsset.h"

namespace VQE {

std::unique_ptr<AssetBase> ImageAssetDesc::generateAsset() {
    auto asset = std::make_unique<ImageAsset>(m_name, m_path);
    asset->setRootDir(getSourceDir());
    return asset;
}

std::unique_ptr<AssetBase> ProgramAssetDesc::generateAsset() {
    auto asset = std::make_unique<ProgramAsset>(m_name, m_vertexShaderPath, m_fragmentShaderPath);
    asset->setRootDir(getSourceDir());
    return asset;
}

}  // namespace VQE
