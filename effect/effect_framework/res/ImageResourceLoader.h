#pragma once
// Uploads the decoded image of an image asset (type 1) as a 2D texture.

#include "effect/effect_framework/res/VQEResourceLoaderInterface.h"

namespace VQE {

class ImageResourceLoader : public VQEResourceLoaderInterface {
public:
    static void registerLoader();
    bool loadResource(AssetBase* asset, const RenderResourceContext& engine, ResourceList& out) override;
};

}  // namespace VQE
