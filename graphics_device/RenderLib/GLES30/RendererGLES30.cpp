// The GLES3 renderer's construction, capabilities, pixel formats, textures
// with sampler objects and blit objects.

#include "graphics_device/RenderLib/GLES30/RendererGLES30.h"

#include <algorithm>

#include "graphics_device/RenderLib/GLES2/GLFunctions.h"
#include "graphics_device/RenderLib/GLES2/SamplerMaps.h"
#include "graphics_device/RenderLib/GLES30/CommandBufferGLES30.h"
#include "graphics_device/RenderLib/GLES30/ContextGLES30.h"
#include "graphics_device/RenderLib/GLES30/PixelFormatMapES3.h"
#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"

namespace LustrinEngine {

namespace {

constexpr GLenum TEXTURE_MAX_ANISOTROPY_EXT = 0x84FE;
constexpr GLenum BGRA_EXT = 0x80E1;
constexpr GLenum BGRA8_EXT = 0x93A1;

bool isCompressed(LTGPixelFormat format) { return static_cast<int>(format) > 136; }

// Bytes of one w × h image of a block-compressed format (0 for formats that
// are not): ETC2 and EAC store 4×4 blocks of 8 or 16 bytes; PVRTC stores
// 8-byte blocks of 8×4 (2 bits per pixel) or 4×4 (4 bits) and never fewer
// than 2×2 blocks.
int64_t compressedImageBytes(LTGPixelFormat format, int width, int height) {
    const int64_t w = std::max(width, 1), h = std::max(height, 1);
    auto blocks = [&](int64_t bw, int64_t bh, int64_t minimum) {
        return std::max((w + bw - 1) / bw, minimum) * std::max((h + bh - 1) / bh, minimum);
    };
    switch (format) {
        case LTGPixelFormat::ETC2_RGB8Unorm:
        case LTGPixelFormat::ETC2_RGB8_sRGB:
        case LTGPixelFormat::ETC2_RGB8A1Unorm:
        case LTGPixelFormat::ETC2_RGB8A1_sRGB:
        case LTGPixelFormat::EAC_R11Unorm:
        case LTGPixelFormat::EAC_R11Snorm: return blocks(4, 4, 1) * 8;
        case LTGPixelFormat::ETC2_RGBA8Unorm:
        case LTGPixelFormat::ETC2_RGBA8_sRGB:
        case LTGPixelFormat::EAC_RG11Unorm:
        case LTGPixelFormat::EAC_RG11Snorm: return blocks(4, 4, 1) * 16;
        case LTGPixelFormat::PVRTC1_RGB_2BPP:
        case LTGPixelFormat::PVRTC1_RGBA_2BPP:
        case LTGPixelFormat::PVRTC1_RGB_2BPP_sRGB:
        case LTGPixelFormat::PVRTC1_RGBA_2BPP_sRGB: return blocks(8, 4, 2) * 8;
        case LTGPixelFormat::PVRTC1_RGB_4BPP:
        case LTGPixelFormat::PVRTC1_RGBA_4BPP:
        case LTGPixelFormat::PVRTC1_RGB_4BPP_sRGB:
        case LTGPixelFormat::PVRTC1_RGBA_4BPP_sRGB: return blocks(4, 4, 2) * 8;
        default: return 0;
    }
}

GLenum targetOf(ImageType type) {
    switch (type) {
        case ImageType::Texture2D: return GL_TEXTURE_2D;
        case ImageType::Texture3D: return GL_TEXTURE_3D;
        case ImageType::TextureCube: return GL_TEXTURE_CUBE_MAP;
        case ImageType::Texture2DArray: return GL_TEXTURE_2D_ARRAY;
        default: return 0;
    }
}

// Formats GL allocates only through glTexImage*: the unsized luminance and
// alpha formats and BGRA8 (Mesa refuses them in glTexStorage*).
bool isUnsized(GLenum internalFormat) {
    return internalFormat == GL_ALPHA || internalFormat == GL_LUMINANCE || internalFormat == GL_LUMINANCE_ALPHA ||
           internalFormat == BGRA8_EXT || internalFormat == BGRA_EXT;
}

// Renderbuffers take sized colour formats only.
GLenum renderbufferFormat(GLenum internalFormat) { return internalFormat == BGRA8_EXT ? GL_RGBA8 : internalFormat; }

GLenum compareFuncOf(int op) {
    if (op < 0 || op > 7) {
        LGFX_LOGE("createTexture(): compare op %d does not exist, less-or-equal used", op);
        return GL_LEQUAL;
    }
    return GL_NEVER + static_cast<GLenum>(op);
}

// Levels of the full mip chain of a w × h × d image.
int fullChain(int width, int height, int depth) {
    int size = std::max({width, height, depth, 1});
    int levels = 1;
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

void drainGLErrors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

}  // namespace

// ---------------------------------------------------------------- construction

RendererGLES30::RendererGLES30(GraphicResource* share, unsigned int flags) : RendererGLES2(share, flags, 3, 0) {}

RendererGLES30::~RendererGLES30() = default;

void* RendererGLES30::queryInterfaceById(unsigned long id) { return RendererGLES2::queryInterfaceById(id); }

RendererType RendererGLES30::getRendererType() const { return RendererType::GLES30; }

ContextGLES2* RendererGLES30::createStubContext() { return ContextGLES30Creator().create(); }

CommandBufferGLES2* RendererGLES30::createCommandBuffer() { return new CommandBufferGLES30(); }

// ---------------------------------------------------------------- capabilities

DeviceCaps RendererGLES30::capsFromExtensionList(const std::vector<const char*>& extensions, DeviceCaps caps,
                                                 std::set<std::string>& names) {
    caps |= kCapBasic | kCapStencil8 | kCapDepth24 | kCapPackedDepthStencil | kCapFences | kCapTextureRG |
            kCapTextureFloat | kCapTextureHalfFloat;
    caps &= ~(static_cast<DeviceCaps>(kCapFramebufferFetch) | (1u << 17));
    for (const char* extension : extensions) {
        if (!extension) continue;
        const std::string name(extension);
        if (name == "GL_ARM_shader_framebuffer_fetch") {
            if (checkFramebufferARMFetch()) caps |= kCapFramebufferFetch;
            else caps &= ~static_cast<DeviceCaps>(kCapFramebufferFetch);
            names.insert(name);
        } else if (name == "GL_EXT_shader_framebuffer_fetch" && !(caps & kCapFramebufferFetch)) {
            if (checkFramebufferEXTFetch()) caps |= kCapFramebufferFetch;
            names.insert(name);
        } else if (name == "GL_ARM_shader_framebuffer_fetch_depth_stencil" &&
                   !(caps & kCapFramebufferFetchDepthStencil)) {
            caps |= kCapFramebufferFetchDepthStencil;
            names.insert(name);
        } else if (name == "GL_EXT_shader_pixel_local_storage" && !(caps & kCapPixelLocalStorage)) {
            caps |= kCapPixelLocalStorage;
            names.insert(name);
        } else if (name == "GL_EXT_color_buffer_float" && !(caps & kCapColorBufferFloat)) {
            caps |= kCapColorBufferFloat;
        } else if (name == "GL_EXT_color_buffer_half_float" && !(caps & kCapColorBufferHalfFloat)) {
            caps |= kCapColorBufferHalfFloat;
        } else if (name == "GL_OES_texture_float_linear") {
            caps |= kCapTextureFloatLinear;
        } else if (name == "GL_OES_texture_half_float_linear") {
            caps |= kCapTextureHalfFloatLinear;
        } else if (name == "GL_EXT_debug_marker") {
            caps |= kCapDebugMarker;
        } else if (name == "GL_EXT_texture_filter_anisotropic") {
            caps |= kCapAnisotropicFiltering;
        } else {
            names.insert(name);
        }
    }
    return caps;
}

void RendererGLES30::initCaps() {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    std::vector<const char*> extensions;
    for (GLint i = 0; i < count; ++i)
        extensions.push_back(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))));
    m_caps = capsFromExtensionList(extensions, m_caps, m_extensionNames);
}

