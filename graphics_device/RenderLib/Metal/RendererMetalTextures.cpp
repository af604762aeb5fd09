// Textures of the Metal renderer: creation with initial levels, updates per
// texture type, mipmaps, sampler settings, validity and destruction.

#include <algorithm>
#include <cstring>

#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"
#include "graphics_device/RenderLib/Metal/RendererMetal.h"
#include "platform/metal/CommandBuffer.h"
#include "platform/metal/Device.h"
#include "platform/metal/RenderPass.h"

namespace LustrinEngine {

using platform::mtl::TextureType;

DeviceTexture RendererMetal::getTextureNull() {
    static MTL::Texture* s_null = new MTL::Texture();
    return DeviceTexture(s_null);
}

void RendererMetal::rebuildSampler(MTL::Texture* record, bool compare, int compareFunc) {
    if (!record || !m_device) return;
    platform::mtl::SamplerDescriptor d;
    d.magFilter = FilterModeMap(record->m_magFilter);
    d.minFilter = FilterModeMap(record->m_minFilter);
    d.mipFilter = FilterMipmapModeMap(record->m_mipFilter);
    d.sAddressMode = WrapModeMap(record->m_wrapU);
    d.tAddressMode = WrapModeMap(record->m_wrapV);
    d.rAddressMode = WrapModeMap(record->m_wrapW);
    d.maxAnisotropy = std::max(1, record->m_maxAnisotropy);
    d.compareEnabled = compare;
    if (compare) d.compareFunction = CompareOpMap(compareFunc);
    platform::mtl::SamplerState* sampler = m_device->newSamplerState(d);
    record->m_sampler = sampler;
    if (sampler) sampler->release();
}

void RendererMetal::setTexFilterWrapMode(MTL::Texture* record, int32_t mag, int32_t min, int32_t mip, int32_t wrapU,
                                         int32_t wrapV, int32_t wrapW) {
    if (!record) return;
    record->m_magFilter = mag;
    record->m_minFilter = min;
    record->m_mipFilter = mip;
    record->m_wrapU = wrapU;
    record->m_wrapV = wrapV;
    record->m_wrapW = wrapW;
    rebuildSampler(record, false, 0);
}

DeviceTexture RendererMetal::createTextureFromExternalTexture(unsigned int* ids, void* nativeBuffer, ImageType,
                                                              LTGPixelFormat, int, int, bool, bool, const char*) {
    // ids carries the platform texture object's pointer.
    platform::mtl::Texture* texture = ids ? *reinterpret_cast<platform::mtl::Texture**>(ids) : nullptr;
    if (!texture) {
        LGFX_LOGE("RendererMetal::createTextureFromExternalTexture(): no texture given\n");
        return DeviceTexture();
    }
    platform::mtl::AutoreleasePool pool;
    auto* record = new MTL::Texture();
    record->m_texture = texture;
    record->m_nativeBuffer = nativeBuffer;
    record->m_device = this;
    rebuildSampler(record, false, 0);
    return DeviceTexture(record);
}

bool RendererMetal::checkValid(DeviceTexture texture) {
    return texture.texture && m_textures.count(texture.texture) != 0;
}

void RendererMetal::generateMips(platform::mtl::Texture* texture) {
    if (!texture) return;
    platform::mtl::AutoreleasePool pool;
    platform::mtl::CommandQueue* queue = m_device->newCommandQueue();
    platform::mtl::CommandBuffer* cb = queue->commandBuffer();
    platform::mtl::BlitCommandEncoder* blit = cb->blitCommandEncoder();
    if (blit) {
        blit->generateMipmaps(texture);
        blit->endEncoding();
    }
    cb->commit();
    cb->waitUntilCompleted();
    queue->release();
}

DeviceTexture RendererMetal::createTexture(const tex_create_info* info) {
    if (!info || !m_device) return DeviceTexture();
    platform::mtl::AutoreleasePool pool;
    const int type = static_cast<int>(info->type);
    const bool shareable = (info->format == LTGPixelFormat::BGRA8Unorm || info->format == LTGPixelFormat::RGBA8Unorm) &&
                           info->mipLevels == 1 && !info->autoGenMipmap && type == 3 && info->width >= 1 &&
                           info->height >= 1;
    if (m_contextSink && shareable && m_sharedResourceManager) {
        DeviceTexture shared = m_sharedResourceManager->createTexture(info, RendererType::Metal);
        auto* record = dynamic_cast<MTL::Texture*>(shared.texture);
        if (!record) return getTextureNull();
        record->m_device = this;
        setTexFilterWrapMode(record, static_cast<int32_t>(info->magFilter), static_cast<int32_t>(info->minFilter), 0,
                             static_cast<int32_t>(info->wrapS), static_cast<int32_t>(info->wrapT), 1);
        m_textures.insert(record);
        return shared;
    }
    TextureType textureType;
    if (type > 10) {
        if (m_legacy)
            LE_LOGT(LE_LOG_ERROR, "LGFX_TAG", "Create Texture Failed! Invalid Format: %d", type);
        else
            LGFX_LOGE("Create Texture Failed! Invalid Format: %d", type);
        return DeviceTexture();
    }
    unsigned metalFormat = 0;
    if (!PixelFormatMap(info->format, metalFormat)) return DeviceTexture();
    if (!textureTypeFor(info->type, textureType)) {
        LGFX_LOGE("RendererMetal::createTexture(): image type %d has no texture on this device\n", type);
        return DeviceTexture();
    }
    platform::mtl::TextureDescriptor d;
    d.textureType = textureType;
    d.pixelFormat = metalFormat;
    d.width = std::max(1, info->width);
    d.height = std::max(1, info->height);
    d.sampleCount = std::max(1, info->samples);
    d.mipmapLevelCount = std::max(1, info->mipLevels);
    // Shader read, write and render target; a texture buffer cannot be a
    // render target, so it asks for the first two only.
    d.usage = textureType == TextureType::TypeTextureBuffer ? 3 : 7;
    if (textureType == TextureType::Type3D)
        d.depth = std::max(1, info->depth);
    else
        d.arrayLength = std::max(1, info->depth);
    platform::mtl::Texture* texture = m_device->newTexture(d);
    if (!texture) return DeviceTexture();

    auto* record = new MTL::Texture();
    record->m_texture = texture;
    texture->release();
    record->m_imageType = type;
    record->m_pixelFormat = static_cast<int32_t>(info->format);
    record->m_alphaExpander = alphaExpanderFor(info->format);
    record->m_magFilter = static_cast<int32_t>(info->magFilter);
    record->m_minFilter = static_cast<int32_t>(info->minFilter);
    record->m_mipFilter = static_cast<int32_t>(info->mipFilter);
    record->m_wrapU = static_cast<int32_t>(info->wrapS);
    record->m_wrapV = static_cast<int32_t>(info->wrapT);
    record->m_wrapW = static_cast<int32_t>(info->wrapR);
    record->m_maxAnisotropy = info->maxAnisotropy;
    record->m_compareEnable = info->compareEnable;
    record->m_compareFunc = info->compareFunc;
    rebuildSampler(record, info->compareEnable, info->compareFunc);
    const bool cube = textureType == TextureType::TypeCube || textureType == TextureType::TypeCubeArray;
    int64_t memory = static_cast<int64_t>(getPixelFormatSize(info->format)) * texture->width() * texture->height() *
                     texture->depth() * texture->sampleCount() * texture->arrayLength() * (cube ? 6 : 1);
    record->m_memorySize = static_cast<int32_t>(std::min<int64_t>(memory, INT32_MAX));
    record->m_device = this;
    m_textures.insert(record);
    DeviceTexture handle(record);

    if (info->levels) {
        const int bpp = getPixelFormatSize(info->format);
        int w = std::max(1, info->width), h = std::max(1, info->height);
        int depth = std::max(1, info->depth) * (cube ? 6 : 1);
        for (int level = 0; level < texture->mipmapLevelCount(); ++level) {
            if (level > 0 && info->autoGenMipmap) break;
            w = std::max(1, w);
            h = std::max(1, h);
            depth = std::max(1, depth);
            texture_update_info u;
            u.level = level;
            u.width = w;
            u.height = h;
            u.depth = depth;
            u.data = info->levels[level];
            u.pitch = std::max(bpp * w, info->pitch);
            u.dataSize = depth * h * u.pitch * std::max(1, info->samples);
            updateTexture(handle, &u);
            switch (textureType) {
            case TextureType::Type2D:
            case TextureType::Type2DArray:
            case TextureType::Type2DMultisample:
            case TextureType::TypeCube:
            case TextureType::TypeCubeArray: w /= 2; h /= 2; break;
            case TextureType::Type1D:
            case TextureType::Type1DArray: w /= 2; break;
            case TextureType::Type3D: w /= 2; h /= 2; depth /= 2; break;
            case TextureType::TypeTextureBuffer: break;
            }
        }
        if (info->autoGenMipmap) generateMips(texture);
    }
    return handle;
}

void RendererMetal::updateTexture(DeviceTexture handle, const texture_update_info* info) {
    MTL::Texture* record = registeredTexture(handle);
    if (!record || !info || !record->m_texture) return;
    platform::mtl::Texture* texture = record->m_texture.get();
    const int bpp = getPixelFormatSize(static_cast<LTGPixelFormat>(record->m_pixelFormat));
    const int w = std::max(1, info->width), h = std::max(1, info->height), depth = std::max(1, info->depth);
    size_t rowBytes = static_cast<size_t>(std::max(bpp * w, info->pitch));
    size_t imageBytes = static_cast<size_t>(info->dataSize) / static_cast<size_t>(depth);
    const void* data = info->data;
    std::vector<uint8_t> expanded;
    if (data && record->m_alphaExpander) {
        expanded = record->m_alphaExpander(data, w, depth * h, rowBytes);
        data = expanded.data();
        rowBytes = rowBytes * 4 / 3;
        imageBytes = imageBytes * 4 / 3;
    }
    if (data) {
        using platform::mtl::Region;
        const auto* bytes = static_cast<const uint8_t*>(data);
        switch (texture->textureType()) {
        case TextureType::Type1D:
        case TextureType::TypeTextureBuffer:  // its texels are one row: updates write them as 1D data
            texture->replaceRegion(Region{{info->x, 0, 0}, {w, 1, 1}}, info->level, 0, bytes, rowBytes, 0);
            break;
        case TextureType::Type2D:
        case TextureType::Type2DMultisample:
            texture->replaceRegion(Region{{info->x, info->y, 0}, {w, h, 1}}, info->level, 0, bytes, rowBytes, 0);
            break;
        case TextureType::Type3D:
            texture->replaceRegion(Region{{info->x, info->y, info->z}, {w, h, depth}}, info->level, 0, bytes, rowBytes,
                                   static_cast<size_t>(h) * rowBytes);
            break;
        case TextureType::Type1DArray:
        case TextureType::Type2DArray:
        case TextureType::TypeCube:
        case TextureType::TypeCubeArray: {
            const bool oneD = texture->textureType() == TextureType::Type1DArray;
            int first = info->z;
            if (texture->textureType() == TextureType::TypeCube) first = info->face;
            if (texture->textureType() == TextureType::TypeCubeArray) first = info->z * 6 + info->face;
            for (int i = 0; i < depth; ++i)
                texture->replaceRegion(Region{{info->x, oneD ? 0 : info->y, 0}, {w, oneD ? 1 : h, 1}}, info->level,
                                       first + i, bytes + i * imageBytes, rowBytes, 0);
            break;
        }
        }
    }
    if (info->autoGenMipmap && texture->mipmapLevelCount() > 1) generateMips(texture);
}

void RendererMetal::genTextureMipmap(DeviceTexture handle, handle_DeviceSequence_t* sequence) {
    MTL::Texture* record = registeredTexture(handle);
    if (!record || !record->m_texture) return;
    MTL::Sequence* s = sequenceOr(sequence);
    if (!s || !s->m_commandBuffer) {
        generateMips(record->m_texture.get());
        return;
    }
    platform::mtl::AutoreleasePool pool;
    auto* blit = dynamic_cast<platform::mtl::BlitCommandEncoder*>(s->m_encoder.get());
    if (!blit) {
        if (s->m_encoder) s->m_encoder->endEncoding();
        blit = s->m_commandBuffer->blitCommandEncoder();
        s->m_encoder = blit;
    }
    if (blit) blit->generateMipmaps(record->m_texture.get());
}

void RendererMetal::setTextureWrapMode(DeviceTexture handle, const texture_create_info* info) {
    MTL::Texture* record = registeredTexture(handle);
    if (!record || !info) return;
    record->m_wrapU = static_cast<int32_t>(info->wrapS);
    record->m_wrapV = static_cast<int32_t>(info->wrapT);
    record->m_wrapW = static_cast<int32_t>(info->wrapR);
    rebuildSampler(record, false, 0);
}

void RendererMetal::setTextureFilterMode(DeviceTexture handle, const texture_create_info* info) {
    MTL::Texture* record = registeredTexture(handle);
    if (!record || !info) return;
    record->m_magFilter = static_cast<int32_t>(info->magFilter);
    record->m_minFilter = static_cast<int32_t>(info->minFilter);
    record->m_mipFilter = static_cast<int32_t>(info->mipFilter);
    rebuildSampler(record, false, 0);
}

void RendererMetal::setTextureMaxAnisotropy(DeviceTexture handle, const tex_create_info* info) {
    MTL::Texture* record = registeredTexture(handle);
    if (!record || !info) return;
    record->m_maxAnisotropy = info->maxAnisotropy;
    rebuildSampler(record, false, 0);
}

void RendererMetal::destroyTexture(DeviceTexture handle) {
    MTL::Texture* record = registeredTexture(handle);
    if (!record) return;
    m_textures.erase(record);
    // A bound pixel buffer is released with the binding.
    if (m_contextSink && record->m_nativeBuffer)
        deleteTexture(*record);
    else if (m_sharedResourceManager)
        m_sharedResourceManager->releaseTexture(handle);
    delete record;
}

}  // namespace LustrinEngine
