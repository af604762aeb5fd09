#include "platform/metal/Texture.h"

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/metal/Device.h"

namespace platform::mtl {

namespace {

unsigned targetOf(TextureType type) {
    switch (type) {
    case TextureType::Type1D:
    case TextureType::Type2D: return GL_TEXTURE_2D;
    case TextureType::Type1DArray:
    case TextureType::Type2DArray: return GL_TEXTURE_2D_ARRAY;
    case TextureType::Type2DMultisample: return GL_TEXTURE_2D_MULTISAMPLE;
    case TextureType::TypeCube: return GL_TEXTURE_CUBE_MAP;
    case TextureType::TypeCubeArray: return GL_TEXTURE_CUBE_MAP_ARRAY;
    case TextureType::Type3D: return GL_TEXTURE_3D;
    }
    return 0;
}

int channelsOf(unsigned format) {
    switch (format) {
    case GL_RED:
    case GL_RED_INTEGER:
    case GL_LUMINANCE:
    case GL_ALPHA: return 1;
    case GL_LUMINANCE_ALPHA:
    case GL_RG:
    case GL_RG_INTEGER: return 2;
    case GL_RGB:
    case GL_RGB_INTEGER: return 3;
    default: return 4;
    }
}

uint16_t floatToHalf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    uint32_t sign = (bits >> 16) & 0x8000u;
    int exponent = static_cast<int>((bits >> 23) & 0xff) - 127 + 15;
    uint32_t mantissa = bits & 0x7fffffu;
    if (((bits >> 23) & 0xff) == 0xff) return static_cast<uint16_t>(sign | 0x7c00u | (mantissa ? 0x200u : 0));
    if (exponent >= 31) return static_cast<uint16_t>(sign | 0x7c00u);
    if (exponent <= 0) {
        if (exponent < -10) return static_cast<uint16_t>(sign);
        mantissa |= 0x800000u;
        uint32_t shift = static_cast<uint32_t>(14 - exponent);
        uint32_t half = mantissa >> shift;
        if ((mantissa >> (shift - 1)) & 1u) ++half;  // round half up
        return static_cast<uint16_t>(sign | half);
    }
    uint32_t half = sign | (static_cast<uint32_t>(exponent) << 10) | (mantissa >> 13);
    if (mantissa & 0x1000u) ++half;
    return static_cast<uint16_t>(half);
}

void swapRedBlue(uint8_t* row, int pixels) {
    for (int i = 0; i < pixels; ++i) std::swap(row[i * 4], row[i * 4 + 2]);
}

}  // namespace

TextureDescriptor TextureDescriptor::texture2D(unsigned pixelFormat, int width, int height, bool mipmapped) {
    TextureDescriptor d;
    d.pixelFormat = pixelFormat;
    d.width = width;
    d.height = height;
    if (mipmapped) d.mipmapLevelCount = 1 + static_cast<int>(std::floor(std::log2(std::max(std::max(width, height), 1))));
    return d;
}

TextureDescriptor TextureDescriptor::textureCube(unsigned pixelFormat, int size, bool mipmapped) {
    TextureDescriptor d = texture2D(pixelFormat, size, size, mipmapped);
    d.textureType = TextureType::TypeCube;
    return d;
}