// ---------------------------------------------------------------- formats

bool RendererGLES30::PixelFormatMap(LTGPixelFormat format, GLenum& glFormat, GLenum& glType,
                                    GLenum& internalFormat) {
    unsigned swizzle = GL::kIdentitySwizzle;
    return PixelFormatMap(format, glFormat, glType, internalFormat, swizzle);
}

bool RendererGLES30::PixelFormatMap(LTGPixelFormat format, GLenum& glFormat, GLenum& glType,
                                    GLenum& internalFormat, unsigned& swizzle) {
    return GL::PixelFormatMapES3(format, glFormat, glType, internalFormat, swizzle);
}

SymbolTypeInfo RendererGLES30::SymbolTypeMap(GLenum glType) const { return GL::SymbolTypeMapES3(glType); }

// ---------------------------------------------------------------- textures

// The sampler object comes with the texture's GL object (createTexture with
// a description, external wrappers): records made here also serve windows and
// native-buffer planes, which are freed without the device and would leave
// their sampler behind.
GL::Texture* RendererGLES30::createTexture() { return RendererGLES2::createTexture(); }

void RendererGLES30::applySampler(const GL::Texture& texture, bool compare, int compareFunc) {
    const GLuint sampler = texture.sampler;
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(GL::WrapModeMap(texture.wrapS)));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(GL::WrapModeMap(texture.wrapT)));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(GL::WrapModeMap(texture.wrapR)));
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(GL::MagFilterMap(texture.magFilter)));
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                        static_cast<GLint>(GL::MinFilterMap(texture.minFilter, texture.mipmapMode)));
    if (compare) {
        glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_FUNC, static_cast<GLint>(compareFuncOf(compareFunc)));
    } else {
        glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    }
    if (texture.maxAnisotropy != 1 && (*getOrInitCaps() & kCapAnisotropicFiltering))
        glSamplerParameterf(sampler, TEXTURE_MAX_ANISOTROPY_EXT, static_cast<float>(texture.maxAnisotropy));
}

