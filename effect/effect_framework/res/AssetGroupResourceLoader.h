#pragma once
// Turns every member of a loaded group (type 7) into resources, in load order.

#include "effect/effect_framework/res/VQEResourceLoaderInterface.h"

namespace VQE {

class AssetGroupResourceLoader : public VQEResourceLoaderInterface {
public:
    static void registerLoader();
    // Stops at the first member that fails (false); resources of earlier
    // members stay in `out`.
    bool loadResource(AssetBase* asset, const RenderResourceContext& engine, ResourceList& out) override;
};

}  // namespace VQE
