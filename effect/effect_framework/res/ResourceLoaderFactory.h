#pragma once
// Process-wide table of resource loaders by asset type code.  Creators are
// registered once at start-up (the first registration of a code wins); each
// loader is made on first use and kept.  All operations are thread-safe.

#include <functional>

#include "effect/effect_framework/res/VQEResourceLoaderInterface.h"

namespace VQE {

class ResourceLoaderFactory {
public:
    using Creator = std::function<VQEResourceLoaderInterface*()>;

    static void registerLoader(int type, Creator creator);
    // The loader of the type (made on first use), or null when none is registered.
    static VQEResourceLoaderInterface* getResourceLoader(int type);
    // False for a null asset or context, an unknown type, or the loader's failure.
    static bool loadResource(AssetBase* asset, const RenderResourceContext* engine, ResourceList& out);
};

// Registers the image, program and group loaders; safe to call more than once.
void registerBaseResourceLoaders();

}  // namespace VQE
