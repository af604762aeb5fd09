#include "effect/Features/Text2D/Text2DResultFilter.h"

#include "effect/base/EffectManager.h"
#include "effect/base/RCResultTexture.h"
#include "effect/base/RenderCache.h"
#include "effect/base/RenderManager.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

namespace VQE {

Text2DResultFilter::~Text2DResultFilter() {
    if (RenderCache* cache = renderCache())
        for (const auto& entry : m_results) cache->removeRenderResult(entry.first);
    m_results.clear();
}

void Text2DResultFilter::processNewFrame(VRC::CBundle& bundle, int32_t) { notifyAllTarget(bundle); }

void Text2DResultFilter::notifyAllTarget(VRC::CBundle& bundle) { notifyAllTargetPure(bundle, getInputTextureFromMap(0)); }

RenderCache* Text2DResultFilter::renderCache() const {
    return m_effectInterface ? m_effectInterface->getRenderCache() : nullptr;
}

VRC::TextureManager* Text2DResultFilter::textureManager() const {
    VRC::RenderEngine* engine = m_renderEngine;
    if (!engine && m_effectInterface && m_effectInterface->isEffectManager()) {
        RenderManager* manager = static_cast<EffectManager*>(m_effectInterface)->renderManager();
        engine = manager ? manager->getRenderEngine() : nullptr;
    }
    return engine ? engine->getTextureManager() : nullptr;
}

bool Text2DResultFilter::publishBitmap(RenderCache& cache, const std::string& key, const unsigned char* bitmap,
                                       int width, int height, VRC::PixelFormat uploadFormat, int inputWidth,
                                       int inputHeight, const float record[16]) {
    if (!bitmap || width <= 0 || height <= 0 || inputWidth <= 0 || inputHeight <= 0) return false;
    const float rw = static_cast<float>(width) / static_cast<float>(inputWidth);
    const float rh = static_cast<float>(height) / static_cast<float>(inputHeight);
    vqe_rectf_t region;
    region.width = rw;
    region.height = rh;

    VRC::SharePtr<RCResultBase> stored = cache.getRenderResult(key);
    VRC::SharePtr<RCResultTexture> result(dynamic_cast<RCResultTexture*>(stored.get()));
    VRC::SharePtr<VRC::Texture> texture = result ? result->getTexturePtr() : VRC::SharePtr<VRC::Texture>();
    if (!texture) {
        VRC::TextureManager* textures = textureManager();
        if (!textures) {
            VQE_LOGE("Text2D: no texture manager for %s", key.c_str());
            return false;
        }
        texture = VRC::SharePtr<VRC::Texture>(textures->createTexture(key, VRC::TT_2D, static_cast<unsigned>(width),
                                                                      static_cast<unsigned>(height), 1, VRC::PF_RGBA8,
                                                                      nullptr, false));
        if (!texture || texture->getWidth() == 0) {
            VQE_LOGE("Text2D: create texture fail, key is %s", key.c_str());
            return false;
        }
    }
    // The storage takes the bitmap's size and format: a later text of another
    // size must never be written past the first one's storage.
    if (!texture->initWithData(bitmap, uploadFormat, static_cast<unsigned>(width), static_cast<unsigned>(height),
                               false, 1)) {
        VQE_LOGE("Text2D: upload fail, key is %s", key.c_str());
        return false;
    }
    if (!result) {
        result = VRC::SharePtr<RCResultTexture>(new RCResultTexture(key, region, rw, rh));
        result->setTexture(texture.get(), uploadFormat);
    }
    result->setRegion(region);
    result->setSize(rw, rh);
    VRC::Mat4 matrix;
    for (int i = 0; i < 16; ++i) matrix.m[i] = record[i];
    result->setTransform(matrix);
    VRC::SharePtr<RCResultBase> base(result.get());
    cache.setRenderResult(key, base);
    m_results[key] = base;
    return true;
}

void Text2DResultFilter::moveResult(RenderCache& cache, const std::string& key, const std::string& newKey) {
    VRC::SharePtr<RCResultBase> result = cache.getRenderResult(key);
    cache.setRenderResult(newKey, result);
    m_results[newKey] = m_results[key];
}

}  // namespace VQE
