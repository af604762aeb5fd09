// Native pixel buffers of the GLES2 device: single-plane buffers become GL
// textures through the platform's texture cache, two-plane 4:2:0 buffers are
// converted into an RGBA texture, single planes become textures of a chosen
// format, and textures of another device sharing a buffer are brought in.

#include "graphics_device/RenderLib/GLES2/GLES2Objects.h"
#include "graphics_device/RenderLib/GLES2/RendererGLES2.h"
#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"
#include "platform/corevideo/PixelBuffer.h"

namespace LustrinEngine {

namespace {

using platform::cv::PixelBuffer;

constexpr GLenum BGRA_EXT = 0x80E1;

bool isYuv(uint32_t type) {
    return type == platform::cv::kPixelFormat420YpCbCr8BiPlanarFullRange ||
           type == platform::cv::kPixelFormat420YpCbCr8BiPlanarVideoRange;
}

PixelBuffer* pixelBufferOf(void* buffer) { return static_cast<PixelBuffer*>(buffer); }

}  // namespace

LTGPixelFormat RendererGLES2::getPixelFormat(uint32_t type, bool keepBGRA) {
    switch (type) {
        case platform::cv::kPixelFormat32BGRA: return keepBGRA ? LTGPixelFormat::BGRA8Unorm : LTGPixelFormat::RGBA8Unorm;
        case platform::cv::kPixelFormatDisparityFloat16: return LTGPixelFormat::R16Sfloat;
        case platform::cv::kPixelFormat64RGBAHalf: return LTGPixelFormat::RGBA16Sfloat;
        case platform::cv::kPixelFormatDepthFloat32: return LTGPixelFormat::R32Sfloat;
        case platform::cv::kPixelFormatOneComponent8: return LTGPixelFormat::L8Unorm;
        default: return LTGPixelFormat::Invalid;
    }
}

HALColorSpace RendererGLES2::getColorSpace(void* buffer, uint32_t type) {
    const bool video = type == platform::cv::kPixelFormat420YpCbCr8BiPlanarVideoRange;
    switch (buffer ? pixelBufferOf(buffer)->yCbCrMatrix() : platform::cv::YCbCrMatrix::None) {
        case platform::cv::YCbCrMatrix::None: return HALColorSpace::HALCOLORSPACE_BT601_VIDEO;
        case platform::cv::YCbCrMatrix::ITU_R_601_4:
            return video ? HALColorSpace::HALCOLORSPACE_BT601_VIDEO : HALColorSpace::HALCOLORSPACE_BT601_FULL;
        case platform::cv::YCbCrMatrix::ITU_R_709_2:
            return video ? HALColorSpace::HALCOLORSPACE_BT709_VIDEO : HALColorSpace::HALCOLORSPACE_BT709_FULL;
        case platform::cv::YCbCrMatrix::ITU_R_2020:
            return video ? HALColorSpace::HALCOLORSPACE_BT2020_VIDEO : HALColorSpace::HALCOLORSPACE_BT2020_FULL;
        default: return HALColorSpace::HALCOLORSPACE_UNKNOWN;
    }
}

void* RendererGLES2::texRefFromNativeBuffer(void* buffer, GLenum internalFormat, GLenum format, GLenum type,
                                            size_t plane) {
    PixelBuffer* pixels = pixelBufferOf(buffer);
    const int width = pixels->widthOfPlane(plane);
    const int height = pixels->heightOfPlane(plane);
    if (!m_videoTextureCache) {
        m_videoTextureCache = platform::cv::TextureCache::create();
        if (!m_videoTextureCache) {
            LGFX_LOGE("Failed to create OpenGL ES Texture Cache");
            return nullptr;
        }
    }
    m_videoTextureCache->flush();
    platform::cv::CacheTexture* texture = m_videoTextureCache->createTexture(
        pixels, GL_TEXTURE_2D, static_cast<int>(internalFormat), width, height, format, type, plane);
    if (!texture) LGFX_LOGE("Failed to create OpenGL ES Texture From Image");
    return texture;
}

bool RendererGLES2::convertBuffer(void* buffer, size_t plane, LTGPixelFormat format, GL::Texture& record,
                                  bool keepBGRA) {
    if (format == LTGPixelFormat::RGBA8Unorm && keepBGRA) format = LTGPixelFormat::BGRA8Unorm;
    GLenum glFormat = 0, glType = 0, internalFormat = 0;
    if (format == LTGPixelFormat::BGRA8Unorm) {
        // BGRA uploads need the BGRA internal format as well on this GL.
        internalFormat = BGRA_EXT;
        glFormat = BGRA_EXT;
        glType = GL_UNSIGNED_BYTE;
    } else if (format == LTGPixelFormat::RGBA8Unorm) {
        internalFormat = GL_RGBA;
        glFormat = GL_RGBA;
        glType = GL_UNSIGNED_BYTE;
    } else if (!PixelFormatMap(format, glFormat, glType, internalFormat)) {
        LGFX_LOGE("RendererDevice: native buffer plane of pixel format %d cannot be mapped", static_cast<int>(format));
        return false;
    }
    auto* texture = static_cast<platform::cv::CacheTexture*>(
        texRefFromNativeBuffer(buffer, internalFormat, glFormat, glType, plane));
    if (!texture) return false;
    if (m_contextSink) pixelBufferOf(buffer)->retain();
    record.videoTexture = texture;
    record.name = texture->name();
    record.imageType = ImageType::Texture2D;
    record.pixelFormat = format;
    record.width = pixelBufferOf(buffer)->widthOfPlane(plane);
    record.height = pixelBufferOf(buffer)->heightOfPlane(plane);
    record.depth = 1;
    record.nativeBuffer = buffer;
    record.size = 0;  // the buffer's memory is not the device's
    return true;
}

namespace {

void applySampler(RendererGLES2& device, GL::Texture* texture, LTGFilterMode mag, LTGFilterMode min,
                  LTGFilterMipmapMode mip, LTGWrapMode wrapS, LTGWrapMode wrapT) {
    texture_create_info info;
    info.magFilter = mag;
    info.minFilter = min;
    info.mipFilter = mip;
    info.wrapS = wrapS;
    info.wrapT = wrapT;
    info.wrapR = LTGWrapMode::CLAMP;
    device.setTextureFilterMode(DeviceTexture(texture), &info);
    device.setTextureWrapMode(DeviceTexture(texture), &info);
}

}  // namespace

DeviceTexture RendererGLES2::createTextureFromNativeBuffer(const texture_from_nativeBuffer_create_info* info) {
    if (!info || !info->buffer) {
        LGFX_LOGE("createTextureFromNativeBuffer(): nativeBuffer is empty!");
        return DeviceTexture();
    }
    const uint32_t type = pixelBufferOf(info->buffer)->pixelFormat();
    if (isYuv(type)) {
        DeviceTexture result = info->target;
        if (!textureOf(result)) {
            result = createTexture2D(pixelBufferOf(info->buffer)->width(), pixelBufferOf(info->buffer)->height(),
                                     nullptr, LTGPixelFormat::RGBA8Unorm, info->magFilter, info->minFilter,
                                     info->wrapS, info->wrapT, nullptr, "lgfx: YUV outTex", info->textureYFlip,
                                     info->rtYFlip);
        }
        GL::Texture* output = textureOf(result);
        if (!output) return DeviceTexture();
        convertYuvBuffer(info->buffer, output);
        return result;
    }
    const LTGPixelFormat format = getPixelFormat(type, info->keepBGRA);
    if (format == LTGPixelFormat::Invalid) {
        LGFX_LOGE("unsupported nativeBuffer format");
        return DeviceTexture();
    }
    GL::Texture record;
    if (!convertBuffer(info->buffer, 0, format, record, info->keepBGRA)) return DeviceTexture();
    GL::Texture* texture = createTexture();
    const GraphicResource* owner = texture->owner;
    *texture = record;
    texture->owner = const_cast<GraphicResource*>(owner);
    m_textures.emplace(texture, texture);
    applySampler(*this, texture, info->magFilter, info->minFilter, LTGFilterMipmapMode::NONE, info->wrapS,
                 info->wrapT);
    texture->textureYFlip = info->textureYFlip;
    texture->rtYFlip = info->rtYFlip;
    return DeviceTexture(texture);
}

void RendererGLES2::convertYuvBuffer(void* buffer, GL::Texture* output) {
    GL::Texture* planes[2] = {createTexture(), createTexture()};
    const LTGPixelFormat formats[2] = {LTGPixelFormat::L8Unorm, LTGPixelFormat::LA8Unorm};
    bool ok = true;
    for (size_t i = 0; i < 2; ++i) {
        m_textures.emplace(planes[i], planes[i]);
        const GraphicResource* owner = planes[i]->owner;
        ok = ok && convertBuffer(buffer, i, formats[i], *planes[i], false);
        planes[i]->owner = const_cast<GraphicResource*>(owner);
        if (ok)
            applySampler(*this, planes[i], LTGFilterMode::LINEAR, LTGFilterMode::LINEAR, LTGFilterMipmapMode::NONE,
                         LTGWrapMode::CLAMP, LTGWrapMode::CLAMP);
    }
    if (ok)
        convertYuv2Rgb(getColorSpace(buffer, pixelBufferOf(buffer)->pixelFormat()), false, FlipMode::None,
                       RotateMode::None, DeviceTexture(planes[0]), DeviceTexture(planes[1]), DeviceTexture(output));
    for (GL::Texture* plane : planes) {
        deleteTexture(plane);
        m_textures.erase(plane);
        delete plane;
    }
    output->nativeBuffer = buffer;
}

bool RendererGLES2::updateTextureWithNativeBuffer(DeviceTexture handle, void* buffer, bool keepBGRA) {
    GL::Texture* texture = textureOf(handle);
    if (!texture) {
        LGFX_LOGE("updateTextureWithNativeBuffer(): Unknown input DeviceTexture!");
        return false;
    }
    if (!buffer) {
        LGFX_LOGE("updateTextureWithNativeBuffer(): nativeBuffer is empty!");
        return false;
    }
    PixelBuffer* pixels = pixelBufferOf(buffer);
    const uint32_t type = pixels->pixelFormat();
    if (isYuv(type)) {
        const bool reusable = !texture->videoTexture && texture->imageType == ImageType::Texture2D &&
                              texture->pixelFormat == LTGPixelFormat::RGBA8Unorm &&
                              texture->width == pixels->width() && texture->height == pixels->height();
        if (!reusable) {
            const DeviceTexture fresh =
                createTexture2D(pixels->width(), pixels->height(), nullptr, LTGPixelFormat::RGBA8Unorm,
                                LTGFilterMode::LINEAR, LTGFilterMode::LINEAR, LTGWrapMode::CLAMP, LTGWrapMode::CLAMP,
                                nullptr, "lgfx: texture", texture->textureYFlip, texture->rtYFlip);
            GL::Texture* made = textureOf(fresh);
            if (!made) return false;
            applySampler(*this, made, texture->magFilter, texture->minFilter, LTGFilterMipmapMode::NONE,
                         texture->wrapS, texture->wrapT);
            // The caller's handle stays valid: its record takes the new texture over.
            m_textureBytes -= texture->size;
            deleteTexture(texture);
            *texture = *made;
            m_textures.erase(made);
            delete made;
        }
        convertYuvBuffer(buffer, texture);
        return true;
    }
    if (texture->nativeBuffer == buffer) return true;
    const LTGPixelFormat format = getPixelFormat(type, keepBGRA);
    if (format == LTGPixelFormat::Invalid) {
        LGFX_LOGE("unsupported nativeBuffer format");
        return false;
    }
    GL::Texture fresh;
    if (!convertBuffer(buffer, 0, format, fresh, keepBGRA)) return false;
    const GL::Texture kept = *texture;
    m_textureBytes -= texture->size;
    deleteTexture(texture);
    *texture = fresh;
    texture->owner = kept.owner;
    texture->textureYFlip = kept.textureYFlip;
    texture->rtYFlip = kept.rtYFlip;
    applySampler(*this, texture, kept.magFilter, kept.minFilter, kept.mipmapMode, kept.wrapS, kept.wrapT);
    return true;
}

DeviceTexture RendererGLES2::createTextureFromPlane(LTGPixelFormat format, nativeBuffer_convert_info* info) {
    if (!info || !info->buffer) {
        LGFX_LOGE("createTextureFromPlane(): nativeBuffer is empty!");
        return DeviceTexture();
    }
    if (info->plane >= pixelBufferOf(info->buffer)->planeCount()) {
        LGFX_LOGE("createTextureFromPlane(): the buffer has no plane %d", static_cast<int>(info->plane));
        return DeviceTexture();
    }
    GL::Texture record;
    if (!convertBuffer(info->buffer, info->plane, format, record, false)) return DeviceTexture();
    GL::Texture* texture = createTexture();
    GraphicResource* owner = texture->owner;
    *texture = record;
    texture->owner = owner;
    m_textures.emplace(texture, texture);
    applySampler(*this, texture, info->magFilter, info->minFilter, LTGFilterMipmapMode::NONE, info->wrapS,
                 info->wrapT);
    return DeviceTexture(texture);
}

bool RendererGLES2::updateTextureWithPlane(DeviceTexture handle, LTGPixelFormat format,
                                           nativeBuffer_convert_info* info) {
    GL::Texture* texture = textureOf(handle);
    if (!texture) {
        LGFX_LOGE("updateTextureWithPlane(): Unknown input DeviceTexture!");
        return false;
    }
    if (!info || !info->buffer || info->plane >= pixelBufferOf(info->buffer)->planeCount()) return false;
    if (info->buffer == texture->nativeBuffer) return true;
    GL::Texture fresh;
    if (!convertBuffer(info->buffer, info->plane, format, fresh, false)) return false;
    const GL::Texture kept = *texture;
    m_textureBytes -= texture->size;
    deleteTexture(texture);
    *texture = fresh;
    texture->owner = kept.owner;
    applySampler(*this, texture, kept.magFilter, kept.minFilter, kept.mipmapMode, kept.wrapS, kept.wrapT);
    return true;
}

DeviceTexture RendererGLES2::getFriendTexture(DeviceTexture texture, bool) {
    if (!m_contextSink) {
        LGFX_LOGE("RendererDevice: getFriendTexture() is only available on iOS and macOS");
        return texture;
    }
    if (!texture.texture || textureOf(texture)) return texture;
    void* buffer = texture.texture->getNativeBuffer();
    if (!buffer) {
        LGFX_LOGE("RendererDevice: getFriendTexture() input texture is not shareable");
        return getTextureNull();
    }
    const auto known = m_friendTextures.find(buffer);
    if (known != m_friendTextures.end()) return known->second;
    if (m_sharedResourceManager) {
        const DeviceTexture friendTexture =
            m_sharedResourceManager->createFriendTexture(texture, RendererType::GLES2);
        if (friendTexture.texture) {
            if (auto* record = dynamic_cast<GL::Texture*>(friendTexture.texture)) {
                record->owner = this;
                m_textures.emplace(record, record);
            }
            m_friendTextures[buffer] = friendTexture;
            return friendTexture;
        }
    }
    nativeBuffer_convert_info plane;
    plane.buffer = buffer;
    plane.plane = 0;
    plane.wrapS = texture.texture->getWrapModeU();
    plane.wrapT = texture.texture->getWrapModeV();
    plane.magFilter = texture.texture->getFilterModeMag();
    plane.minFilter = texture.texture->getFilterModeMin();
    plane.name = "lgfx: texture(native buffer)";
    return createTextureFromPlane(texture.texture->getPixelFormat(), &plane);
}

}  // namespace LustrinEngine
