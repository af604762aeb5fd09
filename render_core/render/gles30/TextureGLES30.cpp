#include "render_core/render/gles30/TextureGLES30.h"

namespace VRC {

bool TextureGLES30::isValid() {
    if (m_needsRecreate) recreateHWTexture();
    return glValid();
}

}  // namespace VRC
