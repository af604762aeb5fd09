#pragma once
// What a chain node asks of the effect instance it belongs to.  The effect
// manager implements it; a node without an effect has none (null).  All calls
// come from the frame thread.

#include <cstdint>

#include "effect/base/VqeRequirement.h"

namespace VRC {
class Texture;
}

namespace VQE {

class RenderCache;
class VQEAssetLoaderInterface;

class EffectInterface {
public:
    virtual ~EffectInterface() = default;

    // The effect instance's render cache, or null.
    virtual RenderCache* getRenderCache() = 0;
    // The texture of the render-cache result under `key` when it is a texture
    // result, else null.
    virtual VRC::Texture* getRenderCacheTexture(const char* key);
    // The requirement the app declared from outside.
    virtual VqeRequirement getExternalRequirement() { return VqeRequirement(); }
    // Time one chain position took, downstream nodes included.
    virtual void addChainCost(int32_t /*position*/, int64_t /*milliseconds*/) {}
    // Whether filters load their assets synchronously.
    virtual bool getSyncLoadAssets() const { return false; }
    // The effect instance's asset system ("AssetSystemCap"), or null.
    virtual VQEAssetLoaderInterface* getAssetSystem() { return nullptr; }
};

}  // namespace VQE
