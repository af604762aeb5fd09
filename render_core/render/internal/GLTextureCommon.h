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
    bool glValid();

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
