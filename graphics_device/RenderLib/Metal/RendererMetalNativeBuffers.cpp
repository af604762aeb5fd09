// Textures of the Metal renderer over platform pixel buffers: single planes
// bound through the texture cache without copies, bi-planar YUV converted
// into RGBA on the GPU, rebinding under the same handle, and friend textures
// that give a foreign (GL) texture's pixel buffer a Metal view.

#include "foundation/log/LELogSystem.h"
#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"
#include "graphics_device/RenderLib/Metal/MetalTexture.h"
#include "graphics_device/RenderLib/Metal/RendererMetal.h"
#include "platform/corevideo/PixelBuffer.h"
#include "platform/device/DeviceIdentity.h"
#include "platform/metal/TextureCache.h"

namespace LustrinEngine {

namespace {

using platform::cv::PixelBuffer;

PixelBuffer* pixelBufferOf(void* buffer) { return static_cast<PixelBuffer*>(buffer); }

bool isYuv(uint32_t type) {
    return type == platform::cv::kPixelFormat420YpCbCr8BiPlanarFullRange ||
           type == platform::cv::kPixelFormat420YpCbCr8BiPlanarVideoRange;
}

}  // namespace

LTGPixelFormat RendererMetal::getPixelFormat(void* buffer, bool keepBGRA) {
    switch (buffer ? pixelBufferOf(buffer)->pixelFormat() : 0u) {
        case platform::cv::kPixelFormat32BGRA: return keepBGRA ? LTGPixelFormat::BGRA8Unorm : LTGPixelFormat::RGBA8Unorm;
        case platform::cv::kPixelFormatOneComponent8: return LTGPixelFormat::R8Unorm;
        case platform::cv::kPixelFormat64RGBAHalf: return LTGPixelFormat::RGBA16Sfloat;
        case platform::cv::kPixelFormatDepthFloat32: return LTGPixelFormat::R32Sfloat;
        case platform::cv::kPixelFormatDisparityFloat16: return LTGPixelFormat::R16Sfloat;
        case platform::cv::kPixelFormat64RGBALE:
            return platform::systemVersion() >= 14.2f ? LTGPixelFormat::RGBA16Unorm : LTGPixelFormat::Invalid;
        default: return LTGPixelFormat::Invalid;
    }
}

HALColorSpace RendererMetal::getColorSpace(void* buffer, uint32_t cvFormat) {
    const bool video = cvFormat == platform::cv::kPixelFormat420YpCbCr8BiPlanarVideoRange;
    switch (buffer ? pixelBufferOf(buffer)->yCbCrMatrix() : platform::cv::YCbCrMatrix::None) {
        case platform::cv::YCbCrMatrix::None: return HALColorSpace::HALCOLORSPACE_BT601_VIDEO;
        case platform::cv::YCbCrMatrix::ITU_R_709_2:
            return video ? HALColorSpace::HALCOLORSPACE_BT709_VIDEO : HALColorSpace::HALCOLORSPACE_BT709_FULL;
        case platform::cv::YCbCrMatrix::ITU_R_601_4:
            return video ? HALColorSpace::HALCOLORSPACE_BT601_VIDEO : HALColorSpace::HALCOLORSPACE_BT601_FULL;
        case platform::cv::YCbCrMatrix::ITU_R_2020:
            // The system names this matrix from version 9 on.
            if (platform::systemVersion() < 9.0f) return HALColorSpace::HALCOLORSPACE_UNKNOWN;
            return video ? HALColorSpace::HALCOLORSPACE_BT2020_VIDEO : HALColorSpace::HALCOLORSPACE_BT2020_FULL;
        default: return HALColorSpace::HALCOLORSPACE_UNKNOWN;
    }
}

bool RendererMetal::convertBuffer(void* buffer, size_t plane, LTGPixelFormat format, MTL::Texture& record) {
    unsigned metalFormat = 0;
    if (!buffer || !PixelFormatMap(format, metalFormat)) return false;
    PixelBuffer* pixels = pixelBufferOf(buffer);
    if (plane >= std::max<size_t>(1, pixels->planeCount())) return false;
    const int width = pixels->widthOfPlane(plane), height = pixels->heightOfPlane(plane);
    platform::mtl::AutoreleasePool pool;
    if (!m_textureCache) {
        platform::mtl::TextureCache* cache = platform::mtl::TextureCache::create(m_device.get());
        m_textureCache = cache;
        if (cache) cache->release();
        if (!m_textureCache) return false;
    }
    int status = 0;
    platform::mtl::CacheTexture* view = m_textureCache->createTexture(pixels, metalFormat, width, height, plane, &status);
    if (!view) {
        LGFX_LOGE("RendererMetal: pixel buffer plane %zu could not be bound (%d)", plane, status);
        return false;
    }
    if (m_contextSink) pixels->retain();
    record.m_texture = view->texture();
    record.m_pixelFormat = static_cast<int32_t>(format);
    record.m_imageType = static_cast<int32_t>(ImageType::Texture2D);
    record.m_nativeBuffer = buffer;
    record.m_device = this;
    view->release();
    return true;
}

void RendererMetal::deleteTexture(MTL::Texture& record) {
    if (!m_contextSink) return;
    if (record.m_nativeBuffer) {
        auto found = m_nativeTextures.find(record.m_nativeBuffer);
        if (found != m_nativeTextures.end() && found->second == &record) m_nativeTextures.erase(found);
        const bool shared = m_sharedResourceManager && m_sharedResourceManager->releaseTexture(DeviceTexture(&record));
        if (!shared) pixelBufferOf(record.m_nativeBuffer)->release();
    }
}

void RendererMetal::convertYuvBuffer(void* buffer, MTL::Texture& output) {
    MTL::Texture luma, chroma;
    if (!convertBuffer(buffer, 0, LTGPixelFormat::R8Unorm, luma)) return;
    if (!convertBuffer(buffer, 1, LTGPixelFormat::RG8Unorm, chroma)) {
        deleteTexture(luma);
        return;
    }
    convertYuv2Rgb(getColorSpace(buffer, pixelBufferOf(buffer)->pixelFormat()), false, FlipMode::None, RotateMode::None,
                   DeviceTexture(&luma), DeviceTexture(&chroma), DeviceTexture(&output));
    deleteTexture(luma);
    deleteTexture(chroma);
    if (output.m_nativeBuffer == buffer) return;
    // The output names the buffer, so releasing its binding releases the
    // buffer: it holds a reference like every other binding, and lets go of
    // the buffer it showed before.
    if (m_contextSink) {
        if (output.m_nativeBuffer) deleteTexture(output);
        pixelBufferOf(buffer)->retain();
    }
    output.m_nativeBuffer = buffer;
}

DeviceTexture RendererMetal::createTextureFromNativeBuffer(const texture_from_nativeBuffer_create_info* info) {
    if (!info || !info->buffer) {
        LGFX_LOGE("createTextureFromNativeBuffer(): nativeBuffer is empty!");
        return DeviceTexture();
    }
    const uint32_t type = pixelBufferOf(info->buffer)->pixelFormat();
    if (isYuv(type)) {
        DeviceTexture output = info->target;
        if (!registeredTexture(output))
            output = GraphicResource::createTexture2D(pixelBufferOf(info->buffer)->width(), pixelBufferOf(info->buffer)->height(), nullptr,
                                     LTGPixelFormat::RGBA8Unorm, info->magFilter, info->minFilter, info->wrapS,
                                     info->wrapT, nullptr, "lgfx: YUV outTex", false, false);
        MTL::Texture* record = registeredTexture(output);
        if (!record) return DeviceTexture();
        convertYuvBuffer(info->buffer, *record);
        return output;
    }
    MTL::Texture temporary;
    convertBuffer(info->buffer, 0, getPixelFormat(info->buffer, info->keepBGRA), temporary);
    auto* record = new MTL::Texture(temporary);
    setTexFilterWrapMode(record, static_cast<int32_t>(info->magFilter), static_cast<int32_t>(info->minFilter), 0,
                         static_cast<int32_t>(info->wrapS), static_cast<int32_t>(info->wrapT), 1);
    m_textures.insert(record);
    return DeviceTexture(record);
}

bool RendererMetal::updateTextureWithNativeBuffer(DeviceTexture handle, void* buffer, bool keepBGRA) {
    MTL::Texture* record = registeredTexture(handle);
    if (!record) {
        LGFX_LOGE("updateTextureWithNativeBuffer(): Unknown input DeviceTexture!");
        return false;
    }
    if (!buffer) {
        LGFX_LOGE("updateTextureWithNativeBuffer(): nativeBuffer is empty!");
        return false;
    }
    PixelBuffer* pixels = pixelBufferOf(buffer);
    if (isYuv(pixels->pixelFormat())) {
        const bool reusable = record->m_imageType == static_cast<int32_t>(ImageType::Texture2D) &&
                              record->m_pixelFormat == static_cast<int32_t>(LTGPixelFormat::RGBA8Unorm) &&
                              record->getWidth() == pixels->width() && record->getHeight() == pixels->height();
        if (!reusable) {
            DeviceTexture fresh = GraphicResource::createTexture2D(pixels->width(), pixels->height(), nullptr, LTGPixelFormat::RGBA8Unorm,
                                                  LTGFilterMode::LINEAR, LTGFilterMode::LINEAR, LTGWrapMode::CLAMP,
                                                  LTGWrapMode::CLAMP, nullptr, "lgfx: texture", false, false);
            MTL::Texture* made = registeredTexture(fresh);
            if (!made) return false;
            setTexFilterWrapMode(made, record->m_magFilter, record->m_minFilter, 0, record->m_wrapU, record->m_wrapV, 1);
            deleteTexture(*record);
            // The caller's handle stays valid: its record takes the new texture over.
            *record = *made;
            m_textures.erase(made);
            delete made;
        }
        convertYuvBuffer(buffer, *record);
        return true;
    }
    if (buffer == record->m_nativeBuffer) return true;  // already shows this buffer's memory
    MTL::Texture temporary = *record;
    if (!convertBuffer(buffer, 0, getPixelFormat(buffer, keepBGRA), temporary)) return true;
    deleteTexture(*record);
    *record = temporary;
    return true;
}

DeviceTexture RendererMetal::createTextureFromPlane(LTGPixelFormat format, nativeBuffer_convert_info* info) {
    if (!info || !info->buffer) return DeviceTexture();
    MTL::Texture temporary;
    convertBuffer(info->buffer, static_cast<size_t>(info->plane), format, temporary);
    auto* record = new MTL::Texture(temporary);
    m_textures.insert(record);
    setTexFilterWrapMode(record, static_cast<int32_t>(info->magFilter), static_cast<int32_t>(info->minFilter), 0,
                         static_cast<int32_t>(info->wrapS), static_cast<int32_t>(info->wrapT), 1);
    return DeviceTexture(record);
}

bool RendererMetal::updateTextureWithPlane(DeviceTexture handle, LTGPixelFormat format, nativeBuffer_convert_info* info) {
    MTL::Texture* record = registeredTexture(handle);
    if (!record) return false;
    if (!info || !info->buffer || info->buffer == record->m_nativeBuffer) return true;
    MTL::Texture temporary = *record;
    if (!convertBuffer(info->buffer, static_cast<size_t>(info->plane), format, temporary)) return true;
    deleteTexture(*record);
    *record = temporary;
    return true;
}

DeviceTexture RendererMetal::getFriendTexture(DeviceTexture texture, bool) {
    if (!m_contextSink) {
        if (m_legacy)
            LE_LOGT(LE_LOG_ERROR, "LGFX_TAG", "RendererDevice: getFriendTexture() is only available on iOS and macOS");
        else
            LGFX_LOGE("[[%s,%d]]RendererDevice: getFriendTexture() is only available on iOS and macOS", __FILE__, __LINE__);
        return texture;
    }
    if (!texture.texture || registeredTexture(texture)) return texture;
    void* buffer = texture.texture->getNativeBuffer();
    if (!buffer) {
        if (m_legacy)
            LE_LOGT(LE_LOG_ERROR, "LGFX_TAG", "RendererDevice: getFriendTexture() input texture is not shareable");
        else
            LGFX_LOGE("[[%s,%d]]RendererDevice: getFriendTexture() input texture is not shareable", __FILE__, __LINE__);
        return getTextureNull();
    }
    auto known = m_nativeTextures.find(buffer);
    if (known != m_nativeTextures.end()) return DeviceTexture(known->second);
    if (m_sharedResourceManager) {
        DeviceTexture friendTexture = m_sharedResourceManager->createFriendTexture(texture, RendererType::Metal);
        if (auto* record = dynamic_cast<MTL::Texture*>(const_cast<TextureBase*>(friendTexture.texture))) {
            record->m_device = this;
            m_textures.insert(record);
            m_nativeTextures[buffer] = record;
            return DeviceTexture(record);
        }
    }
    nativeBuffer_convert_info info;
    info.buffer = buffer;
    info.plane = 0;
    info.wrapS = texture.texture->getWrapModeU();
    info.wrapT = texture.texture->getWrapModeV();
    info.magFilter = texture.texture->getFilterModeMag();
    info.minFilter = texture.texture->getFilterModeMin();
    info.name = "lgfx: texture(native buffer)";
    return createTextureFromPlane(texture.texture->getPixelFormat(), &info);
}

}  // namespace LustrinEngine
