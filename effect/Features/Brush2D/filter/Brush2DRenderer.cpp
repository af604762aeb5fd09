#include "effect/Features/Brush2D/filter/Brush2DRenderer.h"

#include <algorithm>
#include <cstdio>

#include "effect/Features/Brush2D/filter/Brush2DShaders.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Command.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/TextureState.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"

namespace VQE {

Brush2DRenderer::Brush2DRenderer() {
    char name[64];
    std::snprintf(name, sizeof(name), "Brush2DRenderer_%p", static_cast<void*>(this));
    m_name = name;
}

Brush2DRenderer::~Brush2DRenderer() = default;

void Brush2DRenderer::setViewport(const VRC::Viewport& viewport) {
    if (viewport == m_viewport) return;
    setTextureSize(static_cast<int32_t>(viewport.m_width), static_cast<int32_t>(viewport.m_height));
    m_viewport = viewport;
    if (m_pipeline) {
        m_pipeline->m_viewport = viewport;
        recreateTexture();
    }
}

void Brush2DRenderer::setTextureSize(int32_t width, int32_t height) {
    m_textureWidth = width;
    m_textureHeight = height;
}

std::string Brush2DRenderer::generateUniqueStringTag(const std::string& name, int32_t width, int32_t height) const {
    if (name == STROKE) return SHARED_STROKE_TEXTURE;
    const std::string size = std::to_string(width) + "_" + std::to_string(height);
    if (name.empty()) return m_name + "_" + size;
    return m_name + "_" + name + "_" + size;
}

void Brush2DRenderer::setOutputTexture(VRC::Texture* texture) {
    if (!texture) return;
    const std::string tag = generateUniqueStringTag("outside", static_cast<int32_t>(texture->getWidth()),
                                                    static_cast<int32_t>(texture->getHeight()));
    if (!m_outputTarget) {
        if (!m_renderEngine) return;
        auto* target = static_cast<VRC::TextureTarget*>(
            m_renderEngine->createTextureTarget(tag, texture, false, VRC::Color(0.0f, 0.0f, 0.0f, 0.0f)));
        if (!target) return;
        m_outputTarget = target;
        m_renderEngine->addRenderTarget(target);
    }
    m_outputTarget->setTexture(texture);
    m_outputTarget->setName(tag);
}

VRC::Texture* Brush2DRenderer::getOutputTexture() const {
    return m_outputTarget ? m_outputTarget->getTexture() : nullptr;
}

VRC::Texture* Brush2DRenderer::getTexture(const std::string& name) const {
    auto it = m_textures.find(name);
    return it == m_textures.end() ? nullptr : it->second.get();
}

void Brush2DRenderer::addTargetName(const std::string& name) {
    if (std::find(m_targetNames.begin(), m_targetNames.end(), name) != m_targetNames.end()) return;
    m_targetNames.push_back(name);
    m_textures[name];
}

void Brush2DRenderer::removeTargetName(const std::string& name) {
    auto it = std::find(m_targetNames.begin(), m_targetNames.end(), name);
    if (it == m_targetNames.end()) return;
    m_targetNames.erase(it);
    auto t = m_textures.find(name);
    if (t != m_textures.end()) {
        if (m_renderEngine && t->second && name != STROKE)
            m_renderEngine->getTextureManager()->removeTexture(t->second->getName());
        m_textures.erase(t);
    }
}

void Brush2DRenderer::releaseTextures() {
    for (auto& entry : m_textures) {
        // The shared stroke texture stays for the other canvases of the engine.
        if (m_renderEngine && entry.second && entry.first != STROKE)
            m_renderEngine->getTextureManager()->removeTexture(entry.second->getName());
        entry.second.reset();
    }
}

void Brush2DRenderer::recreateTexture() {
    if (!m_renderEngine) {
        VQE_LOGE("%s fail! since m_renderEngine == nullptr", "recreateTexture");
        return;
    }
    releaseTextures();
    VRC::TextureManager* textures = m_renderEngine->getTextureManager();
    for (auto& entry : m_textures) {
        const std::string tag = generateUniqueStringTag(entry.first, m_textureWidth, m_textureHeight);
        VRC::Texture* existing = textures->getTexture(tag);
        // A shared stroke texture of another size would be drawn and read at
        // the wrong scale: it is remade at this canvas's size.
        if (existing && (static_cast<int32_t>(existing->getWidth()) != m_textureWidth ||
                         static_cast<int32_t>(existing->getHeight()) != m_textureHeight))
            textures->removeTexture(tag);
        VRC::Texture* texture =
            textures->getOrCreate(tag, VRC::TT_2D, static_cast<unsigned>(m_textureWidth),
                                  static_cast<unsigned>(m_textureHeight), 0, VRC::PF_RGBA8, false);
        if (!texture) {
            VQE_LOGE("%s: createTexture(%s, %d, %d) fail!", "recreateTexture", tag.c_str(), m_textureWidth,
                     m_textureHeight);
            return;
        }
        entry.second = texture;
    }
}

bool Brush2DRenderer::setColorTarget(const std::string& name) {
    if (!m_renderEngine) {
        VQE_LOGE("%s fail! since m_renderEngine == nullptr", "setColorTarget");
        return false;
    }
    auto it = m_textures.find(name);
    if (it == m_textures.end()) {
        VQE_LOGE("%s fail! since texKey %s is not found", "setColorTarget", name.c_str());
        return false;
    }
    if (!it->second) return false;
    if (!m_outputTarget) {
        const std::string tag = generateUniqueStringTag("", m_textureWidth, m_textureHeight);
        auto* target = static_cast<VRC::TextureTarget*>(m_renderEngine->createTextureTarget(
            tag, it->second.get(), false, VRC::Color(0.0f, 0.0f, 0.0f, 0.0f)));
        if (!target) return false;
        target->m_clearColor = VRC::Color(0.0f, 0.0f, 0.0f, 0.0f);
        m_outputTarget = target;
        m_renderEngine->addRenderTarget(target);
    }
    m_outputTarget->setTexture(it->second.get());
    if (m_pipeline) m_pipeline->m_colorTarget = m_outputTarget.get();
    return true;
}

bool Brush2DRenderer::exchangeTexture(const std::string& a, const std::string& b) {
    auto ia = m_textures.find(a);
    auto ib = m_textures.find(b);
    if (ia == m_textures.end() || ib == m_textures.end()) {
        VQE_LOGE("%s fail! since texKey %s or %s is not found", "exchangeTexture", a.c_str(), b.c_str());
        return false;
    }
    if (!ia->second) {
        VQE_LOGE("%s fail! since texture1 %s == nullptr", "exchangeTexture", a.c_str());
        return false;
    }
    if (!ib->second) {
        VQE_LOGE("%s fail! since texture2 %s == nullptr", "exchangeTexture", b.c_str());
        return false;
    }
    std::swap(ia->second, ib->second);
    const std::string nameA = ia->second->getName();
    ia->second->setName(ib->second->getName());
    ib->second->setName(nameA);
    return true;
}

void Brush2DRenderer::clearTextureBuffer(const std::string& name) {
    if (!m_pipeline || !setColorTarget(name)) return;
    VRC::BufferClearCommand clear(1, m_pipeline.get());
    m_renderEngine->pushCommand(&clear, VRC::RenderCommandQueue::RT_OPAQUE);
    m_renderEngine->render();
}

bool Brush2DRenderer::checkRenderEnv() {
    if (!m_renderEngine || !m_viewport.isValid()) {
        VQE_LOGE("check rendenEngine (use attachRenderEngine) and viewport");
        return false;
    }
    if (!m_pipeline) {
        m_pipeline = new VRC::RenderPipelineSingleAtt();
        m_pipeline->m_viewport = m_viewport;
        if (m_textureWidth != static_cast<int32_t>(m_viewport.m_width) ||
            m_textureHeight != static_cast<int32_t>(m_viewport.m_height))
            setTextureSize(static_cast<int32_t>(m_viewport.m_width), static_cast<int32_t>(m_viewport.m_height));
        if (!m_targetNames.empty() && !getTexture(m_targetNames.back())) recreateTexture();
        if (!m_outputTarget) {
            VRC::RenderTarget* existing =
                m_renderEngine->getRenderTarget(generateUniqueStringTag("", m_textureWidth, m_textureHeight));
            if (existing && existing->getType() == VRC::TARGET_TEXTURE)
                m_outputTarget = static_cast<VRC::TextureTarget*>(existing);
        }
        if (!m_targetNames.empty() && !setColorTarget(m_targetNames.back())) {
            m_pipeline.reset();
            return false;
        }
    }
    m_pipeline->m_viewport = m_viewport;
    return true;
}

void Brush2DRenderer::initRender() {
    if (m_quad && m_compositeState) return;
    const std::vector<VRC::Vec3> corners = {VRC::Vec3(-1, -1, 0), VRC::Vec3(1, -1, 0), VRC::Vec3(-1, 1, 0),
                                            VRC::Vec3(1, 1, 0)};
    const std::vector<VRC::Vec2> uvs = {VRC::Vec2(0, 0), VRC::Vec2(1, 0), VRC::Vec2(0, 1), VRC::Vec2(1, 1)};
    const std::vector<unsigned short> indices = {0, 1, 2, 1, 3, 2};
    m_quad = VRC::RenderObject::create(corners, indices, uvs, {}, {});
    m_compositeState = new VRC::RenderState();
    m_compositeState->m_graphicsState.m_blend = false;
}

bool Brush2DRenderer::render() {
    if (!m_renderEngine || !m_pipeline || m_targetNames.empty()) return false;
    initRender();
    const brush2d_shaders::CompositeProgram composite = brush2d_shaders::compositeFor(m_brushType);
    m_compositeProgram = m_renderEngine->getProgramManager()->getOrCreateProgram(
        composite.name, brush2d_shaders::kCanvasVertex, composite.fragment);
    if (!m_compositeProgram) return false;
    m_compositeState->m_program = m_compositeProgram;
    auto bind = [&](const char* uniform, VRC::Texture* texture) {
        if (VRC::TextureState* state = m_compositeState->getTextureState(uniform))
            state->setTexture(texture);
        else
            m_compositeState->addUniform(VRC::TextureState::create(texture, uniform));
    };
    bind("strokeTexture", getTexture(m_targetNames[0]));
    bind("historyTexture", m_targetNames.size() > 1 ? getTexture(m_targetNames[1]) : nullptr);
    VRC::RenderCommand command(m_compositeState.get(), m_quad.get(), m_pipeline.get());
    m_renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
    m_renderEngine->render();
    return true;
}

}  // namespace VQE