DeviceTexture RendererGLES30::createTexture(const tex_create_info* info) {
    if (!info) return DeviceTexture();
    GLenum format = GL_RGBA, type = GL_UNSIGNED_BYTE, internalFormat = GL_RGBA8;
    unsigned swizzle = GL::kIdentitySwizzle;
    if (info->type != ImageType::External && !PixelFormatMap(info->format, format, type, internalFormat, swizzle))
        return DeviceTexture();
    const GLenum target = targetOf(info->type);
    if (!target && info->type != ImageType::RenderBuffer && info->type != ImageType::RenderBufferMultisample)
        return DeviceTexture();  // no creation branch for other kinds (external wrappers included)

    const int pixelBytes = getPixelFormatSize(info->format);
    const bool compressed = isCompressed(info->format);
    const int width = std::max(info->width, 1);
    const int height = std::max(info->height, 1);
    const int depth = std::max(info->depth, 1);
    const int levels = std::max(info->mipLevels, 1);
    GL::PitchCheckES3 scope(info->pitch, width, pixelBytes);

    GL::Texture* texture = createTextureRecord(info, width, height, depth);
    glf().glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    auto levelData = [&](int level) -> const unsigned char* {
        if (!info->levels || (info->autoGenMipmap && level > 0)) return nullptr;
        return static_cast<const unsigned char*>(info->levels[level]);
    };
    auto levelSize = [&](int level) -> int64_t { return info->levelSizes ? info->levelSizes[level] : 0; };
    // Rows of level 0 are `pitch` apart; the smaller levels are tightly packed.
    auto rowStride = [&](int level, int w) -> int64_t {
        const int64_t tight = int64_t(w) * pixelBytes;
        return (level == 0 && info->pitch > tight) ? info->pitch : tight;
    };
    // Row length set by the scope serves level 0 only.
    auto tightRows = [&](int level) {
        if (level == 1 && pixelBytes > 0 && info->pitch > width * pixelBytes)
            glf().glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    };

    drainGLErrors();
    if (target) glGenSamplers(1, &texture->sampler);  // renderbuffers are not sampled
    int64_t size = 0;
    if (!target) {
        glGenRenderbuffers(1, &texture->name);
        glBindRenderbuffer(GL_RENDERBUFFER, texture->name);
        const GLenum storage = renderbufferFormat(internalFormat);
        if (info->type == ImageType::RenderBuffer) {
            glRenderbufferStorage(GL_RENDERBUFFER, storage, width, height);
            size = int64_t(width) * height * pixelBytes;
        } else {
            GLint maxSamples = 1;
            glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
            const int samples = std::clamp(info->samples, 1, std::max(maxSamples, 1));
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, storage, width, height);
            size = int64_t(width) * height * pixelBytes * samples;
        }
    } else {
        glGenTextures(1, &texture->name);
        glBindTexture(target, texture->name);
        if (target == GL_TEXTURE_2D) applyTextureParameters(target, *texture);
        const GLenum swizzleNames[4] = {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B,
                                        GL_TEXTURE_SWIZZLE_A};
        for (int c = 0; c < 4; ++c)
            glTexParameteri(target, swizzleNames[c], static_cast<GLint>(GL::swizzleComponent(swizzle >> (4 * c))));
        if (levels != 1) glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);

        const bool is3D = target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY;
        const bool cube = target == GL_TEXTURE_CUBE_MAP;
        const int faces = cube ? 6 : 1;
        const bool immutable = !info->levels && !isUnsized(internalFormat);
        // glTexImage* takes BGRA8 in its unsized form.
        const GLenum imageFormat = internalFormat == BGRA8_EXT ? BGRA_EXT : internalFormat;
        if (immutable) {
            const int storageLevels = std::min(levels, fullChain(width, height, target == GL_TEXTURE_3D ? depth : 1));
            if (is3D)
                glTexStorage3D(target, storageLevels, internalFormat, width, height, depth);
            else
                glTexStorage2D(target, storageLevels, internalFormat, width, height);
            for (int i = 0; i < storageLevels; ++i) {
                const int64_t w = std::max(width >> i, 1), h = std::max(height >> i, 1);
                const int64_t d = target == GL_TEXTURE_3D ? std::max(depth >> i, 1) : (is3D ? depth : 1);
                // Storage without level sizes is counted from the format's blocks.
                const int64_t compressedBytes =
                    info->levelSizes ? levelSize(i) : compressedImageBytes(info->format, int(w), int(h)) * d;
                size += compressed ? compressedBytes * faces : w * h * d * pixelBytes * faces;
            }
        } else {
            for (int i = 0; i < levels; ++i) {
                tightRows(i);
                const int w = std::max(width >> i, 1), h = std::max(height >> i, 1);
                const int d = target == GL_TEXTURE_3D ? std::max(depth >> i, 1) : (is3D ? depth : 1);
                const unsigned char* data = levelData(i);
                const int64_t faceBytes = compressed ? levelSize(i) : rowStride(i, w) * h * d;
                for (int face = 0; face < faces; ++face) {
                    const GLenum imageTarget = cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
                    const unsigned char* faceData = data ? data + faceBytes * face : nullptr;
                    if (i == 0 && !compressed) faceData = static_cast<const unsigned char*>(scope.data(faceData, h * d));
                    if (compressed) {
                        const GLsizei bytes = static_cast<GLsizei>(levelSize(i));
                        if (is3D)
                            glCompressedTexImage3D(target, i, internalFormat, w, h, d, 0, bytes, faceData);
                        else
                            glCompressedTexImage2D(imageTarget, i, internalFormat, w, h, 0, bytes, faceData);
                        size += levelSize(i);
                    } else {
                        if (is3D)
                            glTexImage3D(target, i, static_cast<GLint>(imageFormat), w, h, d, 0, format, type,
                                         faceData);
                        else
                            glTexImage2D(imageTarget, i, static_cast<GLint>(imageFormat), w, h, 0, format, type,
                                         faceData);
                        size += int64_t(w) * h * d * pixelBytes;
                    }
                }
            }
            if (info->autoGenMipmap && !compressed) glf().glGenerateMipmap(target);
        }
    }
    if (glGetError() != GL_NO_ERROR) {
        // GL refused the storage: no texture without storage is handed out.
        logStorageRefused(info, width, height);
        drainGLErrors();
        if (target)
            glDeleteTextures(1, &texture->name);
        else
            glDeleteRenderbuffers(1, &texture->name);
        if (texture->sampler) glDeleteSamplers(1, &texture->sampler);
        delete texture;
        return DeviceTexture();
    }
    if (texture->sampler) applySampler(*texture, info->compareEnable, info->compareFunc);
    texture->size = size;
    if (m_textures.emplace(texture, texture).second) m_textureBytes += size;
    return DeviceTexture(texture);
}

