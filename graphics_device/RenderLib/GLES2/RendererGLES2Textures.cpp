// The GLES2 renderer's textures: the texture record's getters, texture creation, updates,
// mip-maps, sampler setters, external textures, retirement, deletion and the
// device buffers of the GLES2 renderer.

#include <algorithm>
#include <mutex>

#include "graphics_device/RenderLib/GLES2/CommandBufferGLES2.h"
#include "graphics_device/RenderLib/GLES2/GLFunctions.h"
#include "graphics_device/RenderLib/GLES2/PixelFormatMap.h"
#include "graphics_device/RenderLib/GLES2/RendererGLES2.h"
#include "graphics_device/RenderLib/GLES2/SamplerMaps.h"
#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"
#include "graphics_device/RenderLib/RendererDevice/ThreadContext.h"
#include "platform/corevideo/PixelBuffer.h"
#include "platform/gl/GLErrorStash.h"

namespace LustrinEngine {

// ---------------------------------------------------------------- GL::Texture

RendererType GL::Texture::getRendererType() const {
    if (auto* device = dynamic_cast<GPDeviceImpl*>(owner)) return device->getRendererType();
    return RendererType::Null;
}

GPDevice* GL::Texture::getGPDevice() const { return dynamic_cast<GPDeviceImpl*>(owner); }

namespace {

constexpr GLenum TEXTURE_MAX_ANISOTROPY_EXT = 0x84FE;
constexpr GLenum BGRA_EXT = 0x80E1;
constexpr GLenum HALF_FLOAT_OES = 0x8D61;

bool isCompressed(LTGPixelFormat format) { return static_cast<int>(format) > 136; }

bool isTextureType(ImageType type) { return type == ImageType::Texture2D || type == ImageType::TextureCube; }

bool isRenderbufferType(ImageType type) {
    return type == ImageType::RenderBuffer || type == ImageType::RenderBufferMultisample ||
           type == ImageType::RenderBufferAlias;
}

// Renderbuffers take sized formats only; the map's unsized colour formats get
// their sized form of the same bytes per pixel.
GLenum renderbufferFormat(GLenum internalFormat, GLenum type) {
    switch (internalFormat) {
        case GL_RGBA:
            if (type == GL_UNSIGNED_BYTE) return GL_RGBA8;
            if (type == HALF_FLOAT_OES || type == GL_HALF_FLOAT) return GL_RGBA16F;
            if (type == GL_FLOAT) return GL_RGBA32F;
            return internalFormat;
        case GL_RGB:
            if (type == GL_UNSIGNED_BYTE) return GL_RGB8;
            if (type == HALF_FLOAT_OES || type == GL_HALF_FLOAT) return GL_RGB16F;
            if (type == GL_FLOAT) return GL_RGB32F;
            return internalFormat;
        case BGRA_EXT: return GL_RGBA8;
        default: return internalFormat;
    }
}

void drainGLErrors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// Unpack alignment back to 4 however the operation leaves.
struct UnpackAlignmentGuard {
    ~UnpackAlignmentGuard() { glf().glPixelStorei(GL_UNPACK_ALIGNMENT, 4); }
};

}  // namespace

// ---------------------------------------------------------------- registry helpers

GL::Texture* RendererGLES2::textureOf(DeviceTexture texture) const {
    auto it = m_textures.find(texture.texture);
    return it == m_textures.end() ? nullptr : it->second;
}

bool RendererGLES2::checkValid(DeviceTexture texture) { return textureOf(texture) != nullptr; }

GL::Texture* RendererGLES2::createTexture() {
    auto* texture = new GL::Texture();
    texture->wrapS = texture->wrapT = texture->wrapR = LTGWrapMode::REPEAT;
    texture->magFilter = LTGFilterMode::LINEAR;
    texture->minFilter = LTGFilterMode::NEAREST;
    texture->mipmapMode = LTGFilterMipmapMode::LINEAR;
    texture->maxAnisotropy = 1;
    texture->owner = static_cast<GraphicResource*>(this);
    return texture;
}

DeviceTexture RendererGLES2::getTextureNull() {
    static GL::Texture* const empty = new GL::Texture();  // lives as long as the process
    return DeviceTexture(empty);
}

GL::Texture* RendererGLES2::createTextureRecord(const tex_create_info* info, int width, int height, int depth) {
    GL::Texture* texture = createTexture();
    texture->imageType = info->type;
    texture->pixelFormat = info->format;
    texture->width = width;
    texture->height = height;
    texture->depth = depth;
    texture->wrapS = info->wrapS;
    texture->wrapT = info->wrapT;
    texture->wrapR = info->wrapR;
    texture->magFilter = info->magFilter;
    texture->minFilter = info->minFilter;
    texture->mipmapMode = info->mipFilter;
    texture->maxAnisotropy = info->maxAnisotropy;
    texture->textureYFlip = info->textureYFlip;
    texture->rtYFlip = info->rtYFlip;
    return texture;
}

void RendererGLES2::logStorageRefused(const tex_create_info* info, int width, int height) {
    LGFX_LOGE("createTexture(): GL refused the storage of pixel format %d (image type %d, %dx%d)",
              static_cast<int>(info->format), static_cast<int>(info->type), width, height);
}

void RendererGLES2::applyTextureParameters(GLenum target, const GL::Texture& texture) {
    glTexParameteri(target, GL_TEXTURE_WRAP_S, static_cast<GLint>(GL::WrapModeMap(texture.wrapS)));
    glTexParameteri(target, GL_TEXTURE_WRAP_T, static_cast<GLint>(GL::WrapModeMap(texture.wrapT)));
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(GL::MagFilterMap(texture.magFilter)));
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER,
                    static_cast<GLint>(GL::MinFilterMap(texture.minFilter, texture.mipmapMode)));
}

