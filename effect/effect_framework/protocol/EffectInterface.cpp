#include "effect/effect_framework/protocol/EffectInterface.h"

#include "effect/base/RenderCache.h"
#include "render_core/core/Texture.h"

namespace VQE {

VRC::Texture* EffectInterface::getRenderCacheTexture(const char* key) {
    RenderCache* cache = getRenderCache();
    if (!cache || !key) return nullptr;
    // The cache's result keeps the texture alive; the caller takes its own reference.
    return cache->getRenderCacheTexture(key).get();
}

}  // namespace VQE
