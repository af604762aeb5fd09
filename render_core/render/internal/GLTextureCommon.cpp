#include "render_core/render/internal/GLTextureCommon.h"

#include <GLES3/gl3.h>

#include <cstring>

#include "foundation/log/VQELog.h"
#include "platform/corevideo/PixelBuffer.h"
#include "render_core/render/gles20/GLFormat.h"
#include "render_core/render/gles20/TextureGLES20.h"
#include "render_core/render/gles30/GLFormat30.h"
#include "render_core/render/gles30/TextureGLES30.h"
#include "render_core/util/debug/MemoryInfo.h"
#include "render_core/util/image/Image.h"

namespace VRC {

GLPixelFormat glPixelFormat(bool gles3, PixelFormat format) {
    GLPixelFormat out;
    if (gles3) {
        unsigned int extra = 0;
        GLFormat30::ToGLFormat(format, out.bits, out.internalFormat, out.format, out.type, extra);
    } else {
        GLFormat::ToGLFormat(format, out.bits, out.internalFormat, out.format, out.type);
    }
    return out;
}

namespace {
void check(const char* label) { checkGLError(label); }

// Bytes of a compressed image: whole 4x4 blocks, as GL requires.
GLsizei compressedSize(unsigned bits, unsigned w, unsigned h, unsigned d) {
    const uint64_t blocks = static_cast<uint64_t>((w + 3) / 4) * ((h + 3) / 4) * d;
    return static_cast<GLsizei>(blocks * 16 * bits / 8);
}
}  // namespace

GLTextureCommon::GLTextureCommon(const std::string& name, TextureType type, bool gles3,
                                 bool useNativeBuffer)
    : Texture(name), m_gles3(gles3), m_useNativeBuffer(useNativeBuffer) {
    m_textureType = type;
}

const char* GLTextureCommon::className() const {
    return m_gles3 ? "Texture2DGLES30" : "Texture2DGLES20";
}

void GLTextureCommon::account(bool add, PixelFormat format, unsigned w, unsigned h, bool mipmap,
                              int count) {
    MemoryInfo* info = MemoryInfo::getInstance();
    if (add) {
        info->addGpuTextureSize(this, format, static_cast<int>(w), static_cast<int>(h), m_name,
                                mipmap, count);
    } else {
        info->minusGpuTextureSize(this, format, static_cast<int>(w), static_cast<int>(h), m_name,
                                  mipmap, count);
    }
}

GLTextureCommon::~GLTextureCommon() {
    // Accounting first (most derived step), then the GL object.
    const bool isTexture = m_texture != 0 && glIsTexture(m_texture);
    switch (m_textureType) {
        case TT_2D:
            if (m_ownsTexture) {
                if (m_gles3 && m_nativeBuffer && nativeBacked(m_pixelFormat, m_mipmapped)) {
                    if (m_nativeBuffer->retainCount() == 1)
                        account(false, m_pixelFormat, m_width, m_height, m_mipmapped, 1);
                } else if (isTexture) {
                    account(false, m_pixelFormat, m_width, m_height, m_mipmapped, 1);
                }
            }
            break;
        case TT_CUBE:
            if (m_ownsTexture && m_width > 0) account(false, m_pixelFormat, m_width, m_width, false, 6);
            break;
        case TT_3D:
            if (m_ownsTexture && isTexture)
                account(false, m_pixelFormat, m_width, m_height, false, static_cast<int>(m_depth));
            break;
        default: break;
    }
    if (m_ownsTexture) {
        if (m_textureType == TT_2D && m_pixelFormat == PF_RGBA8 && m_nativeBuffer) {
            // The GL texture belongs to the texture cache; it goes with the buffer.
            m_nativeBuffer->release();
            m_nativeBuffer = nullptr;
        } else if (isTexture) {
            glDeleteTextures(1, &m_texture);
            check("glDeleteTextures");
        }
        m_texture = 0;
    }
}

bool GLTextureCommon::initFromImage(Image* image, PixelFormat format, bool mipmap) {
    if (!image) return false;
    m_sourcePath = image->getPath();
    return initWithData(image->getData(), format, static_cast<unsigned>(image->getWidth()),
                        static_cast<unsigned>(image->getHeight()), mipmap, 0);
}

bool GLTextureCommon::glValid() { return m_texture != 0 && glIsTexture(m_texture); }

bool GLTextureCommon::init2D(const void* data, PixelFormat format, unsigned width,
                             unsigned height, bool mipmap) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool redefine = format != m_pixelFormat || width != m_width || height != m_height ||
                          mipmap != m_mipmapped || m_texture == 0 ||
                          (m_gles3 && m_needsRecreate);
    if (redefine) {
        if (m_texture != 0 && glIsTexture(m_texture) && m_ownsTexture) {
            account(false, m_pixelFormat, m_width, m_height, m_mipmapped, 1);
            freeOwned2D();
        }
        m_pixelFormat = format;
        m_width = width;
        m_height = height;
        m_mipmapped = mipmap;
        m_needsRecreate = false;
        checkCompressed();
        m_sampler = SamplerRecord();
        if (nativeBacked(format, mipmap)) {
            m_nativeBuffer = createCVPixelBuffer(static_cast<int>(width), static_cast<int>(height),
                                                 platform::cv::kPixelFormat32BGRA, nullptr);
            if (!m_nativeBuffer) {
                VQE_LOG(6, "%s::createCVPixelBuffer fail!", className());
                return false;
            }
            m_texture = createTextureFromNativeBuffer(m_nativeBuffer, GL_LINEAR, GL_LINEAR,
                                                      GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
            if (m_texture == 0) {
                m_nativeBuffer->release();
                m_nativeBuffer = nullptr;
                VQE_LOG(6, "%s::createTextureFrom CVPixelBuffer fail!", className());
                return false;
            }
            account(true, format, width, height, mipmap, 1);
            m_ownsTexture = true;
        } else {
            if (!create2DObject(mipmap)) return false;
            account(true, format, width, height, mipmap, 1);
        }
    }
    if (m_nativeBuffer && nativeBacked(m_pixelFormat, m_mipmapped)) {
        if (data) writeRgbaIntoNativeBuffer(m_nativeBuffer, data);
        return true;
    }
    return update2D(data, mipmap);
}

bool GLTextureCommon::create2DObject(bool mipmap) {
    glGenTextures(1, &m_texture);
    check("glGenTextures");
    if (m_texture == 0) {
        VQE_LOG(m_gles3 ? 3 : 6, "%s::createHWTexture fail!", className());
        return false;
    }
    m_ownsTexture = true;
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    (m_gles3 && mipmap) ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    check("createHWTexture");
    return true;
}

bool GLTextureCommon::update2D(const void* data, bool mipmap) {
    glBindTexture(GL_TEXTURE_2D, m_texture);
    const GLPixelFormat gl = glPixelFormat(m_gles3, m_pixelFormat);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (m_width > static_cast<unsigned>(maxSize) || m_height > static_cast<unsigned>(maxSize)) {
        VQE_LOG(6, "%s::updateHWTexture fail\xEF\xBC\x81Width or height is greater than maxSize %d",
                className(), maxSize);
        glBindTexture(GL_TEXTURE_2D, 0);
        return false;
    }
    bool ok = true;
    if (!m_compressed) {
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(gl.internalFormat),
                     static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height), 0, gl.format,
                     gl.type, data);
        ok = checkGLError("glTexImage2D") == 0;
        if (mipmap) glGenerateMipmap(GL_TEXTURE_2D);
    } else if (m_gles3) {
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, gl.internalFormat, static_cast<GLsizei>(m_width),
                               static_cast<GLsizei>(m_height), 0,
                               compressedSize(gl.bits, m_width, m_height, 1), data);
        ok = checkGLError("glCompressedTexImage2D") == 0;
    } else {
        // The GLES 2 path has no compressed upload; saying so beats a texture
        // that silently has no storage.
        VQE_LOG(6, "Texture2DGLES20::updateHWTexture: compressed format %d is not uploaded",
                static_cast<int>(m_pixelFormat));
        ok = false;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return ok;
}