bool RendererGLES2::PixelFormatMap(LTGPixelFormat format, GLenum& glFormat, GLenum& glType, GLenum& internalFormat) {
    return GL::PixelFormatMap(format, glFormat, glType, internalFormat);
}

// ---------------------------------------------------------------- creation

DeviceTexture RendererGLES2::createTexture(const tex_create_info* info) {
    if (!info) return DeviceTexture();
    GLenum format = GL_RGBA, type = GL_UNSIGNED_BYTE, internalFormat = GL_RGBA;
    if (info->type != ImageType::External && !PixelFormatMap(info->format, format, type, internalFormat))
        return DeviceTexture();
    const int pixelBytes = getPixelFormatSize(info->format);
    const bool compressed = isCompressed(info->format);
    const int width = std::max(info->width, 1);
    const int height = std::max(info->height, 1);
    const int levels = std::max(info->mipLevels, 1);
    const bool rowLength = m_majorVersion >= 3;
    UnpackAlignmentGuard alignment;

    GL::Texture* texture = createTextureRecord(info, width, height, std::max(info->depth, 1));

    // The data of level i (levels above 0 get none when GL generates them).
    auto levelData = [&](int level) -> const unsigned char* {
        if (!info->levels || (info->autoGenMipmap && level > 0)) return nullptr;
        return static_cast<const unsigned char*>(info->levels[level]);
    };
    auto levelSize = [&](int level) { return info->levelSizes ? info->levelSizes[level] : 0; };
    // Rows of level 0 are `pitch` apart; the smaller levels are tightly packed.
    auto rowStride = [&](int level, int w) {
        const int tight = w * pixelBytes;
        return (level == 0 && info->pitch > tight) ? info->pitch : tight;
    };

    // The host's pending errors are set aside, so that only this creation's
    // own errors refuse it, and raised again on the way out.
    platform::GLErrorsSetAside hostErrors(m_majorVersion >= 3);
    int64_t size = 0;
    GLenum target = 0;
    switch (info->type) {
        case ImageType::RenderBuffer:
        case ImageType::RenderBufferMultisample: {
            glGenRenderbuffers(1, &texture->name);
            glBindRenderbuffer(GL_RENDERBUFFER, texture->name);
            const GLenum storage = renderbufferFormat(internalFormat, type);
            if (info->type == ImageType::RenderBuffer) {
                glRenderbufferStorage(GL_RENDERBUFFER, storage, width, height);
                size = int64_t(width) * height * pixelBytes;
            } else {
                glf().glRenderbufferStorageMultisampleAPPLE(GL_RENDERBUFFER, info->samples, storage, width, height);
                GLint samples = 0;
                glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
                size = int64_t(width) * height * pixelBytes * std::max(samples, 1);
            }
            break;
        }
        case ImageType::Texture2D:
        case ImageType::TextureCube: {
            const bool cube = info->type == ImageType::TextureCube;
            target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
            glGenTextures(1, &texture->name);
            glBindTexture(target, texture->name);
            for (int i = 0; i < levels; ++i) {
                const int w = std::max(width >> i, 1);
                const int h = std::max(height >> i, 1);
                const unsigned char* data = levelData(i);
                const int faces = cube ? 6 : 1;
                const int64_t faceBytes = compressed ? levelSize(i) : int64_t(rowStride(i, w)) * h;
                for (int face = 0; face < faces; ++face) {
                    const GLenum imageTarget = cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
                    const unsigned char* faceData = data ? data + faceBytes * face : nullptr;
                    if (compressed) {
                        glCompressedTexImage2D(imageTarget, i, internalFormat, w, h, 0, levelSize(i), faceData);
                        size += levelSize(i);
                    } else {
                        GL::PitchCheckES2 pitch(i == 0 ? info->pitch : 0, w, pixelBytes, rowLength);
                        glTexImage2D(imageTarget, i, static_cast<GLint>(internalFormat), w, h, 0, format, type,
                                     pitch.data(faceData, h));
                        size += int64_t(w) * h * pixelBytes;
                    }
                }
            }
            if (info->autoGenMipmap) glf().glGenerateMipmap(target);
            break;
        }
        default:
            delete texture;
            return DeviceTexture();
    }
    if (glGetError() != GL_NO_ERROR) {
        // GL refused the storage: no texture without storage is handed out.
        logStorageRefused(info, width, height);
        drainGLErrors();
        if (target) {
            glDeleteTextures(1, &texture->name);
        } else {
            glDeleteRenderbuffers(1, &texture->name);
        }
        delete texture;
        return DeviceTexture();
    }
    if (target) {
        applyTextureParameters(target, *texture);
        if (texture->maxAnisotropy != 1 && (*getOrInitCaps() & kCapAnisotropicFiltering))
            glTexParameteri(target, TEXTURE_MAX_ANISOTROPY_EXT, texture->maxAnisotropy);
    }
    texture->size = size;
    m_textures.emplace(texture, texture);
    m_textureBytes += size;
    return DeviceTexture(texture);
}

