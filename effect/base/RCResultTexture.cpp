#include "effect/base/RCResultTexture.h"

#include "render_core/core/Texture.h"

namespace VQE {

RCResultTexture::RCResultTexture(const std::string& name, const vqe_rectf_t& region, float width,
                                 float height)
    : RCResultBase(name), m_region(region), m_width(width), m_height(height) {}

RCResultTexture::~RCResultTexture() {
    if (m_registered) releaseTexture();
    m_texture.reset();
}

VRC::SharePtr<VRC::Texture> RCResultTexture::getTexturePtr() { return m_texture; }

void RCResultTexture::setTexture(VRC::Texture* texture, VRC::PixelFormat format) {
    m_format = format;
    m_texture = texture;
}

void RCResultTexture::releaseTexture() {
    // Only the engine's device view is released here; without the scene engine
    // there is none.
    m_registered = false;
}

void RCResultTexture::aliasRCResult(const std::string& /*newName*/) {}

int RCResultTexture::toDeviceFormat(int renderCoreFormat) {
    switch (renderCoreFormat) {
        case 3: return 43;
        case 7: return 1;
        default: return 29;
    }
}

int RCResultTexture::fromDeviceFormat(int deviceFormat) {
    switch (deviceFormat) {
        case 43: return 3;
        case 1: return 7;
        default: return 4;
    }
}

}  // namespace VQE