void GLTextureCommon::freeOwned2D() {
    if (m_nativeBuffer && nativeBacked(m_pixelFormat, m_mipmapped)) {
        m_nativeBuffer->release();
        m_nativeBuffer = nullptr;
    } else {
        glDeleteTextures(1, &m_texture);
        check("glDeleteTextures");
    }
    m_texture = 0;
    m_ownsTexture = false;
}

void GLTextureCommon::release2D() {
    if (m_needsRecreate) return;
    if (m_texture != 0 && glIsTexture(m_texture) && m_ownsTexture) {
        freeOwned2D();
        m_needsRecreate = true;
        m_sampler = SamplerRecord();
        account(false, m_pixelFormat, m_width, m_height, m_mipmapped, 1);
    }
}

void GLTextureCommon::recreate2D() {
    if (m_needsRecreate && m_texture == 0 && !m_ownsTexture) {
        init2D(nullptr, m_pixelFormat, m_width, m_height, m_mipmapped);
    }
    m_needsRecreate = false;
}

bool GLTextureCommon::initCube(const std::vector<void*>& faces, PixelFormat format,
                               unsigned size) {
    if (m_ownsTexture && m_texture != 0) {
        // A second definition replaces the first instead of leaking it.
        account(false, m_pixelFormat, m_width, m_width, false, 6);
        glDeleteTextures(1, &m_texture);
        m_texture = 0;
    }
    m_pixelFormat = format;
    checkCompressed();
    m_width = size;
    glGenTextures(1, &m_texture);
    m_ownsTexture = true;
    m_sampler = SamplerRecord();
    glBindTexture(GL_TEXTURE_CUBE_MAP, m_texture);
    const GLPixelFormat gl = glPixelFormat(m_gles3, format);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (unsigned i = 0; i < 6; ++i) {
        const void* face = i < faces.size() ? faces[i] : nullptr;
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, 0, static_cast<GLint>(gl.internalFormat),
                     static_cast<GLsizei>(size), static_cast<GLsizei>(size), 0, gl.format, gl.type,
                     face);
        check("glTexImage2D(cube face)");
        account(true, format, size, size, false, 1);
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return true;
}