// ---------------------------------------------------------------- updates

void RendererGLES2::updateTexture(DeviceTexture handle, const texture_update_info* info) {
    GL::Texture* texture = textureOf(handle);
    if (!texture || !info) return;
    GLenum format = GL_RGBA, type = GL_UNSIGNED_BYTE, internalFormat = GL_RGBA;
    if (texture->imageType != ImageType::External &&
        !PixelFormatMap(texture->pixelFormat, format, type, internalFormat))
        return;
    GLenum target = 0, imageTarget = 0;
    if (texture->imageType == ImageType::TextureCube) {
        target = GL_TEXTURE_CUBE_MAP;
        imageTarget = GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(info->face);
    } else if (texture->imageType == ImageType::Texture2D) {
        target = imageTarget = GL_TEXTURE_2D;
    } else {
        return;
    }
    UnpackAlignmentGuard alignment;
    glBindTexture(target, texture->name);
    if (isCompressed(texture->pixelFormat)) {
        glCompressedTexSubImage2D(imageTarget, info->level, info->x, info->y, info->width, info->height,
                                  internalFormat, info->dataSize, info->data);
    } else {
        GL::PitchCheckES2 pitch(info->pitch, info->width, getPixelFormatSize(texture->pixelFormat),
                                m_majorVersion >= 3);
        glTexSubImage2D(imageTarget, info->level, info->x, info->y, info->width, info->height, format, type,
                        pitch.data(info->data, info->height));
    }
    if (info->autoGenMipmap) glf().glGenerateMipmap(target);
}

void RendererGLES2::genTextureMipmap(DeviceTexture handle, handle_DeviceSequence_t* sequenceHandle) {
    GL::Texture* texture = textureOf(handle);
    if (!texture || !isTextureType(texture->imageType)) return;
    const GLenum target = texture->imageType == ImageType::TextureCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    if (GL::Sequence* sequence = sequenceOrCurrent(sequenceHandle)) {
        sequence->commandBuffer->logger_glBindTexture(target, texture->name);
        sequence->commandBuffer->logger_glGenerateMipmap(target);
        return;
    }
    glBindTexture(target, texture->name);
    glf().glGenerateMipmap(target);
}

