// Image operations of the Metal renderer: drawing a texture into the open
// pass, reading pixels back with scaling, flip, rotation and format change,
// and copying between textures, all through the blit renderer.

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/log/LELogSystem.h"
#include "graphics_device/RenderLib/GraphicDevice/HALColorSpace.h"
#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"
#include "graphics_device/RenderLib/Metal/MetalBlitRenderer.h"
#include "graphics_device/RenderLib/Metal/MetalRecords.h"
#include "graphics_device/RenderLib/Metal/MetalTexture.h"
#include "graphics_device/RenderLib/Metal/RendererMetal.h"
#include "platform/metal/PixelFormat.h"

namespace LustrinEngine {

namespace {

using namespace platform::mtl;

Texture* textureOf(DeviceTexture texture) {
    const auto* record = dynamic_cast<const MTL::Texture*>(texture.texture);
    return record ? record->m_texture.get() : nullptr;
}

template <class T>
objc_ptr<T> adopt(T* made) {
    objc_ptr<T> held;
    held = made;
    if (made) made->release();
    return held;
}

}  // namespace

bool RendererMetal::drawImage(const image_draw_info* info, handle_DeviceSequence_t* sequence) {
    MTL::Sequence* s = sequenceOr(sequence);
    Texture* source = info ? textureOf(info->texture) : nullptr;
    if (!s || !s->m_framebuffer || !s->m_renderPassDescriptor.colorAttachments[0].texture || !source ||
        !m_blitRenderer) {
        LGFX_LOGE("RendererMetal::drawImage(): needs a source texture and an open pass with a colour attachment");
        return false;
    }
    AutoreleasePool pool;
    RenderCommandEncoder* encoder = renderEncoder(s);
    if (!encoder) return false;
    Texture* destination = s->m_renderPassDescriptor.colorAttachments[0].texture;
    const bool sized = info->dstWidth > 0 && info->dstHeight > 0;
    // At the destination offset, as the GL devices draw.
    const Size size{sized ? info->dstWidth : info->srcWidth, sized ? info->dstHeight : info->srcHeight, 1};
    return m_blitRenderer->drawToTextureWithEncoder(encoder, destination, Origin{info->dstX, info->dstY, 0}, size, source,
                                                    Origin{info->srcX, info->srcY, 0},
                                                    Size{info->srcWidth, info->srcHeight, 1},
                                                    static_cast<unsigned>(info->flip), static_cast<unsigned>(info->rotate),
                                                    static_cast<unsigned>(info->filter));
}

bool RendererMetal::readImage(const image_read_info* info) {
    if (!info || !info->pixels) return false;
    AutoreleasePool pool;
    unsigned format = 0;
    if (!PixelFormatMap(info->format, format)) return false;
    Texture* source = textureOf(info->texture);
    GlFormat gl;
    const int pixelBytes = getPixelFormatSize(info->format);
    if (!source || !m_blitRenderer || info->dstWidth <= 0 || info->dstHeight <= 0 || info->srcWidth <= 0 ||
        info->srcHeight <= 0 || !glFormatOf(format, gl) || gl.bytesPerPixel == 0 || pixelBytes <= 0 ||
        static_cast<unsigned>(pixelBytes) > gl.bytesPerPixel) {
        LGFX_LOGE("RendererMetal::readImage(): no source texture, an empty size or a format that cannot be read");
        return false;
    }
    const bool direct = info->srcWidth == info->dstWidth && info->srcHeight == info->dstHeight &&
                        info->flip == FlipMode::None && info->rotate == RotateMode::None &&
                        format == source->pixelFormat();
    Texture* from = source;
    Region region = Region::make2D(info->srcX, info->srcY, info->dstWidth, info->dstHeight);
    objc_ptr<Texture> temporary;
    if (!direct) {
        TextureDescriptor d = TextureDescriptor::texture2D(format, info->dstWidth, info->dstHeight, false);
        d.usage = TextureUsageShaderRead | TextureUsageShaderWrite | TextureUsageRenderTarget;
        temporary = adopt(m_device->newTexture(d));
        if (!temporary ||
            !m_blitRenderer->drawToInteropTexture(temporary.get(), Origin{0, 0, 0}, Size{info->dstWidth, info->dstHeight, 1},
                                                  source, Origin{info->srcX, info->srcY, 0},
                                                  Size{info->srcWidth, info->srcHeight, 1},
                                                  static_cast<unsigned>(info->flip), static_cast<unsigned>(info->rotate),
                                                  static_cast<unsigned>(info->filter), true))
            return false;
        from = temporary.get();
        region = Region::make2D(0, 0, info->dstWidth, info->dstHeight);
    }
    const size_t width = static_cast<size_t>(info->dstWidth), height = static_cast<size_t>(info->dstHeight);
    if (static_cast<unsigned>(pixelBytes) == gl.bytesPerPixel)
        return from->getBytes(info->pixels, width * static_cast<size_t>(pixelBytes), region, 0);
    // A three-channel result lives in a four-channel texture: read whole
    // texels, keep the leading channels.
    std::vector<uint8_t> texels(width * height * gl.bytesPerPixel);
    if (!from->getBytes(texels.data(), width * gl.bytesPerPixel, region, 0)) return false;
    auto* out = static_cast<uint8_t*>(info->pixels);
    for (size_t i = 0; i < width * height; ++i)
        std::memcpy(out + i * static_cast<size_t>(pixelBytes), texels.data() + i * gl.bytesPerPixel,
                    static_cast<size_t>(pixelBytes));
    return true;
}

bool RendererMetal::blitImage(const image_blit_info* info) {
    Texture* source = info ? textureOf(info->src) : nullptr;
    Texture* destination = info ? textureOf(info->dst) : nullptr;
    if (!source || !destination || !m_blitRenderer) {
        LGFX_LOGE("RendererMetal::blitImage(): needs a source and a destination texture");
        return false;
    }
    AutoreleasePool pool;
    return m_blitRenderer->drawToInteropTexture(destination, Origin{info->dstX, info->dstY, 0},
                                                Size{info->dstWidth, info->dstHeight, 1}, source,
                                                Origin{info->srcX, info->srcY, 0}, Size{info->srcWidth, info->srcHeight, 1},
                                                static_cast<unsigned>(info->flip), static_cast<unsigned>(info->rotate),
                                                static_cast<unsigned>(info->filter), false);
}

}  // namespace LustrinEngine