Texture* Texture::create(Device* device, const TextureDescriptor& descriptor) {
    GlFormat gl;
    if (!device || !glFormatOf(descriptor.pixelFormat, gl)) {
        std::fprintf(stderr, "[mtl] newTexture: pixel format %u not supported\n", descriptor.pixelFormat);
        return nullptr;
    }
    TextureDescriptor d = descriptor;
    if (d.textureType == TextureType::Type1D || d.textureType == TextureType::Type1DArray) d.height = 1;
    if (d.textureType != TextureType::Type3D) d.depth = 1;
    bool arrays = d.textureType == TextureType::Type1DArray || d.textureType == TextureType::Type2DArray ||
                  d.textureType == TextureType::TypeCubeArray;
    if (!arrays) d.arrayLength = 1;
    int largest = std::max(std::max(d.width, d.height), d.textureType == TextureType::Type3D ? d.depth : 1);
    int maxLevels = largest > 0 ? 1 + static_cast<int>(std::floor(std::log2(largest))) : 0;
    if (d.width <= 0 || d.height <= 0 || d.depth <= 0 || d.arrayLength <= 0 || d.mipmapLevelCount <= 0 ||
        d.mipmapLevelCount > maxLevels || (d.textureType == TextureType::TypeCube && d.width != d.height)) {
        std::fprintf(stderr, "[mtl] newTexture: size %dx%dx%d, %d layers, %d levels refused\n", d.width, d.height,
                     d.depth, d.arrayLength, d.mipmapLevelCount);
        return nullptr;
    }
    Texture* texture = new Texture(device, d, gl);
    if (!texture->allocate()) {
        texture->release();
        return nullptr;
    }
    device->countAllocation(static_cast<int64_t>(texture->allocatedSize()));
    return texture;
}

Texture* Texture::wrapGl(Device* device, unsigned glName, unsigned pixelFormat, int width, int height,
                         const GlFormat& gl, std::function<void()> onDestroy) {
    GlFormat own;
    if (!device || !glName || !glFormatOf(pixelFormat, own) || width <= 0 || height <= 0) {
        std::fprintf(stderr, "[mtl] texture view of GL texture %u (format %u, %dx%d) refused\n", glName, pixelFormat,
                     width, height);
        return nullptr;
    }
    Texture* texture = new Texture(device, TextureDescriptor::texture2D(pixelFormat, width, height, false), gl);
    texture->m_glName = glName;
    texture->m_glTarget = GL_TEXTURE_2D;
    texture->m_ownsGl = false;
    texture->m_onDestroy = std::move(onDestroy);
    return texture;
}

Texture::Texture(Device* device, const TextureDescriptor& descriptor, const GlFormat& gl)
    : m_device(device), m_desc(descriptor), m_gl(gl), m_glTarget(targetOf(descriptor.textureType)) {
    m_device->retain();
}

Texture::~Texture() {
    if (m_glName && m_ownsGl) {
        m_device->countAllocation(-static_cast<int64_t>(allocatedSize()));
        unsigned name = m_glName;
        m_device->post([name] { glDeleteTextures(1, &name); });
    }
    if (m_onDestroy) m_onDestroy();
    m_device->release();
}

int Texture::layerCount() const {
    switch (m_desc.textureType) {
    case TextureType::TypeCube: return 6;
    case TextureType::TypeCubeArray: return 6 * m_desc.arrayLength;
    default: return m_desc.arrayLength;
    }
}

bool Texture::allocate() {
    bool ok = false;
    m_device->run([this, &ok] {
        while (glGetError() != GL_NO_ERROR) {}
        glGenTextures(1, &m_glName);
        glBindTexture(m_glTarget, m_glName);
        const TextureDescriptor& d = m_desc;
        switch (m_glTarget) {
        case GL_TEXTURE_2D:
        case GL_TEXTURE_CUBE_MAP:
            glTexStorage2D(m_glTarget, d.mipmapLevelCount, m_gl.internalFormat, d.width, d.height);
            break;
        case GL_TEXTURE_2D_MULTISAMPLE:
            glTexStorage2DMultisample(m_glTarget, d.sampleCount, m_gl.internalFormat, d.width, d.height, GL_TRUE);
            break;
        case GL_TEXTURE_3D:
            glTexStorage3D(m_glTarget, d.mipmapLevelCount, m_gl.internalFormat, d.width, d.height, d.depth);
            break;
        default:
            glTexStorage3D(m_glTarget, d.mipmapLevelCount, m_gl.internalFormat, d.width, d.height, layerCount());
            break;
        }
        if (m_glTarget != GL_TEXTURE_2D_MULTISAMPLE) {
            // Platform textures sample with explicit samplers; a sane default keeps
            // an unsampled-level texture complete for GL.
            glTexParameteri(m_glTarget, GL_TEXTURE_MAX_LEVEL, d.mipmapLevelCount - 1);
            if (m_gl.alphaOnly) {
                glTexParameteri(m_glTarget, GL_TEXTURE_SWIZZLE_R, GL_ZERO);
                glTexParameteri(m_glTarget, GL_TEXTURE_SWIZZLE_G, GL_ZERO);
                glTexParameteri(m_glTarget, GL_TEXTURE_SWIZZLE_B, GL_ZERO);
                glTexParameteri(m_glTarget, GL_TEXTURE_SWIZZLE_A, GL_RED);
            }
        }
        glBindTexture(m_glTarget, 0);
        GLenum error = glGetError();
        ok = error == GL_NO_ERROR;
        if (!ok) {
            std::fprintf(stderr, "[mtl] texture storage (format %u, %dx%d) failed: GL error 0x%x\n", d.pixelFormat,
                         d.width, d.height, error);
            glDeleteTextures(1, &m_glName);
            m_glName = 0;
        }
    });
    return ok;
}