// ---------------------------------------------------------------- sampler state

void RendererGLES2::setTextureWrapMode(DeviceTexture handle, const texture_create_info* info) {
    GL::Texture* texture = textureOf(handle);
    if (!texture || !info || !isTextureType(texture->imageType)) return;
    texture->wrapS = info->wrapS;
    texture->wrapT = info->wrapT;
    const GLenum target = texture->imageType == ImageType::TextureCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glBindTexture(target, texture->name);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, static_cast<GLint>(GL::WrapModeMap(texture->wrapS)));
    glTexParameteri(target, GL_TEXTURE_WRAP_T, static_cast<GLint>(GL::WrapModeMap(texture->wrapT)));
}

void RendererGLES2::setTextureFilterMode(DeviceTexture handle, const texture_create_info* info) {
    GL::Texture* texture = textureOf(handle);
    if (!texture || !info || !isTextureType(texture->imageType)) return;
    texture->magFilter = info->magFilter;
    texture->minFilter = info->minFilter;
    texture->mipmapMode = info->mipFilter;
    const GLenum target = texture->imageType == ImageType::TextureCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glBindTexture(target, texture->name);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(GL::MagFilterMap(texture->magFilter)));
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER,
                    static_cast<GLint>(GL::MinFilterMap(texture->minFilter, texture->mipmapMode)));
}

void RendererGLES2::setTextureMaxAnisotropy(DeviceTexture handle, const tex_create_info* info) {
    GL::Texture* texture = textureOf(handle);
    if (!texture || !info || !isTextureType(texture->imageType)) return;
    if (!(*getOrInitCaps() & kCapAnisotropicFiltering)) return;
    texture->maxAnisotropy = std::max(info->maxAnisotropy, 0);
    const GLenum target = texture->imageType == ImageType::TextureCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glBindTexture(target, texture->name);
    glTexParameteri(target, TEXTURE_MAX_ANISOTROPY_EXT, texture->maxAnisotropy);
}

// ---------------------------------------------------------------- external textures

DeviceTexture RendererGLES2::createTextureFromExternalTexture(unsigned int* ids, void* native, ImageType type,
                                                              LTGPixelFormat format, int width, int height,
                                                              bool textureYFlip, bool rtYFlip, const char*) {
    if (!ids) return DeviceTexture();
    const GLuint name = *ids;
    GL::Texture* texture = nullptr;
    auto known = m_externalTextures.find(name);
    if (known != m_externalTextures.end()) {
        texture = known->second;
    } else {
        texture = createTexture();
        texture->name = name;
        texture->externalName = name;
        m_externalTextures.emplace(name, texture);
        m_textures.emplace(texture, texture);
    }
    texture->width = width;
    texture->height = height;
    texture->depth = 1;
    texture->textureYFlip = textureYFlip;
    texture->rtYFlip = rtYFlip;
    texture->imageType = type;
    texture->pixelFormat = format;
    texture->nativeBuffer = native;

    // The host's sampler state becomes the record's.
    GLint minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    glBindTexture(GL_TEXTURE_2D, 0);
    texture->mipmapMode = GL::MipmapModeFromGL(minFilter);
    texture->minFilter = GL::FilterModeFromGL(minFilter);
    texture->magFilter = GL::FilterModeFromGL(magFilter);
    texture->wrapS = GL::WrapModeFromGL(wrapS);
    texture->wrapT = GL::WrapModeFromGL(wrapT);
    return DeviceTexture(texture);  // external textures count no bytes
}

bool RendererGLES2::retireTexture(DeviceTexture handle) {
    GL::Texture* texture = textureOf(handle);
    if (!texture || texture->imageType != ImageType::External || texture->frames.empty()) return false;
    const std::shared_ptr<GL::TextureFrame>& first = texture->frames.front().frame;
    if (!first || first->isFinished()) texture->frames.pop_front();
    return false;
}

// ---------------------------------------------------------------- deletion

