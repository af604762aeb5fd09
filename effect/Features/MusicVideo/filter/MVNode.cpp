#include "effect/Features/MusicVideo/filter/MVNode.h"

#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "render_core/core/Texture.h"

namespace VQE {

void MVRenderingNode::draw(VRC::CBundle& bundle) {
    if (m_protocol) m_protocol->processNewFrame(bundle, 0);
}

VRC::Texture* MVRenderingNode::getOutputTexture() { return m_protocol ? m_protocol->getOutputTexture() : nullptr; }

void MVRenderingNode::setInputTexture(VRC::Texture* texture, int index) {
    if (m_protocol) m_protocol->setInputTexture(texture, index);
}

bool MVRenderingNode::checkRenderingEnv(const VRC::Viewport& viewport) {
    if (!m_protocol || !m_protocol->checkRenderEnv(viewport, VRC::SharePtr<VRC::Texture>(m_outputTexture)))
        return false;
    // A target the protocol already had under its name keeps its own texture;
    // the node's texture is where this node must draw.
    if (m_outputTexture && m_protocol->getOutputTexture() != m_outputTexture) m_protocol->setOutputTexture(m_outputTexture);
    return true;
}

VRC::Viewport MVRenderingNode::getViewport() { return m_protocol ? m_protocol->getViewport() : VRC::Viewport(); }

void MVRenderingNode::setOutputTexture(VRC::Texture* texture) {
    if (!texture && m_outputTexture && m_protocol) m_protocol->setPipelineDirty();
    m_outputTexture = texture;
}

}  // namespace VQE
