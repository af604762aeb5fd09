#include "effect/Features/FaceDistortionV3/FaceWarpPingPong.h"

#include <utility>
#include <vector>

#include "foundation/log/VQELog.h"
#include "render_core/core/Command.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

namespace VQE {

FaceWarpPingPong::FaceWarpPingPong(const char* const (&textureNames)[2], const char* const (&targetNames)[2],
                                   const char* owner)
    : m_textureNames(textureNames), m_targetNames(targetNames), m_owner(owner) {}

FaceWarpPingPong::~FaceWarpPingPong() = default;

VRC::Texture* FaceWarpPingPong::texture(int i) const { return i >= 0 && i < 2 ? m_textures[i].get() : nullptr; }

void FaceWarpPingPong::release(VRC::RenderEngine* engine) {
    if (engine && (m_targets[0] || m_targets[1]))
        for (const char* name : m_targetNames) engine->removeRenderTarget(name);
    m_pipeline.reset();
    for (int i = 0; i < 2; ++i) {
        m_targets[i].reset();
        m_textures[i].reset();
    }
}

bool FaceWarpPingPong::create(VRC::RenderEngine* engine, int width, int height) {
    VRC::TextureManager* textures = engine ? engine->getTextureManager() : nullptr;
    if (!textures) return false;
    for (int i = 0; i < 2; ++i) {
        m_textures[i] = textures->createTexture(m_textureNames[i], VRC::TT_2D, static_cast<unsigned>(width),
                                                static_cast<unsigned>(height), 0, VRC::PF_RGBA8, nullptr, false);
        if (!m_textures[i]) return false;
        m_targets[i] = engine->createTextureTarget(m_targetNames[i], m_textures[i].get(), true,
                                                   VRC::Color(0.f, 0.f, 0.f, 0.f));
        if (!m_targets[i]) return false;
    }
    m_pipeline = new VRC::RenderPipelineSingleAtt("");
    m_pipeline->m_viewport = VRC::Viewport(0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    bindFront(engine);
    return true;
}

bool FaceWarpPingPong::takeFromPool(VRC::RenderEngine* engine, VRC::Texture* output, int width, int height) {
    if (!engine || !m_targets[0] || !m_targets[1]) return false;
    VRC::TextureManager* textures = engine->getTextureManager();
    if (!textures || width <= 0 || height <= 0) return false;
    // While the guards live the pool hands out neither the output nor the
    // texture fetched first, so the three are distinct.
    VRC::TextureReuseGuard keepOutput(output);
    std::vector<VRC::TextureReuseGuard> guards;
    guards.reserve(2);
    VRC::Texture* fetched[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        fetched[i] = textures->fetchTextureFromPool(m_textureNames[i], VRC::TT_2D, static_cast<unsigned>(width),
                                                    static_cast<unsigned>(height), 0, false, VRC::PF_RGBA8, false);
        if (!fetched[i]) {
            VQE_LOGW("%s: no pooled work texture; the filter keeps its own", m_owner);
            return false;
        }
        guards.emplace_back(fetched[i]);
    }
    for (int i = 0; i < 2; ++i) {
        m_textures[i] = fetched[i];
        if (auto* target = dynamic_cast<VRC::TextureTarget*>(m_targets[i].get())) target->setTexture(fetched[i]);
    }
    return true;
}

void FaceWarpPingPong::bindFront(VRC::RenderEngine* engine) {
    m_pipeline->m_colorTarget = m_targets[0];
    engine->addRenderTarget(m_targets[0].get());
}

void FaceWarpPingPong::drawAndSwap(VRC::RenderEngine* engine, VRC::RenderState* state, VRC::RenderObject* mesh) {
    VRC::SharePtr<VRC::RenderCommand> command(new VRC::RenderCommand(state, mesh, m_pipeline.get()));
    engine->pushCommand(command.get(), VRC::RenderCommandQueue::RT_OPAQUE);
    engine->render();
    std::swap(m_textures[0], m_textures[1]);
    std::swap(m_targets[0], m_targets[1]);
}

}  // namespace VQE
