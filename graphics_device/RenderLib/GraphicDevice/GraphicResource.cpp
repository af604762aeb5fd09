// The GraphicResource operations every back end shares: each builds the record
// of the back end's own operation and calls it.

#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "graphics_device/RenderLib/GraphicDevice/SharedResourceManager.h"
#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"

namespace LustrinEngine {

namespace {

tex_create_info texture2DInfo(int width, int height, const void* const* levels, LTGPixelFormat format,
                              LTGFilterMode magFilter, LTGFilterMode minFilter, LTGWrapMode wrapS,
                              LTGWrapMode wrapT, int* levelSizes, const char* name, bool textureYFlip,
                              bool rtYFlip) {
    tex_create_info info;
    info.type = ImageType::Texture2D;
    info.format = format;
    info.mipLevels = 1;
    info.width = width;
    info.height = height;
    info.depth = 0;
    info.pitch = 0;
    info.samples = 1;
    info.levelSizes = levelSizes;
    info.levels = levels;
    info.flag = true;
    info.autoGenMipmap = false;
    info.wrapS = wrapS;
    info.wrapT = wrapT;
    info.wrapR = LTGWrapMode::CLAMP;
    info.magFilter = magFilter;
    info.minFilter = minFilter;
    info.mipFilter = LTGFilterMipmapMode::NONE;
    info.minLod = -1000.0f;
    info.maxLod = 1000.0f;
    info.maxAnisotropy = 1;
    info.compareEnable = false;
    info.textureYFlip = textureYFlip;
    info.rtYFlip = rtYFlip;
    if (name) info.name = name;
    return info;
}

// A record that carries only sampler settings (image type 15).
texture_create_info samplerOnlyInfo() {
    texture_create_info info;
    info.type = ImageType::None;
    info.format = LTGPixelFormat::Invalid;
    info.mipLevels = 1;
    info.width = 0;
    info.height = 0;
    info.depth = 0;
    info.samples = 1;
    info.flag = true;
    info.magFilter = LTGFilterMode::NEAREST;
    info.minFilter = LTGFilterMode::NEAREST;
    info.mipFilter = LTGFilterMipmapMode::NONE;
    info.name = "lgfx: texture";
    return info;
}

}  // namespace

DeviceTexture GraphicResource::createTexture2D(int width, int height, const void* const* levels, LTGPixelFormat format,
                                               LTGFilterMode magFilter, LTGFilterMode minFilter, LTGWrapMode wrapS,
                                               LTGWrapMode wrapT, int* levelSizes, const char* name,
                                               bool textureYFlip, bool rtYFlip) {
    const tex_create_info info = texture2DInfo(width, height, levels, format, magFilter, minFilter, wrapS, wrapT,
                                               levelSizes, name, textureYFlip, rtYFlip);
    return createTexture(&info);
}

DeviceTexture GraphicResource::createTexture3D(int width, int height, int depth, const void* const* levels,
                                               LTGPixelFormat format, LTGFilterMode magFilter, LTGFilterMode minFilter,
                                               LTGWrapMode wrapS, LTGWrapMode wrapT, int* levelSizes, const char* name,
                                               bool textureYFlip, bool rtYFlip) {
    tex_create_info info = texture2DInfo(width, height, levels, format, magFilter, minFilter, wrapS, wrapT,
                                         levelSizes, name, textureYFlip, rtYFlip);
    info.type = ImageType::Texture3D;
    info.depth = depth;
    return createTexture(&info);
}

DeviceTexture GraphicResource::createTexture2D(int width, int height, LTGFilterMipmapMode mipMode, int mipLevels,
                                               const void* const* levels, LTGPixelFormat format,
                                               LTGFilterMode magFilter, LTGFilterMode minFilter, LTGWrapMode wrapS,
                                               LTGWrapMode wrapT, int* levelSizes, const char* name,
                                               bool textureYFlip, bool rtYFlip) {
    tex_create_info info = texture2DInfo(width, height, levels, format, magFilter, minFilter, wrapS, wrapT,
                                         levelSizes, name, textureYFlip, rtYFlip);
    info.mipFilter = mipMode;
    info.mipLevels = mipLevels;
    info.autoGenMipmap = mipMode != LTGFilterMipmapMode::NONE;
    return createTexture(&info);
}

void GraphicResource::setTextureWrapMode(DeviceTexture texture, LTGWrapMode s, LTGWrapMode t, LTGWrapMode r) {
    texture_create_info info = samplerOnlyInfo();
    info.wrapS = s;
    info.wrapT = t;
    info.wrapR = r;
    setTextureWrapMode(texture, &info);
}

void GraphicResource::setTextureFilterMode(DeviceTexture texture, LTGFilterMode magFilter, LTGFilterMode minFilter,
                                           LTGFilterMipmapMode mipFilter) {
    texture_create_info info = samplerOnlyInfo();
    info.wrapS = info.wrapT = info.wrapR = LTGWrapMode::CLAMP;
    info.magFilter = magFilter;
    info.minFilter = minFilter;
    info.mipFilter = mipFilter;
    setTextureFilterMode(texture, &info);
}

void GraphicResource::setTextureMaxAnisotropy(DeviceTexture texture, int maxAnisotropy) {
    tex_create_info info = toTexCreateInfo(samplerOnlyInfo());
    info.maxAnisotropy = maxAnisotropy;
    setTextureMaxAnisotropy(texture, &info);
}

void GraphicResource::updateTexture(DeviceTexture texture, const void* data) {
    if (!checkValid(texture)) {
        LGFX_LOGE("updateTexture(): invalid DeviceTexture");
        return;
    }
    texture_update_info info;
    info.width = texture.texture->getWidth();
    info.height = texture.texture->getHeight();
    info.data = data;
    updateTexture(texture, &info);
}

}  // namespace LustrinEngine
