#pragma once
// The GL work shared by the GLES 2 and GLES 3 texture twins (internal to the
// back ends).  The public classes TextureGLES20 / TextureGLES30 and their 2D,
// cube and 3D subclasses pick the pieces their version uses.
#include <string>
#include <vector>

#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

#include <unordered_set>

namespace VRC {

struct GLPixelFormat {
    unsigned char bits = 0;
    unsigned int internalFormat = 0;
    unsigned int format = 0;
    unsigned int type = 0;
};
GLPixelFormat glPixelFormat(bool gles3, PixelFormat format);

class GLTextureCommon : public Texture {
public:
    ~GLTextureCommon() override;

protected:
    GLTextureCommon(const std::string& name, TextureType type, bool gles3, bool useNativeBuffer);

    const char* className() const;
    bool nativeBacked(PixelFormat format, bool mipmap) const {
        return format == PF_RGBA8 && m_useNativeBuffer && !mipmap;
    }
    void account(bool add, PixelFormat format, unsigned w, unsigned h, bool mipmap, int count);

    // 2D
    bool init2D(const void* data, PixelFormat format, unsigned width, unsigned height,
                bool mipmap);
    bool create2DObject(bool mipmap);
    bool update2D(const void* data, bool mipmap);
    void release2D();
    void recreate2D();
    // Frees the owned 2D texture (with its native buffer when it has one) and
    // forgets its name; the caller has checked that it owns a live texture.
    void freeOwned2D();
    bool glValid();

    // Keeps the image's path and initialises from its pixels through initWithData.
    bool initFromImage(Image* image, PixelFormat format, bool mipmap);

    // Cube
    bool initCube(const std::vector<void*>& faces, PixelFormat format, unsigned size);

    // 3D
    bool init3D(const void* data, PixelFormat format, unsigned width, unsigned height,
                unsigned depth, bool mipmap);
    void update3D(const void* data);

    bool m_gles3;
    bool m_useNativeBuffer;
    unsigned m_width = 0;
    unsigned m_height = 0;
    unsigned m_depth = 0;
};

// The 2D texture of a GLES version (optionally backed by a native pixel
// buffer); Base is that version's texture class.
template <class Base>
class GLTexture2D : public Base {
public:
    GLTexture2D(const std::string& name, bool useNativeBuffer)
        : Base(name, TT_2D, useNativeBuffer) {
        this->m_depth = 32;
    }
    unsigned getWidth() const override { return this->m_width; }
    unsigned getHeight() const override { return this->m_height; }
    unsigned getDepth() const override { return this->m_depth; }
    bool initWithImage(Image* image, PixelFormat format, bool mipmap) override {
        return this->initFromImage(image, format, mipmap);
    }
    bool initWithData(const void* data, PixelFormat format, unsigned width, unsigned height,
                      bool mipmap, unsigned depth) override {
        (void)depth;
        return this->init2D(data, format, width, height, mipmap);
    }

    void setDepth(unsigned depth) override { this->m_depth = depth; }
    void setWidth(unsigned width) override { this->m_width = width; }
    void setHeight(unsigned height) override { this->m_height = height; }
    void adoptExternalTexture(unsigned id, unsigned width, unsigned height, PixelFormat format) override {
        if (this->m_ownsTexture && this->m_texture != 0 && this->m_texture != id) {
            this->account(false, this->m_pixelFormat, this->m_width, this->m_height, this->m_mipmapped, 1);
            this->freeOwned2D();
        }
        Texture::adoptExternalTexture(id, width, height, format);
    }
};

// The cube map of a GLES version; Base is that version's texture class.
template <class Base>
class GLTextureCube : public Base {
public:
    explicit GLTextureCube(const std::string& name) : Base(name, TT_CUBE) {}
    unsigned getWidth() const override { return this->m_width; }
    // Faces missing from the list (or null) are allocated without data.
    bool initWithDataList(const std::vector<void*>& faces, unsigned long count,
                          PixelFormat format, unsigned size) override {
        (void)count;
        return this->initCube(faces, format, size);
    }
    void setWidth(unsigned width) override { this->m_width = width; }
};

class GLTextureManagerCommon : public TextureManager {
public:
    ~GLTextureManagerCommon() override;
    void flushTextureCache() override;
    Texture* doCreate(const std::string& name, TextureType type, PixelFormat format) override;
    bool isTextureFormatSupport(PixelFormat format) const;
    bool useNativeBuffer() const { return m_useNativeBuffer; }
    platform::cv::TextureCache* textureCache() const { return m_textureCache; }

protected:
    GLTextureManagerCommon(bool useNativeBuffer, bool gles3);

    bool m_useNativeBuffer;
    platform::cv::TextureCache* m_textureCache = nullptr;
    std::unordered_set<int> m_supportedFormats;
    bool m_gles3;
};

}  // namespace VRC
