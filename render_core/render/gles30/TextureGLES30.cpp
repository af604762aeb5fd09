#include "render_core/render/gles30/TextureGLES30.h"

#include "render_core/util/image/Image.h"

namespace VRC {

bool TextureGLES30::isValid() {
    if (m_needsRecreate) recreateHWTexture();
    return glValid();
}

bool Texture2DGLES30::initWithImage(Image* image, PixelFormat format, bool mipmap) {
    if (!image) return false;
    m_sourcePath = image->getPath();
    return initWithData(image->getData(), format, static_cast<unsigned>(image->getWidth()),
                        static_cast<unsigned>(image->getHeight()), mipmap, 0);
}

}  // namespace VRC
