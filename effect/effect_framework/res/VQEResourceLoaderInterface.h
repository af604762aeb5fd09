#pragma once
// Turns a loaded asset into render resources (textures, programs, ...) on the
// frame thread, which owns the GL context.  One stateless loader per asset
// type code, found through VQE::ResourceLoaderFactory.

#include <list>

#include "render_core/core/Resource.h"
#include "render_core/core/SharePtr.h"

namespace VRC {
class TextureManager;
class ProgramManager;
}  // namespace VRC

namespace VQE {

class AssetBase;

// The managers of the render engine that resources are created with.  A
// loader that needs a manager which is absent fails.
struct RenderResourceContext {
    VRC::TextureManager* textureManager = nullptr;
    VRC::ProgramManager* programManager = nullptr;
};

using ResourceList = std::list<VRC::SharePtr<VRC::Resource>>;

class VQEResourceLoaderInterface {
public:
    virtual ~VQEResourceLoaderInterface() = default;
    // Appends the asset's resources to `out`; false when the asset is not of
    // the loader's kind or a resource could not be made.
    virtual bool loadResource(AssetBase* asset, const RenderResourceContext& engine, ResourceList& out) = 0;
};

}  // namespace VQE