namespace LustrinEngine {

void yuvTransformOf(const HALColorSpaceCoefficients& k, bool swapUV, float out[4][4]) {
    // Columns multiply Y, U, V and 1; the offsets (luma offset and the chroma
    // midpoint) are folded into the last column.
    const float columns[4][4] = {
        {k.a, k.a, k.a, 0.0f},
        {0.0f, k.c, k.e, 0.0f},
        {k.b, k.d, 0.0f, 0.0f},
        {-k.a * k.yOffset - 0.5f * k.b, -k.a * k.yOffset - 0.5f * (k.c + k.d), -k.a * k.yOffset - 0.5f * k.e, 1.0f},
    };
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out[c][r] = columns[c][r];
    if (swapUV)
        for (int r = 0; r < 3; ++r) std::swap(out[1][r], out[2][r]);
}

void RendererMetal::convertYuv2Rgb(HALColorSpace colorSpace, bool swapUV, FlipMode flip, RotateMode rotate,
                                   DeviceTexture luma, DeviceTexture chroma, DeviceTexture output) {
    const HALColorSpaceCoefficients* k = getHALColorSpaceCoefficients(colorSpace);
    if (!k) {
        if (m_legacy)
            LE_LOGT(LE_LOG_ERROR, "LGFX_TAG", "convertYuv2Rgb called with HALColorSpace::HALCOLORSPACE_UNKNOWN!");
        else
            LGFX_LOGE("[[%s:%d]]convertYuv2Rgb called with HALColorSpace::HALCOLORSPACE_UNKNOWN!", __FILE__, __LINE__);
        return;
    }
    Texture* out = textureOf(output);
    if (!out || !textureOf(luma) || !textureOf(chroma) || static_cast<unsigned>(rotate) > 3) {
        LGFX_LOGE("RendererMetal::convertYuv2Rgb(): missing texture or rotation %d", static_cast<int>(rotate));
        return;
    }
    float transform[4][4];
    yuvTransformOf(*k, swapUV, transform);
    AutoreleasePool pool;
    if (flip == FlipMode::None && rotate == RotateMode::None) {
        std::unique_ptr<ComputeUtils> utils = getUtilsInternal(nullptr);
        if (utils) utils->convertYuvToRgb(luma, chroma, output, transform);
        return;  // the utilities finish their work as they go
    }
    // Flip and rotation: convert into an upright temporary, then one copy.
    const bool quarter = rotate == RotateMode::Rotate90 || rotate == RotateMode::Rotate270;
    const int width = quarter ? out->height() : out->width(), height = quarter ? out->width() : out->height();
    TextureDescriptor d = TextureDescriptor::texture2D(PixelFormatRGBA8Unorm, width, height, false);
    d.usage = TextureUsageShaderRead | TextureUsageShaderWrite | TextureUsageRenderTarget;
    objc_ptr<Texture> temporary = adopt(m_device->newTexture(d));
    if (!temporary || !m_blitRenderer) return;
    MTL::Texture record;
    record.m_texture = temporary;
    {
        std::unique_ptr<ComputeUtils> utils = getUtilsInternal(nullptr);
        if (!utils) return;
        utils->convertYuvToRgb(luma, chroma, DeviceTexture(&record), transform);
    }
    m_blitRenderer->drawToInteropTexture(out, Origin{0, 0, 0}, Size{out->width(), out->height(), 1}, temporary.get(),
                                         Origin{0, 0, 0}, Size{width, height, 1}, static_cast<unsigned>(flip),
                                         static_cast<unsigned>(rotate), 0, true);
}

}  // namespace LustrinEngine
