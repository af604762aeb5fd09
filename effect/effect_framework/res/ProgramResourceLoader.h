#pragma once
// Builds the program of a program asset (type 3) with the engine's program manager.

#include "effect/effect_framework/res/VQEResourceLoaderInterface.h"

namespace VQE {

class ProgramResourceLoader : public VQEResourceLoaderInterface {
public:
    static void registerLoader();
    // Appends the program named after the asset; false when the asset is not a
    // program asset or the program cannot be built (compile or link error).
    bool loadResource(AssetBase* asset, const RenderResourceContext& engine, ResourceList& out) override;
};

}  // namespace VQE
