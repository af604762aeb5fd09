#pragma once
// The texture record of the Metal back end and its fixed tables.

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceTexture.h"
#include "graphics_device/RenderLib/Metal/ObjcPtr.h"
#include "platform/metal/Sampler.h"
#include "platform/metal/Texture.h"

namespace LustrinEngine {

class RendererMetal;

// Copies three components of each pixel and writes the fill as the fourth;
// output rows are packed.  Null when the format has no fourth channel to add.
using AlphaExpander = std::vector<uint8_t> (*)(const void* src, int width, int rows, size_t srcRowBytes);

// Maps an engine pixel format to the platform's; false for formats without one.
bool PixelFormatMap(LTGPixelFormat format, unsigned& out);
AlphaExpander alphaExpanderFor(LTGPixelFormat format);
// Image type to platform texture type; false above 10.
bool textureTypeFor(ImageType type, platform::mtl::TextureType& out);
// The sampler settings of the engine's wrap, filter and compare values.
platform::mtl::SamplerAddressMode WrapModeMap(int32_t wrap);
platform::mtl::SamplerMinMagFilter FilterModeMap(int32_t filter);
platform::mtl::SamplerMipFilter FilterMipmapModeMap(int32_t mip);
platform::mtl::CompareFunction CompareOpMap(int32_t op);

namespace MTL {

class Texture : public TextureBase {
public:
    Texture() = default;
    Texture(const Texture&) = default;
    Texture& operator=(const Texture&) = default;
    ~Texture() override = default;

    uint64_t getId() const override { return reinterpret_cast<uint64_t>(m_texture.get()); }
    int getWidth() const override { return m_texture ? m_texture->width() : 0; }
    int getHeight() const override { return m_texture ? m_texture->height() : 0; }
    int getDepth() const override;
    ImageType getImageType() const override { return static_cast<ImageType>(m_imageType); }
    LTGPixelFormat getPixelFormat() const override { return static_cast<LTGPixelFormat>(m_pixelFormat); }
    bool isTextureYFlip() const override { return false; }
    bool isRtYFlip() const override { return false; }
    void* getNativeBuffer() const override { return m_nativeBuffer; }
    RendererType getRendererType() const override;
    GPDevice* getGPDevice() const override;
    LTGWrapMode getWrapModeU() const override { return static_cast<LTGWrapMode>(m_wrapU); }
    LTGWrapMode getWrapModeV() const override { return static_cast<LTGWrapMode>(m_wrapV); }
    LTGWrapMode getWrapModeW() const override { return static_cast<LTGWrapMode>(m_wrapW); }
    LTGFilterMode getFilterModeMag() const override { return static_cast<LTGFilterMode>(m_magFilter); }
    LTGFilterMode getFilterModeMin() const override { return static_cast<LTGFilterMode>(m_minFilter); }
    LTGFilterMipmapMode getFilterModeMip() const override { return static_cast<LTGFilterMipmapMode>(m_mipFilter); }

    objc_ptr<platform::mtl::Texture> m_texture;
    objc_ptr<platform::mtl::SamplerState> m_sampler;
    int32_t m_imageType = 0;
    int32_t m_pixelFormat = 0;
    int32_t m_memorySize = 0;
    void* m_nativeBuffer = nullptr;
    RendererMetal* m_device = nullptr;
    AlphaExpander m_alphaExpander = nullptr;
    int32_t m_magFilter = 0, m_minFilter = 0, m_mipFilter = 0;
    int32_t m_wrapU = 1, m_wrapV = 1, m_wrapW = 1;
    int32_t m_maxAnisotropy = 1;
    bool m_compareEnable = false;
    int32_t m_compareFunc = 0;
};

}  // namespace MTL
}  // namespace LustrinEngine
