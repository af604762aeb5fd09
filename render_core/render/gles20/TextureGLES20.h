#pragma once
// OpenGL ES 2 textures: the version base, 2D textures (optionally backed by a
// native pixel buffer), cube maps.  Created by
// TextureManagerGLES20; GL thread only.
#include <string>
#include <vector>

#include "render_core/render/internal/GLTextureCommon.h"

namespace VRC {

class TextureGLES20 : public GLTextureCommon {
public:
    explicit TextureGLES20(const std::string& name, TextureType type = TT_2D,
                          bool useNativeBuffer = false)
        : GLTextureCommon(name, type, false, useNativeBuffer) {}
    bool isValid() override;
};

class Texture2DGLES20 : public GLTexture2D<TextureGLES20> {
public:
    using GLTexture2D<TextureGLES20>::GLTexture2D;
};

class TextureCubeGLES20 : public GLTextureCube<TextureGLES20> {
public:
    using GLTextureCube<TextureGLES20>::GLTextureCube;
};


// Makes OpenGL ES 2 textures and filters out compressed formats the device
// cannot sample.  With native buffers on, RGBA8 2D textures without mipmaps are
// backed by a platform pixel buffer shared with the GL texture.
class TextureManagerGLES20 : public GLTextureManagerCommon {
public:
    explicit TextureManagerGLES20(bool useNativeBuffer)
        : GLTextureManagerCommon(useNativeBuffer, false) {}
};

}  // namespace VRC
