// Captures of the effect manager: textures and scene images to bitmaps that
// the app collects by key, and the render manager's current textures.

#include "effect/base/EffectManager.h"
#include "effect/base/RenderManager.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Viewport.h"

namespace VQE {

int EffectManager::captureTexture2Bitmap(const std::string& name, VRC::Texture* texture, VRC::Viewport viewport) {
    // The capturer finds the render manager through the current context.
    VQEContextSetter context(getContext());
    return m_imageCapturer.captureTexture(name, texture, viewport);
}

int EffectManager::captureBitmap(void* sceneObject, const std::string& /*entityName*/, const std::string& imageKey) {
    if (!sceneObject) {
        VQE_LOG(6, "objLTGAddr is null");
        return 0;
    }
    // Scene objects belong to the scene engine, which this engine does not run
    // yet: no object is a scene.
    VQE_LOG(6, "scene is null");
    if (imageKey.empty()) VQE_LOG(6, "imageKey is null");
    return 0;
}

VRC::Texture* EffectManager::getCurDstTexture() { return m_renderManager ? m_renderManager->getCurDstTexture() : nullptr; }

VRC::Texture* EffectManager::getCurSrcTexture() { return m_renderManager ? m_renderManager->getCurSrcTexture() : nullptr; }

}  // namespace VQE
