#include "platform/corevideo/PixelBuffer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/gl/GLContext.h"

namespace platform::cv {

namespace {
size_t alignUp(size_t v, size_t a) { return (v + a - 1) / a * a; }

void logLine(const char* text) { std::fprintf(stderr, "[corevideo] %s\n", text); }

// Copies a texture's level 0 into rows `bytesPerRow` apart through a scratch framebuffer.
void readTexture(unsigned texture, int width, int height, unsigned format, unsigned type,
                 unsigned char* dst, size_t bytesPerRow) {
    GLint oldRead = 0, oldPack = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &oldRead);
    glGetIntegerv(GL_PACK_ALIGNMENT, &oldPack);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        for (int y = 0; y < height; ++y) {
            glReadPixels(0, y, width, 1, format, type, dst + static_cast<size_t>(y) * bytesPerRow);
        }
    }
    glPixelStorei(GL_PACK_ALIGNMENT, oldPack);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(oldRead));
    glDeleteFramebuffers(1, &fbo);
}

void uploadTexture(unsigned texture, int internalFormat, int width, int height, unsigned format,
                   unsigned type, const unsigned char* src, size_t bytesPerRow,
                   int bytesPerPixel, bool define) {
    GLint oldTex = 0, oldUnpack = 0, oldRowLength = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &oldTex);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &oldUnpack);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &oldRowLength);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(bytesPerRow / bytesPerPixel));
    if (define) {
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, src);
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, type, src);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, oldRowLength);
    glPixelStorei(GL_UNPACK_ALIGNMENT, oldUnpack);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(oldTex));
}
}  // namespace

PixelBuffer* PixelBuffer::create(int width, int height, uint32_t pixelFormat,
                                 const ExtendedPixels& extended, int* status) {
    auto fail = [&](int code) -> PixelBuffer* {
        if (status) *status = code;
        return nullptr;
    };
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        return fail(kStatusInvalidArgument);
    }
    struct PlaneSpec {
        int div;
        int bpp;
    };
    static const PlaneSpec kPacked[] = {{1, 4}};
    static const PlaneSpec kOneByte[] = {{1, 1}};
    static const PlaneSpec kTwoBytes[] = {{1, 2}};
    static const PlaneSpec kEightBytes[] = {{1, 8}};
    static const PlaneSpec kBiPlanar[] = {{1, 1}, {2, 2}};
    static const PlaneSpec kPlanar[] = {{1, 1}, {2, 1}, {2, 1}};
    const PlaneSpec* first = nullptr;
    size_t planeCount = 0;
    switch (pixelFormat) {
        case kPixelFormat32BGRA:
        case kPixelFormatDepthFloat32: first = kPacked; planeCount = 1; break;
        case kPixelFormatOneComponent8: first = kOneByte; planeCount = 1; break;
        case kPixelFormatDisparityFloat16: first = kTwoBytes; planeCount = 1; break;
        case kPixelFormat64RGBAHalf:
        case kPixelFormat64RGBALE: first = kEightBytes; planeCount = 1; break;
        case kPixelFormat420YpCbCr8BiPlanarVideoRange:
        case kPixelFormat420YpCbCr8BiPlanarFullRange: first = kBiPlanar; planeCount = 2; break;
        case kPixelFormat420YpCbCr8Planar: first = kPlanar; planeCount = 3; break;
        default: return fail(kStatusInvalidPixelFormat);
    }
    PixelBuffer* buffer = new (std::nothrow) PixelBuffer();
    if (!buffer) return fail(kStatusAllocationFailed);
    buffer->m_width = width;
    buffer->m_height = height;
    buffer->m_format = pixelFormat;
    buffer->m_extended = extended;
    try {
        for (size_t i = 0; i < planeCount; ++i) {
            const PlaneSpec& spec = first[i];
            Plane plane;
            plane.width = (width + spec.div - 1) / spec.div;
            plane.height = (height + spec.div - 1) / spec.div;
            plane.bytesPerPixel = spec.bpp;
            plane.extLeft = extended.left / spec.div;
            plane.extTop = extended.top / spec.div;
            const size_t columns = plane.width + plane.extLeft + extended.right / spec.div;
            plane.rows = plane.height + plane.extTop + extended.bottom / spec.div;
            plane.bytesPerRow = alignUp(columns * spec.bpp, 64);
            plane.memory.assign(plane.bytesPerRow * plane.rows, 0);
            buffer->m_planes.push_back(std::move(plane));
        }
    } catch (const std::bad_alloc&) {
        delete buffer;
        return fail(kStatusAllocationFailed);
    }
    if (status) *status = kStatusSuccess;
    return buffer;
}

PixelBuffer* PixelBuffer::retain() {
    ++m_refCount;
    return this;
}

void PixelBuffer::release() {
    if (--m_refCount > 0) return;
    for (const View& view : m_views) {
        if (view.cache) view.cache->bufferGone(this);
    }
    delete this;
}

long PixelBuffer::retainCount() const { return m_refCount; }

int PixelBuffer::lock(uint32_t) {
    if (m_lockCount++ == 0) syncFromGpu();
    return kStatusSuccess;
}

int PixelBuffer::unlock(uint32_t flags) {
    if (m_lockCount == 0) return kStatusInvalidArgument;
    --m_lockCount;
    if (!(flags & kLockReadOnly)) syncToGpu();
    return kStatusSuccess;
}

void* PixelBuffer::baseAddressOfPlane(size_t plane) {
    if (m_lockCount == 0 || plane >= m_planes.size()) return nullptr;
    return m_planes[plane].memory.data();
}