DeviceTexture RendererGLES30::createTextureFromExternalTexture(unsigned int* ids, void* native, ImageType type,
                                                               LTGPixelFormat format, int width, int height,
                                                               bool textureYFlip, bool rtYFlip, const char* name) {
    DeviceTexture result = RendererGLES2::createTextureFromExternalTexture(ids, native, type, format, width, height,
                                                                           textureYFlip, rtYFlip, name);
    GL::Texture* texture = textureOf(result);
    if (!texture) return result;
    if (!texture->sampler) glGenSamplers(1, &texture->sampler);
    glSamplerParameteri(texture->sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(GL::WrapModeMap(texture->wrapS)));
    glSamplerParameteri(texture->sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(GL::WrapModeMap(texture->wrapT)));
    glSamplerParameteri(texture->sampler, GL_TEXTURE_MAG_FILTER,
                        static_cast<GLint>(GL::MagFilterMap(texture->magFilter)));
    glSamplerParameteri(texture->sampler, GL_TEXTURE_MIN_FILTER,
                        static_cast<GLint>(GL::MinFilterMap(texture->minFilter, texture->mipmapMode)));
    glSamplerParameteri(texture->sampler, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    return result;
}

void RendererGLES30::updateTexture(DeviceTexture handle, const texture_update_info* info) {
    GL::Texture* texture = textureOf(handle);
    if (!texture || !info) return;
    GLenum format = GL_RGBA, type = GL_UNSIGNED_BYTE, internalFormat = GL_RGBA8;
    unsigned swizzle = GL::kIdentitySwizzle;
    if (texture->imageType != ImageType::External &&
        !PixelFormatMap(texture->pixelFormat, format, type, internalFormat, swizzle))
        return;
    const GLenum target = targetOf(texture->imageType);
    if (!target) return;
    const bool compressed = isCompressed(texture->pixelFormat);
    GL::PitchCheckES3 scope(info->pitch, info->width, getPixelFormatSize(texture->pixelFormat));
    glBindTexture(target, texture->name);
    if (target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY) {
        const int depth = std::max(info->depth, 1);
        if (compressed)
            glCompressedTexSubImage3D(target, info->level, info->x, info->y, info->z, info->width, info->height,
                                      depth, internalFormat, info->dataSize, info->data);
        else
            glTexSubImage3D(target, info->level, info->x, info->y, info->z, info->width, info->height, depth,
                            format, type, scope.data(info->data, info->height * depth));
    } else {
        const GLenum imageTarget =
            target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(info->face) : target;
        if (compressed)
            glCompressedTexSubImage2D(imageTarget, info->level, info->x, info->y, info->width, info->height,
                                      internalFormat, info->dataSize, info->data);
        else
            glTexSubImage2D(imageTarget, info->level, info->x, info->y, info->width, info->height, format, type,
                            scope.data(info->data, info->height));
    }
    if (info->autoGenMipmap) glf().glGenerateMipmap(target);
}

void RendererGLES30::setTextureWrapMode(DeviceTexture handle, const texture_create_info* info) {
    GL::Texture* texture = textureOf(handle);
    if (!texture || !info) return;
    texture->wrapS = info->wrapS;
    texture->wrapT = info->wrapT;
    texture->wrapR = info->wrapR;
    const GLint modes[3] = {static_cast<GLint>(GL::WrapModeMap(texture->wrapS)),
                            static_cast<GLint>(GL::WrapModeMap(texture->wrapT)),
                            static_cast<GLint>(GL::WrapModeMap(texture->wrapR))};
    const GLenum names[3] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R};
    if (texture->sampler)
        for (int i = 0; i < 3; ++i) glSamplerParameteri(texture->sampler, names[i], modes[i]);
    if (texture->imageType == ImageType::Texture2D || texture->imageType == ImageType::TextureCube) {
        const GLenum target = targetOf(texture->imageType);
        glBindTexture(target, texture->name);
        for (int i = 0; i < 3; ++i) glTexParameteri(target, names[i], modes[i]);
    }
}