size_t Texture::allocatedSize() const {
    size_t total = 0;
    int layers = m_desc.textureType == TextureType::Type3D ? 1 : layerCount();
    for (int level = 0; level < m_desc.mipmapLevelCount; ++level) {
        size_t w = std::max(1, m_desc.width >> level), h = std::max(1, m_desc.height >> level);
        size_t dd = m_desc.textureType == TextureType::Type3D ? std::max(1, m_desc.depth >> level) : 1;
        size_t bytes = m_gl.compressed ? ((w + 3) / 4) * ((h + 3) / 4) * m_gl.blockBytes : w * h * m_gl.bytesPerPixel;
        total += bytes * dd * layers;
    }
    return total * static_cast<size_t>(std::max(1, m_desc.sampleCount));
}

bool Texture::checkRegion(const char* what, const Region& r, int level, int slice) const {
    int w = std::max(1, m_desc.width >> level), h = std::max(1, m_desc.height >> level);
    int dd = m_desc.textureType == TextureType::Type3D ? std::max(1, m_desc.depth >> level) : 1;
    int slices = m_desc.textureType == TextureType::Type3D ? 1 : layerCount();
    bool ok = level >= 0 && level < m_desc.mipmapLevelCount && slice >= 0 && slice < slices && r.origin.x >= 0 &&
              r.origin.y >= 0 && r.origin.z >= 0 && r.size.width > 0 && r.size.height > 0 && r.size.depth > 0 &&
              r.size.width <= w - r.origin.x && r.size.height <= h - r.origin.y && r.size.depth <= dd - r.origin.z &&
              m_desc.textureType != TextureType::Type2DMultisample && m_glName != 0;
    if (!ok)
        std::fprintf(stderr, "[mtl] %s: region (%d,%d,%d %dx%dx%d) level %d slice %d outside the texture refused\n",
                     what, r.origin.x, r.origin.y, r.origin.z, r.size.width, r.size.height, r.size.depth, level, slice);
    return ok;
}

