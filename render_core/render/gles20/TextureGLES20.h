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

class Texture2DGLES20 : public TextureGLES20 {
public:
    Texture2DGLES20(const std::string& name, bool useNativeBuffer)
        : TextureGLES20(name, TT_2D, useNativeBuffer) {
        m_depth = 32;
    }
    unsigned getWidth() const override { return m_width; }
    unsigned getHeight() const override { return m_height; }
    unsigned getDepth() const override { return m_depth; }
    bool initWithImage(Image* image, PixelFormat format, bool mipmap) override;
    bool initWithData(const void* data, PixelFormat format, unsigned width, unsigned height,
                      bool mipmap, unsigned depth) override {
        (void)depth;
        return init2D(data, format, width, height, mipmap);
    }

    void setDepth(unsigned depth) override { m_depth = depth; }
    void setWidth(unsigned width) override { m_width = width; }
    void setHeight(unsigned height) override { m_height = height; }
};

class TextureCubeGLES20 : public TextureGLES20 {
public:
    explicit TextureCubeGLES20(const std::string& name) : TextureGLES20(name, TT_CUBE) {}
    unsigned getWidth() const override { return m_width; }
    // Faces missing from the list (or null) are allocated without data.
    bool initWithDataList(const std::vector<void*>& faces, unsigned long count,
                          PixelFormat format, unsigned size) override {
        (void)count;
        return initCube(faces, format, size);
    }
    void setWidth(unsigned width) override { m_width = width; }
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
