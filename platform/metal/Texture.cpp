#include "platform/metal/Texture.h"

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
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
    case TextureType::TypeTextureBuffer: return GL_TEXTURE_BUFFER;
    }
    return 0;
}

bool isIntegerFormat(unsigned format) {
    return format == GL_RED_INTEGER || format == GL_RG_INTEGER || format == GL_RGB_INTEGER ||
           format == GL_RGBA_INTEGER;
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
    if (gl.norm16 && !device->supportsNorm16()) {
        std::fprintf(stderr, "[mtl] newTexture: pixel format %u needs GL_EXT_texture_norm16, which this GL lacks\n",
                     descriptor.pixelFormat);
        return nullptr;
    }
    TextureDescriptor d = descriptor;
    if (d.textureType == TextureType::TypeTextureBuffer) {
        // GL's buffer texture formats: no packed, normalised-signed, sRGB, depth or compressed storage.
        const bool integer = isIntegerFormat(gl.format);
        const bool bufferable = !gl.compressed && !gl.depth && !gl.stencil && !gl.norm16 && !gl.alphaOnly &&
                                gl.internalFormat != GL_SRGB8_ALPHA8 && gl.format != GL_RGB &&
                                gl.format != GL_RGB_INTEGER &&
                                (gl.type == GL_UNSIGNED_BYTE || gl.type == GL_FLOAT || gl.type == GL_HALF_FLOAT ||
                                 gl.type == GL_UNSIGNED_INT || gl.type == GL_INT ||
                                 ((gl.type == GL_BYTE || gl.type == GL_SHORT || gl.type == GL_UNSIGNED_SHORT) &&
                                  integer));
        if (!bufferable || d.mipmapLevelCount != 1 || d.sampleCount != 1 ||
            (d.usage & TextureUsageRenderTarget) != 0) {
            std::fprintf(stderr, "[mtl] newTexture: texture buffer of pixel format %u (%d levels, usage %u) refused\n",
                         descriptor.pixelFormat, d.mipmapLevelCount, d.usage);
            return nullptr;
        }
        d.height = 1;
    }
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
        unsigned name = m_glName, buffer = m_glBuffer;
        m_device->post([name, buffer] {
            glDeleteTextures(1, &name);
            if (buffer) glDeleteBuffers(1, &buffer);
        });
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
        case GL_TEXTURE_BUFFER:
            glGenBuffers(1, &m_glBuffer);
            glBindBuffer(GL_TEXTURE_BUFFER, m_glBuffer);
            glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(d.width) * m_gl.bytesPerPixel, nullptr,
                         GL_DYNAMIC_DRAW);
            glTexBuffer(GL_TEXTURE_BUFFER, m_gl.internalFormat, m_glBuffer);
            glBindBuffer(GL_TEXTURE_BUFFER, 0);
            break;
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
        if (m_glTarget != GL_TEXTURE_2D_MULTISAMPLE && m_glTarget != GL_TEXTURE_BUFFER) {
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
            if (m_glBuffer) glDeleteBuffers(1, &m_glBuffer);
            m_glBuffer = 0;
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
    if (m_glTarget == GL_TEXTURE_BUFFER) {
        m_device->run([&] {
            while (glGetError() != GL_NO_ERROR) {}
            glBindBuffer(GL_TEXTURE_BUFFER, m_glBuffer);
            glBufferSubData(GL_TEXTURE_BUFFER, static_cast<GLintptr>(region.origin.x) * m_gl.bytesPerPixel,
                            static_cast<GLsizeiptr>(packed.size()), packed.data());
            glBindBuffer(GL_TEXTURE_BUFFER, 0);
            const GLenum error = glGetError();
            ok = error == GL_NO_ERROR;
            if (!ok) std::fprintf(stderr, "[mtl] replaceRegion: GL error 0x%x\n", error);
        });
        return ok;
    }
    m_device->run([&] {
        while (glGetError() != GL_NO_ERROR) {}
        glBindTexture(m_glTarget, m_glName);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        GLsizei size = static_cast<GLsizei>(packed.size());
        const int x = region.origin.x, y = region.origin.y;
        if (m_gl.compressed && (region.origin.x % 4 == 0) && (region.origin.y % 4 == 0))
            keepCompressed(packed.data(), region, level, slice);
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

namespace {

// How a region reaches the CPU: glReadPixels of the texture itself in one
// format/type pair, or (for what GL ES cannot read: depth, stencil, shared
// exponents) a draw that copies texel values into a readable float or
// unsigned-integer target first.
enum class Wide { Unorm8, Float, Uint, Sint, Ushort, Packed1010102 };

struct ReadPlan {
    Wide wide = Wide::Unorm8;
    GLenum format = GL_RGBA;
    GLenum type = GL_UNSIGNED_BYTE;
    size_t texelBytes = 4;    // bytes of one read texel
    bool shaderCopy = false;  // copy through a draw into a readable target first
    bool stencilCopy = false; // the copy reads the stencil index
};

bool isInteger(GLenum format) {
    return format == GL_RED_INTEGER || format == GL_RG_INTEGER || format == GL_RGB_INTEGER ||
           format == GL_RGBA_INTEGER;
}

bool planFor(const GlFormat& gl, ReadPlan& plan) {
    auto set = [&](Wide wide, GLenum format, GLenum type, size_t texel) {
        plan.wide = wide;
        plan.format = format;
        plan.type = type;
        plan.texelBytes = texel;
        return true;
    };
    if (gl.compressed) return false;
    if (gl.depth || gl.stencil) {
        plan.shaderCopy = true;
        plan.stencilCopy = !gl.depth;
        return plan.stencilCopy ? set(Wide::Uint, GL_RGBA_INTEGER, GL_UNSIGNED_INT, 16)
                                : set(Wide::Float, GL_RGBA, GL_FLOAT, 16);
    }
    switch (gl.type) {
    case GL_UNSIGNED_BYTE:
        return isInteger(gl.format) ? set(Wide::Uint, GL_RGBA_INTEGER, GL_UNSIGNED_INT, 16)
                                    : set(Wide::Unorm8, GL_RGBA, GL_UNSIGNED_BYTE, 4);
    case GL_BYTE:
    case GL_SHORT:
        if (isInteger(gl.format)) return set(Wide::Sint, GL_RGBA_INTEGER, GL_INT, 16);
        // Signed normalised reads clamp negatives on some GLs: fetch the values instead.
        plan.shaderCopy = true;
        return set(Wide::Float, GL_RGBA, GL_FLOAT, 16);
    case GL_UNSIGNED_SHORT:
        return isInteger(gl.format) ? set(Wide::Uint, GL_RGBA_INTEGER, GL_UNSIGNED_INT, 16)
                                    : set(Wide::Ushort, GL_RGBA, GL_UNSIGNED_SHORT, 8);
    case GL_UNSIGNED_INT: return set(Wide::Uint, GL_RGBA_INTEGER, GL_UNSIGNED_INT, 16);
    case GL_INT: return set(Wide::Sint, GL_RGBA_INTEGER, GL_INT, 16);
    case GL_FLOAT:
    case GL_HALF_FLOAT:
    case GL_UNSIGNED_INT_10F_11F_11F_REV: return set(Wide::Float, GL_RGBA, GL_FLOAT, 16);
    case GL_UNSIGNED_INT_5_9_9_9_REV:
        plan.shaderCopy = true;  // not colour-renderable in GL ES
        return set(Wide::Float, GL_RGBA, GL_FLOAT, 16);
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1: return set(Wide::Unorm8, GL_RGBA, GL_UNSIGNED_BYTE, 4);
    case GL_UNSIGNED_INT_2_10_10_10_REV:
        return isInteger(gl.format) ? set(Wide::Uint, GL_RGBA_INTEGER, GL_UNSIGNED_INT, 16)
                                    : set(Wide::Packed1010102, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 4);
    default: return false;
    }
}

// An unsigned float of `mantissaBits` and 5 exponent bits (11- and 10-bit floats).
uint32_t packSmallFloat(float value, int mantissaBits) {
    if (!(value > 0.0f)) return 0;  // negatives and NaN clamp to 0
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    int exponent = static_cast<int>((bits >> 23) & 0xff) - 127 + 15;
    uint32_t mantissa = bits & 0x7fffffu;
    const uint32_t maxExp = 31;
    if (exponent >= static_cast<int>(maxExp)) return (maxExp - 1) << mantissaBits | ((1u << mantissaBits) - 1);
    if (exponent <= 0) {
        if (exponent < -mantissaBits) return 0;
        mantissa |= 0x800000u;
        return mantissa >> (23 - mantissaBits + 1 - exponent);
    }
    return static_cast<uint32_t>(exponent) << mantissaBits | (mantissa >> (23 - mantissaBits));
}

uint32_t packRgb9e5(float r, float g, float b) {
    const float maxValue = 65408.0f;  // (2^9 - 1) / 2^9 * 2^16
    auto clampf = [&](float v) { return v > 0.0f ? std::min(v, maxValue) : 0.0f; };
    r = clampf(r);
    g = clampf(g);
    b = clampf(b);
    const float largest = std::max(r, std::max(g, b));
    int exponent = std::max(-16, static_cast<int>(std::floor(std::log2(std::max(largest, 1e-30f))))) + 1 + 15;
    float scale = std::pow(2.0f, static_cast<float>(exponent - 15 - 9));
    if (static_cast<int>(std::floor(largest / scale + 0.5f)) == 512) {
        scale *= 2.0f;
        ++exponent;
    }
    auto q = [&](float v) { return static_cast<uint32_t>(std::floor(v / scale + 0.5f)) & 0x1ffu; };
    return q(r) | q(g) << 9 | q(b) << 18 | static_cast<uint32_t>(exponent) << 27;
}

// 24-bit depth from its fetched float.  A float holds 24 bits only about as
// finely as their spacing, and GLs convert with different roundings: the
// result may differ from the stored value in the lowest two bits.
uint32_t depth24From(float f) {
    return static_cast<uint32_t>(std::lround(std::min(1.0, std::max(0.0, static_cast<double>(f))) * 16777215.0));
}

uint32_t unormBits(uint8_t value, int bits) { return (value * ((1u << bits) - 1) + 127) / 255; }

// One read texel to the format's platform bytes.
void storeTexel(const GlFormat& gl, const ReadPlan& plan, int channels, const uint8_t* s, uint8_t* d) {
    float f[4] = {0, 0, 0, 0};
    uint32_t u[4] = {0, 0, 0, 0};
    if (plan.wide == Wide::Float) std::memcpy(f, s, 16);
    if (plan.wide == Wide::Uint || plan.wide == Wide::Sint) std::memcpy(u, s, 16);
    switch (gl.type) {
    case GL_UNSIGNED_SHORT_5_6_5: {
        const uint16_t v = static_cast<uint16_t>(unormBits(s[0], 5) << 11 | unormBits(s[1], 6) << 5 | unormBits(s[2], 5));
        std::memcpy(d, &v, 2);
        return;
    }
    case GL_UNSIGNED_SHORT_4_4_4_4: {
        const uint16_t v = static_cast<uint16_t>(unormBits(s[0], 4) << 12 | unormBits(s[1], 4) << 8 |
                                                 unormBits(s[2], 4) << 4 | unormBits(s[3], 4));
        std::memcpy(d, &v, 2);
        return;
    }
    case GL_UNSIGNED_SHORT_5_5_5_1: {
        const uint16_t v = static_cast<uint16_t>(unormBits(s[0], 5) << 11 | unormBits(s[1], 5) << 6 |
                                                 unormBits(s[2], 5) << 1 | unormBits(s[3], 1));
        std::memcpy(d, &v, 2);
        return;
    }
    case GL_UNSIGNED_INT_2_10_10_10_REV: {
        const uint32_t v = plan.wide == Wide::Uint ? ((u[0] & 0x3ff) | (u[1] & 0x3ff) << 10 | (u[2] & 0x3ff) << 20 |
                                                      (u[3] & 3) << 30)
                                                   : [&] {
                                                         uint32_t packed;
                                                         std::memcpy(&packed, s, 4);
                                                         return packed;
                                                     }();
        std::memcpy(d, &v, 4);
        return;
    }
    case GL_UNSIGNED_INT_10F_11F_11F_REV: {
        const uint32_t v = packSmallFloat(f[0], 6) | packSmallFloat(f[1], 6) << 11 | packSmallFloat(f[2], 5) << 22;
        std::memcpy(d, &v, 4);
        return;
    }
    case GL_UNSIGNED_INT_5_9_9_9_REV: {
        const uint32_t v = packRgb9e5(f[0], f[1], f[2]);
        std::memcpy(d, &v, 4);
        return;
    }
    default: break;
    }
    // Combined depth-stencil texels are put together by getBytes from both reads.
    if (gl.depth && !gl.stencil) {  // 32-bit float depth
        std::memcpy(d, &f[0], 4);
        return;
    }
    if (gl.stencil && !gl.depth) {
        *d = static_cast<uint8_t>(u[0]);
        return;
    }
    const size_t channelBytes = gl.bytesPerPixel / channels;
    for (int c = 0; c < channels; ++c) {
        uint8_t* out = d + c * channelBytes;
        switch (plan.wide) {
        case Wide::Unorm8: *out = s[c]; break;
        case Wide::Ushort: std::memcpy(out, s + c * 2, 2); break;
        case Wide::Float:
            if (gl.type == GL_BYTE) {
                *out = static_cast<uint8_t>(static_cast<int8_t>(std::max(-127L, std::min(127L, std::lround(f[c] * 127.0f)))));
            } else if (gl.type == GL_SHORT) {
                const int16_t v = static_cast<int16_t>(std::max(-32767L, std::min(32767L, std::lround(f[c] * 32767.0f))));
                std::memcpy(out, &v, 2);
            } else if (gl.type == GL_HALF_FLOAT) {
                const uint16_t half = floatToHalf(f[c]);
                std::memcpy(out, &half, 2);
            } else {
                std::memcpy(out, &f[c], 4);
            }
            break;
        case Wide::Uint:
        case Wide::Sint:
            // Little-endian narrowing keeps the low bytes of the 32-bit value.
            std::memcpy(out, &u[c], channelBytes);
            break;
        case Wide::Packed1010102: break;
        }
    }
}

GLuint compileCopyProgram(bool stencil, GLenum target) {
    const char* vs = "#version 300 es\n"
                     "void main() {\n"
                     "  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
                     "  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
                     "}\n";
    const char* sampler = target == GL_TEXTURE_3D         ? "sampler3D"
                          : target == GL_TEXTURE_2D_ARRAY ? "sampler2DArray"
                          : target == GL_TEXTURE_CUBE_MAP ? "samplerCube"
                                                          : "sampler2D";
    std::string fs = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
    fs += std::string("uniform highp ") + (stencil ? "u" : "") + sampler + " src;\n";
    fs += "uniform ivec4 origin;\n";  // x, y, layer (cube face), level
    fs += stencil ? "out uvec4 color;\n" : "out vec4 color;\n";
    fs += "void main() {\n  ivec2 p = ivec2(gl_FragCoord.xy) + origin.xy;\n";
    if (target == GL_TEXTURE_CUBE_MAP) {
        // Cube faces have no texel fetch: the direction through the texel's
        // centre picks it exactly (nearest filtering), by the face table of
        // the cube-map lookup (s, t from sc / |ma|, tc / |ma|).
        fs += "  float size = float(textureSize(src, origin.w).x);\n"
              "  vec2 c = (vec2(p) + 0.5) / size * 2.0 - 1.0;\n"
              "  vec3 d;\n"
              "  if (origin.z == 0) d = vec3(1.0, -c.y, -c.x);\n"
              "  else if (origin.z == 1) d = vec3(-1.0, -c.y, c.x);\n"
              "  else if (origin.z == 2) d = vec3(c.x, 1.0, c.y);\n"
              "  else if (origin.z == 3) d = vec3(c.x, -1.0, -c.y);\n"
              "  else if (origin.z == 4) d = vec3(c.x, -c.y, 1.0);\n"
              "  else d = vec3(-c.x, -c.y, -1.0);\n"
              "  color = textureLod(src, d, float(origin.w));\n";
    } else if (target != GL_TEXTURE_2D) {
        fs += "  color = texelFetch(src, ivec3(p, origin.z), origin.w);\n";
    } else {
        fs += "  color = texelFetch(src, p, origin.w);\n";
    }
    fs += "}\n";
    auto compile = [](GLenum type, const char* text) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        return shader;
    };
    GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs.c_str());
    GLuint program = glCreateProgram();
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Draws the texel values of one slice's region into a new RGBA32F (RGBA32UI
// for stencil) texture attached to the bound read framebuffer.  Worker only.
GLuint copyThroughDraw(GLenum target, GLuint name, const GlFormat& gl, bool stencil, int x, int y, int layer,
                       int level, int w, int h) {
    GLuint program = compileCopyProgram(stencil, target);
    if (!program) return 0;
    GLint oldProgram = 0, oldViewport[4] = {0, 0, 0, 0}, oldDrawFbo = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &oldProgram);
    glGetIntegerv(GL_VIEWPORT, oldViewport);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &oldDrawFbo);
    const GLenum caps[] = {GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_CULL_FACE,
                           GL_RASTERIZER_DISCARD};
    GLboolean enabled[6];
    for (int i = 0; i < 6; ++i) {
        enabled[i] = glIsEnabled(caps[i]);
        glDisable(caps[i]);
    }
    GLuint copy = 0, fbo = 0, sampler = 0;
    glGenTextures(1, &copy);
    glBindTexture(GL_TEXTURE_2D, copy);
    glTexStorage2D(GL_TEXTURE_2D, 1, stencil ? GL_RGBA32UI : GL_RGBA32F, w, h);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, copy, 0);
    const GLenum drawBuffer = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &drawBuffer);
    glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Depth and stencil textures fetch only with nearest filtering.
    glGenSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, sampler);
    glBindTexture(target, name);
    if (gl.depth && gl.stencil)
        glTexParameteri(target, GL_DEPTH_STENCIL_TEXTURE_MODE, stencil ? GL_STENCIL_INDEX : GL_DEPTH_COMPONENT);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "src"), 0);
    glUniform4i(glGetUniformLocation(program, "origin"), x, y, layer, level);
    glViewport(0, 0, w, h);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    if (gl.depth && gl.stencil) glTexParameteri(target, GL_DEPTH_STENCIL_TEXTURE_MODE, GL_DEPTH_COMPONENT);
    glBindTexture(target, 0);
    glBindSampler(0, 0);
    glDeleteSamplers(1, &sampler);
    glUseProgram(static_cast<GLuint>(oldProgram));
    glDeleteProgram(program);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(oldDrawFbo));
    glDeleteFramebuffers(1, &fbo);
    glViewport(oldViewport[0], oldViewport[1], oldViewport[2], oldViewport[3]);
    for (int i = 0; i < 6; ++i)
        if (enabled[i]) glEnable(caps[i]);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, copy, 0);
    return copy;
}

}  // namespace

