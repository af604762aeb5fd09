#pragma once
// The texture bound to one sampler uniform of a render state, with its filter
// and wrap modes.  Reference counted; shared between render states and the
// clones queued commands keep.
#include <string>

#include "render_core/core/SharePtr.h"
#include "render_core/core/Texture.h"
#include "render_core/core/Uniform.h"

namespace VRC {

class TextureState : public Uniform {
public:
    explicit TextureState(const std::string& name);
    static TextureState* create(Texture* texture, const char* name);
    static TextureState* create(Texture* texture, const std::string& name);
    Uniform* clone() override;

    void setTexture(Texture* texture);
    Texture* getTexture() const { return m_texture.get(); }
    void setFilterMode(FilterMode min, FilterMode mag, FilterMode mip);
    void setWrapMode(WrapMode s, WrapMode t, WrapMode r);
    void getFilterMode(FilterMode& min, FilterMode& mag, FilterMode& mip) const;
    void getWrapMode(WrapMode& s, WrapMode& t, WrapMode& r) const;

    SharePtr<Texture> m_texture;
    FilterMode m_minFilter = FM_LINEAR;
    FilterMode m_magFilter = FM_LINEAR;
    FilterMode m_mipFilter = FM_LINEAR;
    bool m_filterChanged = false;
    WrapMode m_wrapS = WM_CLAMP;
    WrapMode m_wrapT = WM_CLAMP;
    WrapMode m_wrapR = WM_CLAMP;
    bool m_wrapChanged = false;
};

}  // namespace VRC
