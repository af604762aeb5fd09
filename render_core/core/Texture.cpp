#include "render_core/core/Texture.h"

#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

#include <cstring>

#include "foundation/log/VQELog.h"
#include "platform/corevideo/PixelBuffer.h"
#include "render_core/util/image/Image.h"

namespace VRC {

Texture::~Texture() {
    // A buffer the texture kept for a host (its own buffers are released by
    // the GL classes); it goes before the cache, which it reports to.
    if (m_nativeBuffer) m_nativeBuffer->release();
    if (m_textureCache) m_textureCache->release();
}

void Texture::setNativeBuffer(platform::cv::PixelBuffer* buffer) {
    if (buffer == m_nativeBuffer) return;
    if (buffer) buffer->retain();
    if (m_nativeBuffer) m_nativeBuffer->release();
    m_nativeBuffer = buffer;
}

bool Texture::attachNativeBuffer(platform::cv::PixelBuffer* buffer) {
    // Never a texture of another size over the buffer: the frame's size rules.
    const bool usable = buffer && m_textureCache && buffer->pixelFormat() == platform::cv::kPixelFormat32BGRA &&
                        buffer->width() == static_cast<int>(getWidth()) &&
                        buffer->height() == static_cast<int>(getHeight());
    const unsigned name =
        usable ? createTextureFromNativeBuffer(buffer, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE) : 0;
    if (name == 0) {
        setNativeBuffer(nullptr);
        return false;
    }
    setNativeBuffer(buffer);
    m_texture = name;
    return true;
}

void Texture::setTextureCache(platform::cv::TextureCache* cache) {
    if (cache == m_textureCache) return;
    if (cache) cache->retain();
    if (m_textureCache) m_textureCache->release();
    m_textureCache = cache;
}

bool Texture::initWithImage(Image*, PixelFormat, bool) { return true; }
bool Texture::initWithData(const void*, PixelFormat, unsigned, unsigned, bool, unsigned) {
    return true;
}
bool Texture::initWithDataList(const std::vector<void*>&, unsigned long, PixelFormat, unsigned) {
    return true;
}

void Texture::adoptExternalTexture(unsigned id, unsigned width, unsigned height, PixelFormat format) {
    m_texture = id;
    m_ownsTexture = false;
    m_needsRecreate = false;
    m_sampler = SamplerRecord();
    setWidth(width);
    setHeight(height);
    setPixelFormat(format);
}

bool Texture::isValid() {
    if (m_needsRecreate) recreateHWTexture();
    return m_texture != 0;
}

unsigned Texture::getTextureId() {
    if (m_needsRecreate) recreateHWTexture();
    return m_texture;
}

bool Texture::isFormatCompressed(PixelFormat format) {
    return format >= PF_COMPRESSED_FIRST && format <= PF_COMPRESSED_LAST;
}

bool Texture::checkCompressed() {
    m_compressed = isFormatCompressed(m_pixelFormat);
    return m_compressed;
}

void Texture::addFrame(unsigned short index, const Frame& frame) { m_frames[index] = frame; }

void Texture::addUVFrame(unsigned short index, const Vec4& uv) {
    m_frames[index] = Frame(uv.x, 1.0f - uv.y, uv.z, 1.0f - uv.w, false);
}

Texture::Frame Texture::getFrame(unsigned short index) const {
    auto it = m_frames.find(index);
    return it == m_frames.end() ? Frame() : it->second;
}

Vec2 Texture::getFrameSize(unsigned short index) {
    const Frame frame = getFrame(index);
    if (frame.size.x != 0.0f || frame.size.y != 0.0f) {
        m_frameSize = frame.size;
        return m_frameSize;
    }
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    if (!frame.rotated) {
        m_frameSize = Vec2((frame.right - frame.left) * w, (frame.bottom - frame.top) * h);
    } else {
        m_frameSize = Vec2((frame.bottom - frame.top) * h, (frame.right - frame.left) * w);
    }
    return m_frameSize;
}

Vec2 Texture::getFrameSizeUnit() const {
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    return Vec2(w != 0.0f ? m_frameSize.x / w : 0.0f, h != 0.0f ? m_frameSize.y / h : 0.0f);
}

platform::cv::PixelBuffer* Texture::createCVPixelBuffer(int width, int height,
                                                        unsigned pixelFormatType,
                                                        const void* pixels) {
    int status = 0;
    platform::cv::PixelBuffer* buffer =
        platform::cv::PixelBuffer::create(width, height, pixelFormatType, {}, &status);
    if (!buffer) {
        VQE_LOG(6, "Failed to create CVPixelBuffer: %d", status);
        return nullptr;
    }
    if (pixels) writeRgbaIntoNativeBuffer(buffer, pixels);
    return buffer;
}

void Texture::writeRgbaIntoNativeBuffer(platform::cv::PixelBuffer* buffer, const void* pixels) {
    if (!buffer || !pixels) return;
    buffer->lock(0);
    auto* base = static_cast<unsigned char*>(buffer->baseAddress());
    const platform::cv::ExtendedPixels ext = buffer->extendedPixels();
    const size_t stride = buffer->bytesPerRow();
    const int width = buffer->width();
    unsigned char* first = base + ext.top * stride + ext.left * 4;
    const auto* src = static_cast<const unsigned char*>(pixels);
    for (int y = 0; y < buffer->height(); ++y) {
        unsigned char* to = first + static_cast<size_t>(y) * stride;
        const unsigned char* from = src + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
        for (int x = 0; x < width; ++x) {
            to[4 * x + 0] = from[4 * x + 2];
            to[4 * x + 1] = from[4 * x + 1];
            to[4 * x + 2] = from[4 * x + 0];
            to[4 * x + 3] = from[4 * x + 3];
        }
    }
    buffer->unlock(0);
}

unsigned Texture::texIdFromNativeBuffer(platform::cv::PixelBuffer* buffer, int width, int height,
                                        int internalFormat, unsigned format, unsigned type,
                                        size_t planeIndex) {
    if (!m_textureCache) {
        VQE_LOG(6, "Failed to create OpenGL ES Texture From Image: No GLTextureCache!");
        return 0;
    }
    m_textureCache->flush();
    platform::cv::CacheTexture* texture = m_textureCache->createTexture(
        buffer, GL_TEXTURE_2D, internalFormat, width, height, format, type, planeIndex);
    if (!texture) {
        VQE_LOG(6, "Failed to create OpenGL ES Texture From Image");
        return 0;
    }
    const unsigned name = texture->name();
    texture->release();
    return name;
}

unsigned Texture::createTextureFromNativeBuffer(platform::cv::PixelBuffer* buffer,
                                                unsigned minFilter, unsigned magFilter,
                                                unsigned wrapS, unsigned wrapT) {
    if (!buffer) {
        VQE_LOG(6, "createTextureFromNativeBuffer(): nativeBuffer is empty!");
        return 0;
    }
    if (buffer->pixelFormat() != platform::cv::kPixelFormat32BGRA) {
        VQE_LOG(6, "unsupported nativeBuffer format");
        return 0;
    }
    // Viewed in the order the format names: shaders then read R, G, B, A and
    // what is drawn lands in the buffer as B, G, R, A.
    const unsigned name = texIdFromNativeBuffer(buffer, buffer->width(), buffer->height(),
                                                GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0);
    if (name == 0) return 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrapT));
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

TextureReuseGuard::TextureReuseGuard(Texture* texture) : m_texture(texture) {
    if (m_texture) m_texture->addOccupy();
}

TextureReuseGuard::TextureReuseGuard(const TextureReuseGuard& other) : m_texture(other.m_texture) {
    if (m_texture) m_texture->addOccupy();
}

TextureReuseGuard::~TextureReuseGuard() {
    if (m_texture) m_texture->reduceOccupy();
}

}  // namespace VRC