bool Texture::replaceRegion(const Region& region, int level, int slice, const void* bytes, size_t bytesPerRow,
                            size_t bytesPerImage) {
    if (!bytes || !checkRegion("replaceRegion", region, level, slice)) return false;
    const int w = region.size.width, h = region.size.height, dz = region.size.depth;
    size_t rowBytes;
    size_t rows;
    if (m_gl.compressed) {
        rowBytes = static_cast<size_t>((w + 3) / 4) * m_gl.blockBytes;
        rows = static_cast<size_t>((h + 3) / 4);
    } else {
        rowBytes = static_cast<size_t>(w) * m_gl.bytesPerPixel;
        rows = static_cast<size_t>(h);
    }
    if (bytesPerRow < rowBytes || (dz > 1 && bytesPerImage < bytesPerRow * rows)) {
        std::fprintf(stderr, "[mtl] replaceRegion: row stride %zu below %zu bytes refused\n", bytesPerRow, rowBytes);
        return false;
    }
    if (dz == 1) bytesPerImage = bytesPerRow * rows;
    // Tightly packed copy, in GL's channel order.
    std::vector<uint8_t> packed(rowBytes * rows * dz);
    for (int z = 0; z < dz; ++z)
        for (size_t y = 0; y < rows; ++y) {
            uint8_t* dst = packed.data() + (z * rows + y) * rowBytes;
            std::memcpy(dst, static_cast<const uint8_t*>(bytes) + z * bytesPerImage + y * bytesPerRow, rowBytes);
            // GL_BGRA_EXT storage takes the platform's byte order as it is.
            if (m_gl.swapRedBlue && m_gl.format != GL_BGRA_EXT) swapRedBlue(dst, w);
        }
    bool ok = false;
    m_device->run([&] {
        while (glGetError() != GL_NO_ERROR) {}
        glBindTexture(m_glTarget, m_glName);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        GLsizei size = static_cast<GLsizei>(packed.size());
        const int x = region.origin.x, y = region.origin.y;
        if (m_glTarget == GL_TEXTURE_2D || m_glTarget == GL_TEXTURE_CUBE_MAP) {
            unsigned face = m_glTarget == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + slice : GL_TEXTURE_2D;
            if (m_gl.compressed)
                glCompressedTexSubImage2D(face, level, x, y, w, h, m_gl.internalFormat, size, packed.data());
            else
                glTexSubImage2D(face, level, x, y, w, h, m_gl.format, m_gl.type, packed.data());
        } else {
            int z = m_glTarget == GL_TEXTURE_3D ? region.origin.z : slice;
            if (m_gl.compressed)
                glCompressedTexSubImage3D(m_glTarget, level, x, y, z, w, h, dz, m_gl.internalFormat, size, packed.data());
            else
                glTexSubImage3D(m_glTarget, level, x, y, z, w, h, dz, m_gl.format, m_gl.type, packed.data());
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glBindTexture(m_glTarget, 0);
        GLenum error = glGetError();
        ok = error == GL_NO_ERROR;
        if (!ok) std::fprintf(stderr, "[mtl] replaceRegion: GL error 0x%x\n", error);
    });
    return ok;
}

bool Texture::getBytes(void* bytes, size_t bytesPerRow, size_t bytesPerImage, const Region& region, int level,
                       int slice) {
    if (!bytes || !checkRegion("getBytes", region, level, slice)) return false;
    // GL ES reads colour only, in a few format/type pairs: read in the wide
    // form of the format's class and narrow on the CPU.
    enum class Kind { Unorm8, Float, Half, Uint, Sint } kind;
    switch (m_gl.type) {
    case GL_UNSIGNED_BYTE: kind = (m_gl.format == GL_RED_INTEGER || m_gl.format == GL_RG_INTEGER || m_gl.format == GL_RGBA_INTEGER) ? Kind::Uint : Kind::Unorm8; break;
    case GL_FLOAT: kind = Kind::Float; break;
    case GL_HALF_FLOAT: kind = Kind::Half; break;
    case GL_UNSIGNED_SHORT:
    case GL_UNSIGNED_INT: kind = Kind::Uint; break;
    case GL_BYTE: kind = Kind::Sint; break;
    case GL_SHORT:
    case GL_INT: kind = Kind::Sint; break;
    default: kind = Kind::Unorm8; break;
    }
    bool signedNorm = m_gl.type == GL_BYTE && (m_gl.format == GL_RED || m_gl.format == GL_RG || m_gl.format == GL_RGBA);
    if (m_gl.depth || m_gl.stencil || m_gl.compressed || m_gl.bytesPerPixel == 0 || signedNorm ||
        (m_gl.type != GL_UNSIGNED_BYTE && m_gl.type != GL_FLOAT && m_gl.type != GL_HALF_FLOAT &&
         m_gl.type != GL_UNSIGNED_SHORT && m_gl.type != GL_UNSIGNED_INT && m_gl.type != GL_BYTE &&
         m_gl.type != GL_SHORT && m_gl.type != GL_INT)) {
        std::fprintf(stderr, "[mtl] getBytes: pixel format %u cannot be read back here\n", m_desc.pixelFormat);
        return false;
    }
    const int w = region.size.width, h = region.size.height, dz = region.size.depth;
    const size_t rowBytes = static_cast<size_t>(w) * m_gl.bytesPerPixel;
    if (bytesPerRow < rowBytes) {
        std::fprintf(stderr, "[mtl] getBytes: row stride %zu below %zu bytes refused\n", bytesPerRow, rowBytes);
        return false;
    }
    if (dz > 1 && bytesPerImage < bytesPerRow * h) {
        std::fprintf(stderr, "[mtl] getBytes: image stride %zu too small refused\n", bytesPerImage);
        return false;
    }
    const int channels = channelsOf(m_gl.format);
    const size_t channelBytes = m_gl.bytesPerPixel / channels;
    bool ok = true;
    m_device->run([&] {
        while (glGetError() != GL_NO_ERROR) {}
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        std::vector<uint8_t> wide(static_cast<size_t>(w) * h * 16);
        for (int z = 0; z < dz && ok; ++z) {
            if (m_glTarget == GL_TEXTURE_2D)
                glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_glName, level);
            else if (m_glTarget == GL_TEXTURE_CUBE_MAP)
                glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + slice,
                                       m_glName, level);
            else
                glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, m_glName, level,
                                          m_glTarget == GL_TEXTURE_3D ? region.origin.z + z : slice);
            glReadBuffer(GL_COLOR_ATTACHMENT0);
            if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                std::fprintf(stderr, "[mtl] getBytes: pixel format %u cannot be read back here\n", m_desc.pixelFormat);
                ok = false;
                break;
            }
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            switch (kind) {
            case Kind::Unorm8: glReadPixels(region.origin.x, region.origin.y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, wide.data()); break;
            case Kind::Float:
            case Kind::Half: glReadPixels(region.origin.x, region.origin.y, w, h, GL_RGBA, GL_FLOAT, wide.data()); break;
            case Kind::Uint: glReadPixels(region.origin.x, region.origin.y, w, h, GL_RGBA_INTEGER, GL_UNSIGNED_INT, wide.data()); break;
            case Kind::Sint: glReadPixels(region.origin.x, region.origin.y, w, h, GL_RGBA_INTEGER, GL_INT, wide.data()); break;
            }
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            uint8_t* image = static_cast<uint8_t*>(bytes) + z * bytesPerImage;
            const size_t wideTexel = kind == Kind::Unorm8 ? 4 : 16;
            for (int y = 0; y < h; ++y) {
                uint8_t* dst = image + y * bytesPerRow;
                const uint8_t* src = wide.data() + static_cast<size_t>(y) * w * wideTexel;
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < channels; ++c) {
                        const uint8_t* s = src + x * wideTexel + (kind == Kind::Unorm8 ? c : c * 4);
                        uint8_t* d = dst + (x * channels + c) * channelBytes;
                        if (kind == Kind::Unorm8) {
                            *d = *s;
                        } else if (kind == Kind::Half) {
                            float f;
                            std::memcpy(&f, s, 4);
                            uint16_t half = floatToHalf(f);
                            std::memcpy(d, &half, 2);
                        } else {
                            // Little-endian narrowing keeps the low bytes of the 32-bit value.
                            std::memcpy(d, s, channelBytes);
                        }
                    }
                if (m_gl.swapRedBlue) swapRedBlue(dst, w);
            }
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            std::fprintf(stderr, "[mtl] getBytes: GL error 0x%x\n", error);
            ok = false;
        }
    });
    return ok;
}

}  // namespace platform::mtl
