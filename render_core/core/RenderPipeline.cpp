#include "render_core/core/RenderPipeline.h"

namespace VRC {

namespace {
Texture* textureOf(RenderTarget* t) {
    return (t && t->getType() == TARGET_TEXTURE) ? static_cast<TextureTarget*>(t)->getTexture()
                                                 : nullptr;
}
unsigned bufferOf(RenderTarget* t) {
    return (t && t->getType() == TARGET_RENDER_BUFFER)
               ? static_cast<RenderBufferTarget*>(t)->getBuffer()
               : NO_RENDER_BUFFER;
}
void setTextureOf(RenderTarget* t, Texture* texture) {
    if (t && t->getType() == TARGET_TEXTURE) static_cast<TextureTarget*>(t)->setTexture(texture);
}
}  // namespace

RenderTarget* RenderPipelineSingleAtt::target(EnAttachment a) const {
    if (a == ATTACHMENT_COLOR0) return m_colorTarget.get();
    if (a == ATTACHMENT_DEPTH_STENCIL) return m_depthStencilTarget.get();
    return nullptr;
}
Texture* RenderPipelineSingleAtt::getTexture(EnAttachment a) const { return textureOf(target(a)); }
void RenderPipelineSingleAtt::setTexture(Texture* texture, EnAttachment a) {
    setTextureOf(target(a), texture);
}
unsigned RenderPipelineSingleAtt::getRenderBuffer(EnAttachment a) const {
    return bufferOf(target(a));
}
bool RenderPipelineSingleAtt::isDirty() const {
    return (m_colorTarget && m_colorTarget->isDirty()) ||
           (m_depthStencilTarget && m_depthStencilTarget->isDirty());
}
void RenderPipelineSingleAtt::clearDirty() {
    if (m_colorTarget) m_colorTarget->setDirty(false);
    if (m_depthStencilTarget) m_depthStencilTarget->setDirty(false);
}

RenderTarget* RenderPipelineMultiAtt::target(EnAttachment a) const {
    const auto& list = m_renderPass.m_colorTargets;
    if (a < ATTACHMENT_COLOR0 || a > ATTACHMENT_COLOR7 || static_cast<size_t>(a) >= list.size())
        return nullptr;
    return list[static_cast<size_t>(a)].get();
}
Texture* RenderPipelineMultiAtt::getTexture(EnAttachment a) const { return textureOf(target(a)); }
void RenderPipelineMultiAtt::setTexture(Texture* texture, EnAttachment a) {
    setTextureOf(target(a), texture);
}
unsigned RenderPipelineMultiAtt::getRenderBuffer(EnAttachment a) const {
    return bufferOf(target(a));
}
bool RenderPipelineMultiAtt::isDirty() const {
    for (const auto& t : m_renderPass.m_colorTargets)
        if (t && t->isDirty()) return true;
    return m_renderPass.m_depthStencilTarget && m_renderPass.m_depthStencilTarget->isDirty();
}
void RenderPipelineMultiAtt::clearDirty() {
    for (const auto& t : m_renderPass.m_colorTargets)
        if (t) t->setDirty(false);
    if (m_renderPass.m_depthStencilTarget) m_renderPass.m_depthStencilTarget->setDirty(false);
}

bool RenderPipelineManager::addRenderPipeline(RenderPipeline* pipeline) {
    SharePtr<RenderPipeline> keep(pipeline);
    if (!pipeline || m_pipelines.count(pipeline->getName())) return false;
    m_pipelines.emplace(pipeline->getName(), keep);
    return true;
}

RenderPipeline* RenderPipelineManager::getRenderPipeline(const std::string& name) const {
    auto it = m_pipelines.find(name);
    return it == m_pipelines.end() ? nullptr : it->second.get();
}

}  // namespace VRC
