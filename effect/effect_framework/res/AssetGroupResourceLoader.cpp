#include "effect/effect_framework/res/AssetGroupResourceLoader.h"

#include "effect/effect_framework/res/AssetGroup.h"
#include "effect/effect_framework/res/ResourceLoaderFactory.h"
#include "foundation/log/VQELog.h"

namespace VQE {

void AssetGroupResourceLoader::registerLoader() {
    ResourceLoaderFactory::registerLoader(AssetBase::TYPE_GROUP, [] { return new AssetGroupResourceLoader(); });
}

bool AssetGroupResourceLoader::loadResource(AssetBase* asset, const RenderResourceContext& engine,
                                            ResourceList& out) {
    if (!asset || asset->getType() != AssetBase::TYPE_GROUP) return false;
    auto* group = dynamic_cast<AssetGroup*>(asset);
    if (!group) return false;
    for (const auto& member : group->getAssets()) {
        if (!ResourceLoaderFactory::loadResource(member.get(), &engine, out)) {
            VQE_LOGD("AssetGroupResourceLoader: Error!!! asset %s load error !!!", member->getName().c_str());
            VQE_LOGI("AssetGroupResourceLoader: Error !!! load asset group resource %s error !!!",
                     group->getName().c_str());
            return false;
        }
    }
    return true;
}

}  // namespace VQE