bool Texture::getBytes(void* bytes, size_t bytesPerRow, size_t bytesPerImage, const Region& region, int level,
                       int slice) {
    if (!bytes || !checkRegion("getBytes", region, level, slice)) return false;
    if (m_gl.compressed) return getCompressedBytes(bytes, bytesPerRow, bytesPerImage, region, level, slice);
    if (m_glTarget == GL_TEXTURE_BUFFER) {
        // The texels are the buffer's bytes.
        bool ok = false;
        const size_t size = static_cast<size_t>(region.size.width) * m_gl.bytesPerPixel;
        m_device->run([&] {
            glBindBuffer(GL_TEXTURE_BUFFER, m_glBuffer);
            const void* mapped = glMapBufferRange(
                GL_TEXTURE_BUFFER, static_cast<GLintptr>(region.origin.x) * m_gl.bytesPerPixel,
                static_cast<GLsizeiptr>(size), GL_MAP_READ_BIT);
            if (mapped) {
                std::memcpy(bytes, mapped, size);
                if (m_gl.swapRedBlue) swapRedBlue(static_cast<uint8_t*>(bytes), region.size.width);
                glUnmapBuffer(GL_TEXTURE_BUFFER);
                ok = true;
            }
            glBindBuffer(GL_TEXTURE_BUFFER, 0);
        });
        if (!ok) std::fprintf(stderr, "[mtl] getBytes: texture buffer could not be mapped\n");
        return ok;
    }
    ReadPlan plan;
    if (!planFor(m_gl, plan) || m_gl.bytesPerPixel == 0 ||
        (plan.shaderCopy && m_glTarget != GL_TEXTURE_2D && m_glTarget != GL_TEXTURE_2D_ARRAY &&
         m_glTarget != GL_TEXTURE_3D && m_glTarget != GL_TEXTURE_CUBE_MAP)) {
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
    bool ok = true;
    m_device->run([&] {
        while (glGetError() != GL_NO_ERROR) {}
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        std::vector<uint8_t> wide(static_cast<size_t>(w) * h * plan.texelBytes);
        std::vector<uint8_t> stencilWide;
        for (int z = 0; z < dz && ok; ++z) {
            const int layer = m_glTarget == GL_TEXTURE_3D ? region.origin.z + z : slice;
            GLuint copy = 0, stencilCopy = 0;
            int readX = region.origin.x, readY = region.origin.y;
            if (plan.shaderCopy) {
                // Combined depth-stencil formats read both parts, one draw each.
                if (m_gl.depth && m_gl.stencil) {
                    stencilCopy = copyThroughDraw(m_glTarget, m_glName, m_gl, true, region.origin.x, region.origin.y,
                                                  layer, level, w, h);
                    stencilWide.assign(static_cast<size_t>(w) * h * 16, 0);
                    glPixelStorei(GL_PACK_ALIGNMENT, 1);
                    if (stencilCopy)
                        glReadPixels(0, 0, w, h, GL_RGBA_INTEGER, GL_UNSIGNED_INT, stencilWide.data());
                }
                copy = copyThroughDraw(m_glTarget, m_glName, m_gl, plan.stencilCopy, region.origin.x,
                                       region.origin.y, layer, level, w, h);
                readX = readY = 0;
                if (!copy || (m_gl.depth && m_gl.stencil && !stencilCopy)) {
                    std::fprintf(stderr, "[mtl] getBytes: pixel format %u could not be copied for reading\n",
                                 m_desc.pixelFormat);
                    ok = false;
                }
            } else if (m_glTarget == GL_TEXTURE_2D) {
                glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_glName, level);
            } else if (m_glTarget == GL_TEXTURE_CUBE_MAP) {
                glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + slice,
                                       m_glName, level);
            } else {
                glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, m_glName, level, layer);
            }
            glReadBuffer(GL_COLOR_ATTACHMENT0);
            if (ok && glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                std::fprintf(stderr, "[mtl] getBytes: pixel format %u cannot be read back here\n", m_desc.pixelFormat);
                ok = false;
            }
            if (ok) {
                glPixelStorei(GL_PACK_ALIGNMENT, 1);
                glReadPixels(readX, readY, w, h, plan.format, plan.type, wide.data());
                glPixelStorei(GL_PACK_ALIGNMENT, 4);
                uint8_t* image = static_cast<uint8_t*>(bytes) + z * bytesPerImage;
                for (int y = 0; y < h; ++y) {
                    uint8_t* dst = image + y * bytesPerRow;
                    for (int x = 0; x < w; ++x) {
                        const size_t i = static_cast<size_t>(y) * w + x;
                        uint8_t texel[16];
                        std::memcpy(texel, wide.data() + i * plan.texelBytes, plan.texelBytes);
                        if (!stencilWide.empty()) std::memcpy(texel + 4, stencilWide.data() + i * 16, 4);
                        if (!stencilWide.empty()) {
                            // Depth in the first float, the stencil word beside it.
                            float depth;
                            uint32_t stencilValue;
                            std::memcpy(&depth, texel, 4);
                            std::memcpy(&stencilValue, texel + 4, 4);
                            if (m_gl.type == GL_UNSIGNED_INT_24_8) {
                                const uint32_t v = depth24From(depth) << 8 | (stencilValue & 0xff);
                                std::memcpy(dst + x * 4, &v, 4);
                            } else {
                                const uint32_t s8 = stencilValue & 0xff;
                                std::memcpy(dst + x * 8, &depth, 4);
                                std::memcpy(dst + x * 8 + 4, &s8, 4);
                            }
                            continue;
                        }
                        storeTexel(m_gl, plan, channels, texel, dst + x * m_gl.bytesPerPixel);
                    }
                    if (m_gl.swapRedBlue) swapRedBlue(dst, w);
                }
            }
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
            if (copy) glDeleteTextures(1, &copy);
            if (stencilCopy) glDeleteTextures(1, &stencilCopy);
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

bool Texture::getCompressedBytes(void* bytes, size_t bytesPerRow, size_t bytesPerImage, const Region& region,
                                 int level, int slice) {
    // GL ES cannot read compressed storage back: the blocks come from the
    // copy kept of everything written (replaceRegion and blit copies).
    const Region& r = region;
    if (r.origin.x % 4 || r.origin.y % 4) {
        std::fprintf(stderr, "[mtl] getBytes: compressed regions start on a block\n");
        return false;
    }
    const size_t blocksWide = static_cast<size_t>((r.size.width + 3) / 4);
    const size_t blockRows = static_cast<size_t>((r.size.height + 3) / 4);
    const size_t rowBytes = blocksWide * m_gl.blockBytes;
    if (bytesPerRow < rowBytes || (r.size.depth > 1 && bytesPerImage < bytesPerRow * blockRows)) {
        std::fprintf(stderr, "[mtl] getBytes: row stride %zu below %zu bytes refused\n", bytesPerRow, rowBytes);
        return false;
    }
    m_device->run([&] {
        for (int z = 0; z < r.size.depth; ++z) {
            const int layer = m_desc.textureType == TextureType::Type3D ? r.origin.z + z : slice;
            const std::vector<uint8_t>& blocks = shadowOf(level, layer);
            const size_t levelBlocksWide = static_cast<size_t>((std::max(1, m_desc.width >> level) + 3) / 4);
            for (size_t by = 0; by < blockRows; ++by) {
                uint8_t* dst = static_cast<uint8_t*>(bytes) + z * bytesPerImage + by * bytesPerRow;
                const size_t offset = ((r.origin.y / 4 + by) * levelBlocksWide + r.origin.x / 4) * m_gl.blockBytes;
                std::memcpy(dst, blocks.data() + offset, rowBytes);
            }
        }
    });
    return true;
}

std::vector<uint8_t>& Texture::shadowOf(int level, int layer) {
    const size_t key = static_cast<size_t>(level) * 65536 + static_cast<size_t>(layer);
    std::vector<uint8_t>& blocks = m_compressedShadow[key];
    if (blocks.empty()) {
        const size_t bw = static_cast<size_t>((std::max(1, m_desc.width >> level) + 3) / 4);
        const size_t bh = static_cast<size_t>((std::max(1, m_desc.height >> level) + 3) / 4);
        blocks.assign(bw * bh * m_gl.blockBytes, 0);
    }
    return blocks;
}

void Texture::keepCompressed(const uint8_t* packed, const Region& r, int level, int slice) {
    const size_t rowBytes = static_cast<size_t>((r.size.width + 3) / 4) * m_gl.blockBytes;
    const size_t rows = static_cast<size_t>((r.size.height + 3) / 4);
    const size_t levelBlocksWide = static_cast<size_t>((std::max(1, m_desc.width >> level) + 3) / 4);
    for (int z = 0; z < r.size.depth; ++z) {
        const int layer = m_desc.textureType == TextureType::Type3D ? r.origin.z + z : slice;
        std::vector<uint8_t>& blocks = shadowOf(level, layer);
        for (size_t by = 0; by < rows; ++by)
            std::memcpy(blocks.data() + ((r.origin.y / 4 + by) * levelBlocksWide + r.origin.x / 4) * m_gl.blockBytes,
                        packed + (z * rows + by) * rowBytes, rowBytes);
    }
}

void Texture::copyCompressed(Texture* source, int sourceLayer, int sourceLevel, int x, int y, int width, int height,
                             int destinationLayer, int destinationLevel, int destX, int destY) {
    if (!m_gl.compressed || !source->m_gl.compressed) return;
    std::vector<uint8_t>& from = source->shadowOf(sourceLevel, sourceLayer);
    std::vector<uint8_t>& to = shadowOf(destinationLevel, destinationLayer);
    const size_t fromWide = static_cast<size_t>((std::max(1, source->m_desc.width >> sourceLevel) + 3) / 4);
    const size_t toWide = static_cast<size_t>((std::max(1, m_desc.width >> destinationLevel) + 3) / 4);
    const size_t rowBytes = static_cast<size_t>((width + 3) / 4) * m_gl.blockBytes;
    for (int by = 0; by < (height + 3) / 4; ++by)
        std::memcpy(to.data() + ((destY / 4 + by) * toWide + destX / 4) * m_gl.blockBytes,
                    from.data() + ((y / 4 + by) * fromWide + x / 4) * m_gl.blockBytes, rowBytes);
}

}  // namespace platform::mtl
