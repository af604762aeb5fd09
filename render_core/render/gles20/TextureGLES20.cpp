#include "render_core/render/gles20/TextureGLES20.h"

namespace VRC {

bool TextureGLES20::isValid() {
    return glValid();
}

}  // namespace VRC
