#include "render_core/core/FrameBuffer.h"

namespace VRC {

void FrameBuffer::attach(unsigned index, SharePtr<RenderTarget> target) {
    if (!target) return;
    if (index == 8) {
        m_renderPass.m_depthStencilTarget = target;
    } else if (index < 8) {
        auto& list = m_renderPass.m_colorTargets;
        if (list.size() <= index) list.resize(index + 1);
        list[index] = target;
    }
}

void FrameBuffer::detach(unsigned index) {
    if (index == 8) {
        m_renderPass.m_depthStencilTarget.reset();
    } else if (index < m_renderPass.m_colorTargets.size()) {
        m_renderPass.m_colorTargets[index].reset();
    }
}

bool FrameBuffer::applyRenderPass(const RenderPass& pass, unsigned previousFramebufferId) {
    m_renderPass = pass;
    return bind(previousFramebufferId);
}

RenderTarget* FrameBuffer::getAttachedTarget(unsigned index) const {
    if (index == 8) return m_renderPass.m_depthStencilTarget.get();
    if (index < m_renderPass.m_colorTargets.size()) return m_renderPass.m_colorTargets[index].get();
    return nullptr;
}

}  // namespace VRC
