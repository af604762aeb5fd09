#include "second_engine/AssetModule/Module/ModelV2Resource.h"

#include <algorithm>

#include "render_core/util/file/File.h"
#include "second_engine/AssetModule/Config/Animation/AnimationConfig.h"
#include "second_engine/AssetModule/Module/AModel.h"
#include "second_engine/AssetModule/Module/AssetModule.h"

namespace QuorEngine {

namespace {
// Ends an asset through the current module; with no module alive the asset
// is still destroyed rather than leaked.
void endAsset(const YM::AAsset* asset) {
    if (!asset) return;
    if (AssetModule* module = AssetModule::current()) module->unLoad(asset);
    else const_cast<YM::AAsset*>(asset)->DeleteThis();
}
}  // namespace

ModelV2Resource::ModelV2Resource(const std::string& name) : VRC::Resource(name) {}

ModelV2Resource::~ModelV2Resource() {
    endAsset(m_model);
    m_model = nullptr;
    endAsset(m_animation);
    m_animation = nullptr;
}

void ModelV2Resource::setAnimationStoreConfig(std::unique_ptr<AnimationStoreConfig>& config) {
    m_animationStoreConfig = std::move(config);
}

void ModelV2Resource::removeAlternativeMaterial(VRC::MaterialStore* store) {
    auto it = std::find(m_alternativeMaterials.begin(), m_alternativeMaterials.end(), store);
    if (it != m_alternativeMaterials.end()) m_alternativeMaterials.erase(it);
}

VRC::MaterialStore* ModelV2Resource::getAlternativeMaterialAtIndex(int index) const {
    if (index < 0 || index >= getAlternativeMaterialCount()) return nullptr;
    return m_alternativeMaterials[size_t(index)];
}

}  // namespace QuorEngine
