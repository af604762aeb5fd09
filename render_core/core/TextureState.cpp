#include "render_core/core/TextureState.h"

namespace VRC {

TextureState::TextureState(const std::string& name) : Uniform(name) { m_type = DT_TEXTURE; }

TextureState* TextureState::create(Texture* texture, const char* name) {
    return create(texture, std::string(name ? name : ""));
}

TextureState* TextureState::create(Texture* texture, const std::string& name) {
    auto* state = new TextureState(name);
    state->setTexture(texture);
    return state;
}

Uniform* TextureState::clone() {
    auto* copy = new TextureState(m_name);
    copy->m_texture = m_texture;
    copy->m_dynamic = m_dynamic;
    copy->m_minFilter = m_minFilter;
    copy->m_magFilter = m_magFilter;
    copy->m_mipFilter = m_mipFilter;
    copy->m_wrapS = m_wrapS;
    copy->m_wrapT = m_wrapT;
    copy->m_wrapR = m_wrapR;
    copy->m_filterChanged = true;
    copy->m_wrapChanged = true;
    return copy;
}

void TextureState::setTexture(Texture* texture) {
    m_texture = texture;
    m_filterChanged = true;
    m_wrapChanged = true;
}

void TextureState::setFilterMode(FilterMode min, FilterMode mag, FilterMode mip) {
    m_minFilter = min;
    m_magFilter = mag;
    m_mipFilter = mip;
    m_filterChanged = true;
}

void TextureState::setWrapMode(WrapMode s, WrapMode t, WrapMode r) {
    m_wrapS = s;
    m_wrapT = t;
    m_wrapR = r;
    m_wrapChanged = true;
}

void TextureState::getFilterMode(FilterMode& min, FilterMode& mag, FilterMode& mip) const {
    min = m_minFilter;
    mag = m_magFilter;
    mip = m_mipFilter;
}

void TextureState::getWrapMode(WrapMode& s, WrapMode& t, WrapMode& r) const {
    s = m_wrapS;
    t = m_wrapT;
    r = m_wrapR;
}

}  // namespace VRC
