// Rendering conveniences every device shares: image operations on a bare
// DeviceTexture, textures from native buffers, raw YUV and NV21 data.  Each
// builds the record of the back end's own operation and calls it.

#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "graphics_device/RenderLib/GraphicDevice/SharedResourceManager.h"
#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"
#include "graphics_device/RenderLib/RendererDevice/DeviceProperty.h"
#include "graphics_device/RenderLib/RendererDevice/PropertyBlock.h"

namespace LustrinEngine {

namespace {
constexpr int kRawFormatYuv420BiPlanar = static_cast<int>(LTGPixelFormat::YUV420BiPlanar);
}

bool RendererDeviceImpl::drawImage(DeviceTexture texture, FlipMode flip, RotateMode rotate, LTGFilterMode filter) {
    if (!checkValid(texture)) {
        LGFX_LOGE("drawImage(): invalid DeviceTexture");
        return false;
    }
    image_draw_info info;
    info.texture = texture;
    info.srcWidth = texture.texture->getWidth();
    info.srcHeight = texture.texture->getHeight();
    info.flip = flip;
    info.rotate = rotate;
    info.filter = filter;
    return drawImage(&info, nullptr);
}

bool RendererDeviceImpl::readImage(DeviceTexture texture, int width, int height, void* pixels, FlipMode flip,
                                   RotateMode rotate, LTGFilterMode filter, LTGPixelFormat format) {
    if (!checkValid(texture)) {
        LGFX_LOGE("readImage(): invalid DeviceTexture");
        return false;
    }
    image_read_info info;
    info.texture = texture;
    info.format = format;
    info.srcWidth = texture.texture->getWidth();
    info.srcHeight = texture.texture->getHeight();
    info.dstWidth = width;
    info.dstHeight = height;
    info.flip = flip;
    info.rotate = rotate;
    info.filter = filter;
    info.pixels = pixels;
    return readImage(&info);
}

bool RendererDeviceImpl::blitImage(DeviceTexture src, DeviceTexture dst, FlipMode flip, RotateMode rotate,
                                   LTGFilterMode filter) {
    if (!checkValid(src) || !checkValid(dst)) {
        LGFX_LOGE("blitImage(): invalid src or dst DeviceTexture");
        return false;
    }
    if (src == dst) {
        LGFX_LOGE("blitImage(): src and dst are identical!");
        return false;
    }
    image_blit_info info;
    info.src = src;
    info.dst = dst;
    info.srcWidth = src.texture->getWidth();
    info.srcHeight = src.texture->getHeight();
    info.dstWidth = dst.texture->getWidth();
    info.dstHeight = dst.texture->getHeight();
    info.flip = flip;
    info.rotate = rotate;
    info.filter = filter;
    return blitImage(&info);
}

DeviceTexture RendererDeviceImpl::createTextureFromNativeBuffer(void* buffer, bool textureYFlip, bool rtYFlip,
                                                                bool keepBGRA, const char* name) {
    texture_from_nativeBuffer_create_info info;
    info.buffer = buffer;
    info.wrapS = info.wrapT = LTGWrapMode::CLAMP;
    info.magFilter = info.minFilter = LTGFilterMode::LINEAR;
    info.flag = false;
    info.textureYFlip = textureYFlip;
    info.rtYFlip = rtYFlip;
    info.keepBGRA = keepBGRA;
    if (name) info.name = name;
    return createTextureFromNativeBuffer(&info);
}

DeviceTexture RendererDeviceImpl::createTextureFromPlane(LTGPixelFormat, nativeBuffer_convert_info*) {
    return DeviceTexture();
}

bool RendererDeviceImpl::updateTextureWithPlane(DeviceTexture, LTGPixelFormat, nativeBuffer_convert_info*) {
    return false;
}

DeviceTexture RendererDeviceImpl::createTextureFromRawData(const texture_convert_info* info) {
    if (!info || !info->image || info->image->format != kRawFormatYuv420BiPlanar) {
        LGFX_LOGE("createTextureFromRawData(): unsupported pixel format");
        return DeviceTexture();
    }
    const raw_image_info& image = *info->image;
    const void* u = image.planes[1].data;
    const void* v = image.planes[2].data;
    // The interleaved chroma plane starts at whichever of U and V comes first.
    const bool swapUV = v < u;
    const void* chroma = swapUV ? v : u;

    const void* lumaLevels[1] = {image.planes[0].data};
    const void* chromaLevels[1] = {chroma};
    DeviceTexture luma = createTexture2D(info->srcWidth, info->srcHeight, lumaLevels, LTGPixelFormat::L8Unorm,
                                         LTGFilterMode::LINEAR, LTGFilterMode::LINEAR, LTGWrapMode::CLAMP,
                                         LTGWrapMode::CLAMP, nullptr, "lgfx: texture", false, false);
    DeviceTexture uv = createTexture2D(info->srcWidth / 2, info->srcHeight / 2, chromaLevels,
                                       LTGPixelFormat::LA8Unorm, LTGFilterMode::LINEAR, LTGFilterMode::LINEAR,
                                       LTGWrapMode::CLAMP, LTGWrapMode::CLAMP, nullptr, "lgfx: texture", false,
                                       false);
    DeviceTexture output = createTexture2D(info->dstWidth, info->dstHeight, nullptr, info->dstFormat, info->filter,
                                           info->filter, info->wrap, info->wrap, nullptr, info->name.c_str(), false,
                                           false);
    convertYuv2Rgb(image.colorSpace, swapUV, info->flip, info->rotate, luma, uv, output);
    destroyTexture(luma);
    destroyTexture(uv);
    return output;
}

DeviceTexture RendererDeviceImpl::createTextureFromNv21Data(int width, int height, const void* data, FlipMode flip,
                                                            RotateMode rotate, LTGPixelFormat format,
                                                            const char* name) {
    // NV21: the luma plane, then interleaved chroma with V first.
    if (!data || width <= 0 || height <= 0) {
        LGFX_LOGE("createTextureFromNv21Data(): no data or an empty size");
        return DeviceTexture();
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    const size_t lumaSize = static_cast<size_t>(width) * static_cast<size_t>(height);
    raw_image_info image;
    image.format = kRawFormatYuv420BiPlanar;
    image.colorSpace = HALColorSpace::HALCOLORSPACE_BT601_VIDEO;
    image.planes[0] = {width, 1, bytes};
    image.planes[1] = {width / 2, 2, bytes + lumaSize + 1};
    image.planes[2] = {width / 2, 2, bytes + lumaSize};

    texture_convert_info info;
    info.srcWidth = width;
    info.srcHeight = height;
    info.dstFormat = format;
    info.dstWidth = width;
    info.dstHeight = height;
    info.wrap = LTGWrapMode::CLAMP;
    info.filter = LTGFilterMode::NEAREST;
    info.flip = flip;
    info.rotate = rotate;
    info.image = &image;
    if (name) info.name = name;
    return createTextureFromRawData(&info);
}

}  // namespace LustrinEngine
