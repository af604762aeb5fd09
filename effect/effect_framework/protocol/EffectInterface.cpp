#include "effect/effect_framework/protocol/EffectInterface.h"

#include "effect/base/RenderCache.h"
#include "render_core/core/Texture.h"
#include "render_core/util/message/MessageCenter.h"

namespace VQE {

VRC::Texture* EffectInterface::getRenderCacheTexture(const char* key) {
    RenderCache* cache = getRenderCache();
    if (!cache || !key) return nullptr;
    // The cache's result keeps the texture alive; the caller takes its own reference.
    return cache->getRenderCacheTexture(key).get();
}

void EffectInterface::postRenderMessage(int msgId, long first, long second, const char* text) {
    VRC::MessageCenter::postMessage(msgId, first, second, text);
}

}  // namespace VQE