bool GLTextureCommon::init3D(const void* data, PixelFormat format, unsigned width,
                             unsigned height, unsigned depth, bool mipmap) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (format != m_pixelFormat || width != m_width || height != m_height || depth != m_depth ||
        m_texture == 0) {
        if (m_texture != 0 && glIsTexture(m_texture) && m_ownsTexture) {
            account(false, m_pixelFormat, m_width, m_height, false, static_cast<int>(m_depth));
            glDeleteTextures(1, &m_texture);
            m_texture = 0;
            m_ownsTexture = false;
        }
        m_pixelFormat = format;
        m_width = width;
        m_height = height;
        m_depth = depth;
        m_mipmapped = mipmap;
        checkCompressed();
        m_sampler = SamplerRecord();
        glGenTextures(1, &m_texture);
        if (m_texture == 0) {
            VQE_LOG(3, "Texture2DGLES30::createHWTexture fail!");
            return false;
        }
        m_ownsTexture = true;
        glBindTexture(GL_TEXTURE_3D, m_texture);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_3D, 0);
        account(true, format, width, height, false, static_cast<int>(depth));
    }
    update3D(data);
    return true;
}

void GLTextureCommon::update3D(const void* data) {
    glBindTexture(GL_TEXTURE_3D, m_texture);
    const GLPixelFormat gl = glPixelFormat(true, m_pixelFormat);
    if (m_compressed) {
        glCompressedTexImage3D(GL_TEXTURE_3D, 0, gl.internalFormat, static_cast<GLsizei>(m_width),
                               static_cast<GLsizei>(m_height), static_cast<GLsizei>(m_depth), 0,
                               compressedSize(gl.bits, m_width, m_height, m_depth), data);
    } else {
        glTexImage3D(GL_TEXTURE_3D, 0, static_cast<GLint>(gl.internalFormat),
                     static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height),
                     static_cast<GLsizei>(m_depth), 0, gl.format, gl.type, data);
    }
    check("glTexImage3D");
    glBindTexture(GL_TEXTURE_3D, 0);
}

// ---- manager ---------------------------------------------------------------

GLTextureManagerCommon::GLTextureManagerCommon(bool useNativeBuffer, bool gles3)
    : m_useNativeBuffer(useNativeBuffer), m_gles3(gles3) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &count);
    if (count > 0) {
        std::vector<GLint> formats(static_cast<size_t>(count));
        glGetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, formats.data());
        m_supportedFormats.insert(formats.begin(), formats.end());
    }
}

GLTextureManagerCommon::~GLTextureManagerCommon() {
    // Textures first: their buffers hand GL textures back to the cache.
    clear();
    if (m_textureCache) {
        m_textureCache->flush();
        m_textureCache->release();
        m_textureCache = nullptr;
    }
}

void GLTextureManagerCommon::flushTextureCache() {
    if (m_useNativeBuffer && m_textureCache) m_textureCache->flush();
}

bool GLTextureManagerCommon::isTextureFormatSupport(PixelFormat format) const {
    if (!Texture::isFormatCompressed(format)) return true;
    const GLPixelFormat gl = glPixelFormat(m_gles3, format);
    return m_supportedFormats.count(static_cast<int>(gl.internalFormat)) > 0;
}

Texture* GLTextureManagerCommon::doCreate(const std::string& name, TextureType type,
                                          PixelFormat format) {
    if (!isTextureFormatSupport(format)) {
        VQE_LOG(6,
                "%s::doCreate error: format not support for this device. format--> %d.",
                m_gles3 ? "TextureManagerGLES30" : "TextureManagerGLES20",
                static_cast<int>(format));
        return nullptr;
    }
    if (m_useNativeBuffer && !m_textureCache) {
        m_textureCache = platform::cv::TextureCache::create();
        if (!m_textureCache) VQE_LOG(6, "Failed to create OpenGL ES Texture Cache");
    }
    Texture* texture = nullptr;
    switch (type) {
        case TT_CUBE:
            texture = m_gles3 ? static_cast<Texture*>(new TextureCubeGLES30(name))
                              : static_cast<Texture*>(new TextureCubeGLES20(name));
            break;
        case TT_3D:
            if (m_gles3) texture = new Texture3DGLES30(name);
            break;
        case TT_2D:
            texture = m_gles3
                          ? static_cast<Texture*>(new Texture2DGLES30(name, m_useNativeBuffer))
                          : static_cast<Texture*>(new Texture2DGLES20(name, m_useNativeBuffer));
            texture->setTextureCache(m_textureCache);
            break;
        default: break;
    }
    return texture;
}

}  // namespace VRC
