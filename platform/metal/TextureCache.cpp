#include "platform/metal/TextureCache.h"

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

#include <cstdio>

#include "platform/corevideo/PixelBuffer.h"
#include "platform/metal/Device.h"
#include "platform/metal/PixelFormat.h"
#include "platform/metal/Texture.h"

namespace platform::mtl {

namespace {

// The GL storage of a plane as the GL devices ask for it, so both caches'
// requests meet at one GL texture.
bool planeStorage(unsigned pixelFormat, GlFormat& gl) {
    auto set = [&](unsigned internalFormat, unsigned format, unsigned type, unsigned bpp, bool swap) {
        gl = GlFormat{};
        gl.internalFormat = internalFormat;
        gl.format = format;
        gl.type = type;
        gl.bytesPerPixel = bpp;
        gl.swapRedBlue = swap;
        return true;
    };
    switch (pixelFormat) {
    case PixelFormatBGRA8Unorm: return set(GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 4, true);
    case PixelFormatRGBA8Unorm: return set(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4, false);
    case PixelFormatA8Unorm:
    case PixelFormatR8Unorm: return set(GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1, false);
    case PixelFormatRG8Unorm: return set(GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2, false);
    case PixelFormatRGBA16Float: return set(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false);
    case PixelFormatR32Float: return set(GL_R32F, GL_RED, GL_FLOAT, 4, false);
    case PixelFormatR16Float: return set(GL_R16F, GL_RED, GL_HALF_FLOAT, 2, false);
    default: return false;
    }
}

void setStatus(int* status, int value) {
    if (status) *status = value;
}

}  // namespace

CacheTexture::CacheTexture(Texture* texture) : m_texture(texture) {}

CacheTexture::~CacheTexture() { m_texture->release(); }

TextureCache* TextureCache::create(Device* device, cv::TextureCache* glCache, int* status) {
    if (!device) {
        setStatus(status, kStatusInvalidArgument);
        return nullptr;
    }
    if (glCache) {
        glCache->retain();
    } else {
        device->run([&] { glCache = cv::TextureCache::create(); });
        if (!glCache) {
            setStatus(status, kStatusAllocationFailed);
            return nullptr;
        }
    }
    setStatus(status, kStatusOk);
    return new TextureCache(device, glCache);
}

TextureCache::TextureCache(Device* device, cv::TextureCache* glCache) : m_device(device), m_glCache(glCache) {
    m_device->retain();
}

TextureCache::~TextureCache() {
    cv::TextureCache* glCache = m_glCache;
    // The last release of the GL cache deletes GL textures: on the worker.
    m_device->run([glCache] { glCache->release(); });
    m_device->release();
}

CacheTexture* TextureCache::createTexture(cv::PixelBuffer* buffer, unsigned pixelFormat, int width, int height,
                                          size_t plane, int* status) {
    GlFormat gl;
    if (!buffer || width <= 0 || height <= 0) {
        setStatus(status, kStatusInvalidArgument);
        return nullptr;
    }
    if (!planeStorage(pixelFormat, gl)) {
        std::fprintf(stderr, "[mtl] texture cache: pixel format %u over a pixel buffer not supported\n", pixelFormat);
        setStatus(status, kStatusUnsupported);
        return nullptr;
    }
    cv::CacheTexture* glTexture = nullptr;
    int glStatus = 0;
    m_device->run([&] {
        glTexture = m_glCache->createTexture(buffer, GL_TEXTURE_2D, static_cast<int>(gl.internalFormat), width,
                                             height, gl.format, gl.type, plane, &glStatus);
        // The view keeps the GL cache alive: its GL texture is the cache's.
        if (glTexture) m_glCache->retain();
        // A two-channel plane is stored luminance-alpha, as the GL devices
        // read it (.r and .a); the platform's view reads its channels as red
        // and green, so green shows the alpha channel.  Red and alpha stay.
        if (glTexture && pixelFormat == PixelFormatRG8Unorm) {
            glBindTexture(GL_TEXTURE_2D, glTexture->name());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ALPHA);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
    });
    if (!glTexture) {
        setStatus(status, glStatus ? glStatus : kStatusAllocationFailed);
        return nullptr;
    }
    cv::TextureCache* glCache = m_glCache;
    Texture* texture = Texture::wrapGl(m_device, glTexture->name(), pixelFormat, width, height, gl,
                                       [glTexture, glCache, device = m_device] {
                                           device->post([glTexture, glCache] {
                                               glTexture->release();
                                               glCache->release();
                                           });
                                       });
    if (!texture) {
        m_device->run([glTexture, glCache] {
            glTexture->release();
            glCache->release();
        });
        setStatus(status, kStatusAllocationFailed);
        return nullptr;
    }
    setStatus(status, kStatusOk);
    return new CacheTexture(texture);
}

void TextureCache::flush() {
    m_device->run([this] { m_glCache->flush(); });
}

}  // namespace platform::mtl
