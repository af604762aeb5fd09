// Image operations of the Metal renderer: drawing a texture into the open
// pass, reading pixels back with scaling, flip, rotation and format change,
// and copying between textures, all through the blit renderer.

#include <cstring>
#include <vector>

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
