#include "effect/Features/Base/TextureProcessor.h"

#include "effect/base/RenderCache.h"
#include "effect/effect_framework/protocol/EffectInterface.h"

namespace VQE {

void TextureProcessor::initialize(const std::string& key, EffectInterface* effectManager) {
    m_resultKey = key;
    m_effectManager = effectManager;
    m_appear = false;
    m_initialized = true;
}

VRC::Texture* TextureProcessor::getFrame(bool) {
    m_frameFetched = true;
    m_frame = nullptr;
    if (!m_initialized || !m_appear || !m_effectManager) return nullptr;
    RenderCache* cache = m_effectManager->getRenderCache();
    if (!cache) return nullptr;
    m_frame = cache->getRenderCacheTexture(m_resultKey);
    return m_frame.get();
}

void TextureProcessor::setPlay(float) {
    m_playing = true;
    m_appear = true;
    animEventCallback(VQS::VQE_ANIMATION_START);
}

void TextureProcessor::setReset() {
    m_playing = false;
    m_appear = false;
}

}  // namespace VQE
