#include "render_core/core/RenderTarget.h"

namespace VRC {

void TextureTarget::setTexture(Texture* texture) {
    if (!texture) return;
    if (texture == m_texture.get() && texture->getWidth() == m_width &&
        texture->getHeight() == m_height)
        return;
    m_texture = texture;
    m_width = texture->getWidth();
    m_height = texture->getHeight();
    m_dirty = true;
}

}  // namespace VRC