void RendererGLES2::destroyTexture(DeviceTexture handle) {
    GL::Texture* texture = textureOf(handle);
    if (!texture) return;
    m_textures.erase(texture);
    m_textureBytes -= texture->size;
    deleteTexture(texture);
    delete texture;
}

void RendererGLES2::deleteTexture(GL::Texture* texture) {
    if (!texture) return;
    if (m_contextSink) {
        m_friendTextures.erase(texture->nativeBuffer);
        if (texture->nativeBuffer) {
            if (m_sharedResourceManager && m_sharedResourceManager->releaseTexture(DeviceTexture(texture))) {
                if (texture->externalName) m_externalTextures.erase(texture->externalName);
                return;
            }
            if (texture->videoTexture) static_cast<platform::cv::PixelBuffer*>(texture->nativeBuffer)->release();
        }
    }
    switch (texture->imageType) {
        case ImageType::Texture2D:
        case ImageType::TextureCube:
        case ImageType::External:
            if (texture->videoTexture) {
                static_cast<platform::cv::CacheTexture*>(texture->videoTexture)->release();
                texture->videoTexture = nullptr;
            } else if (!texture->externalName && texture->name) {
                glDeleteTextures(1, &texture->name);
            }
            break;
        default:
            if (isRenderbufferType(texture->imageType) && texture->name) glDeleteRenderbuffers(1, &texture->name);
            break;
    }
    if (texture->externalName) m_externalTextures.erase(texture->externalName);
}

// ---------------------------------------------------------------- buffers

handle_DeviceBuffer_t* RendererGLES2::createBuffer(BufferType type, BufferUsage usage, int size, const void* data,
                                                   const char*) {
    GLenum target = 0;
    switch (type) {
        case BufferType::Vertex: target = GL_ARRAY_BUFFER; break;
        case BufferType::Index: target = GL_ELEMENT_ARRAY_BUFFER; break;
        default:
            LGFX_LOGE("createBuffer(): buffer type %d does not exist on the GLES2 device", static_cast<int>(type));
            return nullptr;
    }
    auto* buffer = new GL::Buffer();
    buffer->target = target;
    buffer->usage = usage;
    buffer->size = std::max(size, 0);
    glGenBuffers(1, &buffer->name);
    glBindBuffer(target, buffer->name);
    glBufferData(target, buffer->size, data, usage == BufferUsage::Dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    glBindBuffer(target, 0);
    m_buffers.insert(buffer);
    m_bufferBytes += buffer->size;
    return reinterpret_cast<handle_DeviceBuffer_t*>(buffer);
}

void RendererGLES2::destroyBuffer(handle_DeviceBuffer_t* handle) {
    auto* buffer = reinterpret_cast<GL::Buffer*>(handle);
    auto it = m_buffers.find(buffer);
    if (it == m_buffers.end()) return;
    m_buffers.erase(it);
    m_bufferBytes -= buffer->size;
    deleteBuffer(buffer);
}

void RendererGLES2::deleteBuffer(GL::Buffer* buffer) {
    if (!buffer) return;
    glDeleteBuffers(1, &buffer->name);
    delete buffer;
}

void RendererGLES2::renewBuffer(handle_DeviceBuffer_t* handle, int size, const void* data) {
    auto* buffer = reinterpret_cast<GL::Buffer*>(handle);
    if (!m_buffers.count(buffer)) return;
    const int64_t newSize = std::max(size, 0);
    glBindBuffer(buffer->target, buffer->name);
    glBufferData(buffer->target, newSize, data,
                 buffer->usage == BufferUsage::Dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    glBindBuffer(buffer->target, 0);
    m_bufferBytes += newSize - buffer->size;
    buffer->size = newSize;
}

void RendererGLES2::updateBuffer(handle_DeviceBuffer_t* handle, int offset, int size, const void* data) {
    auto* buffer = reinterpret_cast<GL::Buffer*>(handle);
    if (!m_buffers.count(buffer)) return;
    glBindBuffer(buffer->target, buffer->name);
    glBufferSubData(buffer->target, offset, size, data);
    glBindBuffer(buffer->target, 0);
}

void* RendererGLES2::mapBuffer(handle_DeviceBuffer_t*) { return nullptr; }

void RendererGLES2::unmapBuffer(handle_DeviceBuffer_t*) {}

}  // namespace LustrinEngine