void RendererGLES30::setTextureFilterMode(DeviceTexture handle, const texture_create_info* info) {
    GL::Texture* texture = textureOf(handle);
    if (!texture || !info) return;
    texture->magFilter = info->magFilter;
    texture->minFilter = info->minFilter;
    texture->mipmapMode = info->mipFilter;
    const GLint mag = static_cast<GLint>(GL::MagFilterMap(texture->magFilter));
    const GLint min = static_cast<GLint>(GL::MinFilterMap(texture->minFilter, texture->mipmapMode));
    if (texture->sampler) {
        glSamplerParameteri(texture->sampler, GL_TEXTURE_MAG_FILTER, mag);
        glSamplerParameteri(texture->sampler, GL_TEXTURE_MIN_FILTER, min);
    }
    if (texture->imageType == ImageType::Texture2D || texture->imageType == ImageType::TextureCube) {
        const GLenum target = targetOf(texture->imageType);
        glBindTexture(target, texture->name);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, mag);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, min);
    }
}

void RendererGLES30::setTextureMaxAnisotropy(DeviceTexture handle, const tex_create_info* info) {
    GL::Texture* texture = textureOf(handle);
    if (!texture || !info) return;
    texture->maxAnisotropy = std::max(info->maxAnisotropy, 1);
    if (texture->sampler && (*getOrInitCaps() & kCapAnisotropicFiltering))
        glSamplerParameterf(texture->sampler, TEXTURE_MAX_ANISOTROPY_EXT, static_cast<float>(texture->maxAnisotropy));
}