size_t PixelBuffer::bytesPerRowOfPlane(size_t plane) const {
    return plane < m_planes.size() ? m_planes[plane].bytesPerRow : 0;
}

int PixelBuffer::widthOfPlane(size_t plane) const {
    return plane < m_planes.size() ? m_planes[plane].width : 0;
}

int PixelBuffer::heightOfPlane(size_t plane) const {
    return plane < m_planes.size() ? m_planes[plane].height : 0;
}

void PixelBuffer::syncFromGpu() {
    if (m_views.empty()) return;
    if (!platform::GLContext::current()) {
        logLine("lock: no current GL context, GPU writes not read back");
        return;
    }
    for (const View& view : m_views) {
        Plane& p = m_planes[view.plane];
        unsigned char* first =
            p.memory.data() + p.extTop * p.bytesPerRow + p.extLeft * p.bytesPerPixel;
        readTexture(view.texture, p.width, p.height, view.glFormat, view.glType, first,
                    p.bytesPerRow);
    }
}

void PixelBuffer::syncToGpu() {
    if (m_views.empty()) return;
    if (!platform::GLContext::current()) {
        logLine("unlock: no current GL context, CPU writes not uploaded");
        return;
    }
    for (const View& view : m_views) {
        Plane& p = m_planes[view.plane];
        const unsigned char* first =
            p.memory.data() + p.extTop * p.bytesPerRow + p.extLeft * p.bytesPerPixel;
        uploadTexture(view.texture, 0, p.width, p.height, view.glFormat, view.glType, first,
                      p.bytesPerRow, p.bytesPerPixel, false);
    }
}

void PixelBuffer::removeViewsOf(TextureCache* cache) {
    m_views.erase(std::remove_if(m_views.begin(), m_views.end(),
                                 [cache](const View& v) { return v.cache == cache; }),
                  m_views.end());
}

void PixelBuffer::removeView(unsigned texture) {
    m_views.erase(std::remove_if(m_views.begin(), m_views.end(),
                                 [texture](const View& v) { return v.texture == texture; }),
                  m_views.end());
}

void CacheTexture::release() {
    if (--m_refCount > 0) return;
    for (auto& entry : m_cache->m_textures) {
        if (entry.texture == this) entry.released = true;
    }
}

TextureCache* TextureCache::create(int* status) {
    if (!platform::GLContext::current()) {
        if (status) *status = kStatusInvalidArgument;
        return nullptr;
    }
    if (status) *status = kStatusSuccess;
    return new TextureCache();
}

TextureCache* TextureCache::retain() {
    ++m_refCount;
    return this;
}

void TextureCache::release() {
    if (--m_refCount > 0) return;
    for (Entry& entry : m_textures) {
        GLuint name = entry.texture->m_name;
        if (entry.buffer) entry.buffer->removeViewsOf(this);
        glDeleteTextures(1, &name);
        delete entry.texture;
    }
    m_textures.clear();
    delete this;
}

CacheTexture* TextureCache::createTexture(PixelBuffer* buffer, unsigned target,
                                          int internalFormat, int width, int height,
                                          unsigned glFormat, unsigned glType, size_t plane,
                                          int* status) {
    auto fail = [&](int code) -> CacheTexture* {
        if (status) *status = code;
        return nullptr;
    };
    if (!buffer || target != GL_TEXTURE_2D || plane >= buffer->planeCount() ||
        width != buffer->widthOfPlane(plane) || height != buffer->heightOfPlane(plane)) {
        return fail(kStatusInvalidArgument);
    }
    // A texture of this cache over the same plane in the same format is handed
    // out again: a second one would be a second copy of the plane, and a host
    // that cycles a few buffers through every frame would pile them up.
    for (Entry& entry : m_textures) {
        if (entry.buffer != buffer) continue;
        for (const PixelBuffer::View& view : buffer->m_views) {
            if (view.cache != this || view.texture != entry.texture->m_name || view.plane != plane ||
                view.glFormat != glFormat || view.glType != glType) {
                continue;
            }
            if (entry.released) {
                entry.released = false;
                entry.texture->m_refCount = 1;
            } else {
                ++entry.texture->m_refCount;
            }
            if (status) *status = kStatusSuccess;
            return entry.texture;
        }
    }
    const PixelBuffer::Plane& p = buffer->m_planes[plane];
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) return fail(kStatusAllocationFailed);
    const unsigned char* first =
        p.memory.data() + p.extTop * p.bytesPerRow + p.extLeft * p.bytesPerPixel;
    uploadTexture(name, internalFormat, width, height, glFormat, glType, first, p.bytesPerRow,
                  p.bytesPerPixel, true);
    auto* texture = new CacheTexture();
    texture->m_name = name;
    texture->m_target = target;
    texture->m_buffer = buffer;
    texture->m_cache = this;
    m_textures.push_back(Entry{texture, false, buffer});
    buffer->m_views.push_back(PixelBuffer::View{name, plane, glFormat, glType, this});
    if (status) *status = kStatusSuccess;
    return texture;
}

void TextureCache::bufferGone(PixelBuffer* buffer) {
    for (Entry& entry : m_textures) {
        if (entry.buffer == buffer) entry.buffer = nullptr;
    }
}

void TextureCache::flush() {
    auto it = m_textures.begin();
    while (it != m_textures.end()) {
        if (it->released && !it->buffer) {
            GLuint name = it->texture->m_name;
            glDeleteTextures(1, &name);
            delete it->texture;
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace platform::cv
