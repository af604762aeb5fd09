#include "effect/effect_framework/res/ImageResourceLoader.h"

#include "effect/effect_framework/res/ImageAsset.h"
#include "effect/effect_framework/res/ResourceLoaderFactory.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/TextureManager.h"

namespace VQE {

void ImageResourceLoader::registerLoader() {
    ResourceLoaderFactory::registerLoader(AssetBase::TYPE_IMAGE, [] { return new ImageResourceLoader(); });
}

bool ImageResourceLoader::loadResource(AssetBase* asset, const RenderResourceContext& engine,
                                       ResourceList& out) {
    if (!asset) return false;
    auto* image = asset->getType() == AssetBase::TYPE_IMAGE ? dynamic_cast<ImageAsset*>(asset) : nullptr;
    VRC::SharePtr<VRC::Texture> texture;
    if (image && engine.textureManager && image->getImage())
        texture = engine.textureManager->createTexture2DByImage(image->getImage(), image->getMipmap(), 0);
    if (!texture) {
        VQE_LOGI("ImageResourceLoader: Error !!! load image resource %s error !!!", asset->getName().c_str());
        return false;
    }
    out.emplace_back(texture.get());
    return true;
}

}  // namespace VQE