void RendererGLES30::deleteTexture(GL::Texture* texture) {
    if (!texture) return;
    if (texture->imageType == ImageType::Texture3D || texture->imageType == ImageType::Texture2DArray) {
        if (texture->sampler) glDeleteSamplers(1, &texture->sampler);
        if (texture->name && !texture->externalName) glDeleteTextures(1, &texture->name);
        texture->sampler = 0;
        texture->name = 0;
        if (texture->externalName) m_externalTextures.erase(texture->externalName);
        return;
    }
    if (texture->sampler) {
        glDeleteSamplers(1, &texture->sampler);
        texture->sampler = 0;
    }
    RendererGLES2::deleteTexture(texture);
}

// ---------------------------------------------------------------- blit objects

GLuint RendererGLES30::getOrCreateBlitRenderBuffer() {
    if (m_blitRenderbuffer) return m_blitRenderbuffer;
    requestSync([this] { glGenRenderbuffers(1, &m_blitRenderbuffer); });
    if (!m_blitRenderbuffer) LGFX_LOGE("blit render buffer create failed");
    return m_blitRenderbuffer;
}

GLuint RendererGLES30::getOrCreateBlitReadFrameBuffer() {
    if (m_blitReadFramebuffer) return m_blitReadFramebuffer;
    requestSync([this] { glGenFramebuffers(1, &m_blitReadFramebuffer); });
    if (!m_blitReadFramebuffer) LGFX_LOGE("blit read framebuffeer create failed");
    return m_blitReadFramebuffer;
}

GLuint RendererGLES30::getOrCreateBlitDrawFrameBuffer() {
    if (m_blitDrawFramebuffer) return m_blitDrawFramebuffer;
    requestSync([this] { glGenFramebuffers(1, &m_blitDrawFramebuffer); });
    if (!m_blitDrawFramebuffer) LGFX_LOGE("blit draw framebuffer create failed");
    return m_blitDrawFramebuffer;
}

void RendererGLES30::initBlit() {
    RendererGLES2::initBlit();
    if (!RendererDevice::getGLInitRefactorEnable()) {
        getOrCreateBlitRenderBuffer();
        getOrCreateBlitReadFrameBuffer();
        getOrCreateBlitDrawFrameBuffer();
    }
    m_vertexBufferAlignment = 64;
    GLint alignment = 0;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    m_uniformBufferAlignment = alignment;
    glEnable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
}

void RendererGLES30::deinitBlit() {
    if (m_blitReadFramebuffer) glDeleteFramebuffers(1, &m_blitReadFramebuffer);
    if (m_blitDrawFramebuffer) glDeleteFramebuffers(1, &m_blitDrawFramebuffer);
    if (m_blitRenderbuffer) glDeleteRenderbuffers(1, &m_blitRenderbuffer);
    m_blitReadFramebuffer = m_blitDrawFramebuffer = m_blitRenderbuffer = 0;
    RendererGLES2::deinitBlit();
}

// ---------------------------------------------------------------- creator

GPDevice* RendererGLES30Creator::create(unsigned int flags) { return create(nullptr, flags); }

GPDevice* RendererGLES30Creator::create(GraphicResource* share, unsigned int flags) {
    return new RendererGLES30(share, flags);
}

}  // namespace LustrinEngine
