// The shared-texture manager over the platform's pixel buffers and texture
// caches: a GL cache and a Metal cache built over it, so that the GL and the
// Metal view of a plane are one GL texture of the process-wide share group.

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "graphics_device/RenderLib/GLES2/GLDevice.h"
#include "graphics_device/RenderLib/GLES2/GLES2Records.h"
#include "graphics_device/RenderLib/GraphicDevice/SharedResourceManager.h"
#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"
#include "graphics_device/RenderLib/Metal/MetalTexture.h"
#include "graphics_device/RenderLib/Metal/RendererMetal.h"
#include "platform/corevideo/PixelBuffer.h"
#include "platform/metal/Device.h"
#include "platform/metal/Texture.h"
#include "platform/metal/TextureCache.h"

namespace LustrinEngine {

namespace {

// Texture-cache calls need a context of the process-wide group current, and
// the caches are not thread safe: all of them run on the Metal device's
// worker, or on the GL device's main context when there is no Metal device.
void runOnGl(platform::mtl::Device* device, const std::function<void()>& work) {
    if (device)
        device->run(work);
    else
        GL::Device::getInstance().requestSync(work);
}

bool isGlRenderer(RendererType type) {
    const int t = static_cast<int>(type);
    return t >= static_cast<int>(RendererType::GLES2) && t <= static_cast<int>(RendererType::GLES32);
}

}  // namespace

SharedTexture::SharedTexture(platform::cv::PixelBuffer* buffer, platform::mtl::Device* device)
    : pixelBuffer(buffer), m_device(device) {
    if (m_device) m_device->retain();
}

SharedTexture::~SharedTexture() {
    runOnGl(m_device, [this] {
        for (platform::mtl::CacheTexture* ref : mtlTextureRefs)
            if (ref) ref->release();
        for (platform::cv::CacheTexture* ref : glTextureRefs)
            if (ref) ref->release();
        if (pixelBuffer && !borrowed) pixelBuffer->release();
    });
    // A Metal view hands its GL texture back in a task of its own, queued by
    // the release above: the caches go after it.
    platform::cv::TextureCache* glCache = m_glCache;
    platform::mtl::TextureCache* mtlCache = m_mtlCache;
    auto releaseCaches = [glCache, mtlCache] {
        if (mtlCache) mtlCache->release();
        if (glCache) glCache->release();
    };
    if (m_device)
        m_device->post(releaseCaches);
    else
        runOnGl(nullptr, releaseCaches);
    if (m_device) m_device->release();
}

void SharedTexture::holdCaches(platform::cv::TextureCache* glCache, platform::mtl::TextureCache* mtlCache) {
    if (glCache) glCache->retain();
    if (mtlCache) mtlCache->retain();
    m_glCache = glCache;
    m_mtlCache = mtlCache;
}

class SharedResourceManagerImpl {
public:
    SharedResourceManagerImpl() : m_mtlDevice(QueryMTLDevice()) {
        if (m_mtlDevice) m_mtlDevice->retain();
        m_textures.max_load_factor(1.0f);
    }
    ~SharedResourceManagerImpl() {
        releaseCache();
        m_textures.clear();
        if (m_mtlDevice) m_mtlDevice->release();
    }

    DeviceTexture createTexture(const tex_create_info* info, RendererType type);
    DeviceTexture createFriendTexture(DeviceTexture texture, RendererType type);
    bool releaseTexture(DeviceTexture texture);
    void releaseCache();

private:
    platform::cv::PixelBuffer* createPixelBuffer(int width, int height);
    SharePtr<SharedTexture> createShared(platform::cv::PixelBuffer* buffer, bool bgra);
    DeviceTexture createDeviceTexture(const SharePtr<SharedTexture>& shared, unsigned long plane, int width,
                                      int height, RendererType type, LTGPixelFormat format);
    platform::cv::CacheTexture* texRefFromNativeBufferGL(platform::cv::PixelBuffer* buffer, unsigned long plane,
                                                          bool bgra);
    platform::mtl::CacheTexture* texRefFromNativeBufferMetal(platform::cv::PixelBuffer* buffer, unsigned long plane,
                                                              bool bgra);

    platform::cv::TextureCache* m_glCache = nullptr;
    platform::mtl::TextureCache* m_mtlCache = nullptr;
    std::unordered_map<TextureBase*, SharePtr<SharedTexture>> m_textures;
    platform::mtl::Device* m_mtlDevice;
    std::mutex m_lock;
};

platform::cv::PixelBuffer* SharedResourceManagerImpl::createPixelBuffer(int width, int height) {
    int status = platform::cv::kStatusSuccess;
    platform::cv::PixelBuffer* buffer =
        platform::cv::PixelBuffer::create(width, height, platform::cv::kPixelFormat32BGRA, {}, &status);
    if (!buffer) {
        LGFX_LOGE("[RendererDevice] SharedResourceManagerImpl::createCVPixelBuffer(width=%d, height=%d, format=%d) "
                  "returns %d!\n",
                  width, height, static_cast<int>(platform::cv::kPixelFormat32BGRA), status);
    }
    return buffer;
}

DeviceTexture SharedResourceManagerImpl::createTexture(const tex_create_info* info, RendererType type) {
    if (!info) return DeviceTexture();
    platform::cv::PixelBuffer* buffer = createPixelBuffer(info->width, info->height);
    if (!buffer) return DeviceTexture();
    if (info->levels && info->levels[0]) {
        // Source row r lands on buffer row T + r at pixel L: the visible image
        // sits inside the buffer's extended border, height rows exactly.
        buffer->lock();
        auto* base = static_cast<unsigned char*>(buffer->baseAddress());
        const size_t stride = buffer->bytesPerRow();
        const platform::cv::ExtendedPixels ext = buffer->extendedPixels();
        const size_t rowBytes = static_cast<size_t>(info->width) * 4;
        const auto* src = static_cast<const unsigned char*>(info->levels[0]);
        for (int r = 0; r < info->height; ++r)
            std::memcpy(base + (ext.top + r) * stride + ext.left * 4, src + r * rowBytes, rowBytes);
        buffer->unlock();
    }
    SharePtr<SharedTexture> shared = createShared(buffer, info->format == LTGPixelFormat::BGRA8Unorm);
    shared->borrowed = false;
    return createDeviceTexture(shared, 0, info->width, info->height, type, info->format);
}

platform::cv::CacheTexture* SharedResourceManagerImpl::texRefFromNativeBufferGL(platform::cv::PixelBuffer* buffer,
                                                                                unsigned long plane, bool bgra) {
    unsigned glFormat = GL_RGBA, glType = GL_UNSIGNED_BYTE, glInternalFormat = GL_RGBA, unused = 0;
    if (!getPlanePixelFormatGLES(buffer->pixelFormat(), plane, glFormat, glType, glInternalFormat, unused, bgra)) {
        glFormat = GL_RGBA;
        glType = GL_UNSIGNED_BYTE;
        glInternalFormat = GL_RGBA;
    }
    const int width = buffer->widthOfPlane(plane), height = buffer->heightOfPlane(plane);
    platform::cv::CacheTexture* ref = nullptr;
    int status = 0;
    runOnGl(m_mtlDevice, [&] {
        if (!m_glCache) {
            m_glCache = platform::cv::TextureCache::create();
            if (!m_glCache) {
                LGFX_LOGE("[RendererDevice] SharedResourceManagerImpl::texRefFromNativeBufferGL: Failed to create "
                          "OpenGL ES Texture Cache\n");
                return;
            }
        }
        m_glCache->flush();
        ref = m_glCache->createTexture(buffer, GL_TEXTURE_2D, static_cast<int>(glInternalFormat), width, height,
                                       glFormat, glType, plane, &status);
    });
    if (!ref && m_glCache) {
        LGFX_LOGE("[RendererDevice] SharedResourceManagerImpl::texRefFromNativeBufferGL(buffer=%d,  "
                  "glInternalFormat=%d, width=%d, height=%d, glFormat=%d, glType=%d, plane=%d) failed with return "
                  "code %d!\n",
                  static_cast<int>(buffer->pixelFormat()), static_cast<int>(glInternalFormat), width, height,
                  static_cast<int>(glFormat), static_cast<int>(glType), static_cast<int>(plane), status);
    }
    return ref;
}

platform::mtl::CacheTexture* SharedResourceManagerImpl::texRefFromNativeBufferMetal(platform::cv::PixelBuffer* buffer,
                                                                                    unsigned long plane, bool bgra) {
    if (!m_mtlDevice || !m_glCache) return nullptr;
    platform::mtl::AutoreleasePool pool;
    // Built over the GL cache, so that both views of a plane are one texture.
    if (!m_mtlCache) m_mtlCache = platform::mtl::TextureCache::create(m_mtlDevice, m_glCache);
    if (!m_mtlCache) return nullptr;
    const unsigned format = getPlanePixelFormatMetal(buffer->pixelFormat(), plane, bgra);
    return m_mtlCache->createTexture(buffer, format, buffer->widthOfPlane(plane), buffer->heightOfPlane(plane), plane);
}

SharePtr<SharedTexture> SharedResourceManagerImpl::createShared(platform::cv::PixelBuffer* buffer, bool bgra) {
    SharePtr<SharedTexture> shared(new SharedTexture(buffer, m_mtlDevice));
    std::lock_guard<std::mutex> lock(m_lock);
    const size_t planes = std::max<size_t>(1, buffer->planeCount());
    for (size_t plane = 0; plane < planes; ++plane) {
        platform::cv::CacheTexture* ref = texRefFromNativeBufferGL(buffer, plane, bgra);
        shared->glTextureRefs.push_back(ref);
        shared->glNames.push_back(ref ? ref->name() : 0);
    }
    for (size_t plane = 0; plane < planes; ++plane)
        shared->mtlTextureRefs.push_back(texRefFromNativeBufferMetal(buffer, plane, bgra));
    runOnGl(m_mtlDevice, [&] { shared->holdCaches(m_glCache, m_mtlCache); });  // cache counts belong to the GL side
    return shared;
}

DeviceTexture SharedResourceManagerImpl::createDeviceTexture(const SharePtr<SharedTexture>& shared,
                                                             unsigned long plane, int width, int height,
                                                             RendererType type, LTGPixelFormat format) {
    TextureBase* made = nullptr;
    if (isGlRenderer(type)) {
        auto* texture = new GL::Texture();
        updateTexture(texture, shared, width, height, plane, format);
        made = texture;
    } else if (type == RendererType::Metal) {
        auto* texture = new MTL::Texture();
        updateTexture(texture, shared, plane, format);
        made = texture;
    } else {
        LGFX_LOGE("RendererDevice: SharedResourceManager::createDeviceTexture(): unsupported RendererType\n");
        return DeviceTexture();
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_textures.emplace(made, shared);
    return DeviceTexture(made);
}

DeviceTexture SharedResourceManagerImpl::createFriendTexture(DeviceTexture texture, RendererType type) {
    SharePtr<SharedTexture> shared;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto found = m_textures.find(texture.texture);
        if (found == m_textures.end()) return DeviceTexture();
        shared = found->second;
    }
    return createDeviceTexture(shared, 0, texture.texture->getWidth(), texture.texture->getHeight(), type,
                               texture.texture->getPixelFormat());
}

bool SharedResourceManagerImpl::releaseTexture(DeviceTexture texture) {
    SharePtr<SharedTexture> released;  // dropped after the lock: its views go on the worker
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_textures.find(texture.texture);
    if (found == m_textures.end()) return false;
    released = std::move(found->second);
    m_textures.erase(found);
    return true;
}

void SharedResourceManagerImpl::releaseCache() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_mtlCache) {
        m_mtlCache->release();
        m_mtlCache = nullptr;
    }
    if (m_glCache) {
        platform::cv::TextureCache* cache = m_glCache;
        m_glCache = nullptr;
        runOnGl(m_mtlDevice, [cache] { cache->release(); });
    }
}

void updateTexture(GL::Texture* texture, SharePtr<SharedTexture> shared, int width, int height, unsigned long plane,
                   LTGPixelFormat format) {
    if (!texture || !shared) return;
    texture->nativeBuffer = shared->pixelBuffer;
    texture->videoTexture = plane < shared->glTextureRefs.size() ? shared->glTextureRefs[plane] : nullptr;
    texture->name = plane < shared->glNames.size() ? shared->glNames[plane] : 0;
    texture->imageType = ImageType::Texture2D;
    texture->pixelFormat = format;
    texture->width = width;
    texture->height = height;
    texture->depth = 1;
}

void updateTexture(MTL::Texture* texture, SharePtr<SharedTexture> shared, unsigned long plane, LTGPixelFormat format) {
    if (!texture || !shared) return;
    texture->m_nativeBuffer = shared->pixelBuffer;
    platform::mtl::CacheTexture* ref = plane < shared->mtlTextureRefs.size() ? shared->mtlTextureRefs[plane] : nullptr;
    texture->m_texture = ref ? ref->texture() : nullptr;
    texture->m_imageType = static_cast<int32_t>(ImageType::Texture2D);
    texture->m_pixelFormat = static_cast<int32_t>(format);
}

void updateDeviceTexture(DeviceTexture texture, SharePtr<SharedTexture> shared, unsigned long plane, int width,
                         int height) {
    if (!texture.texture) return;
    const RendererType type = texture.texture->getRendererType();
    if (isGlRenderer(type)) {
        updateTexture(dynamic_cast<GL::Texture*>(texture.texture), shared, width, height, plane,
                      LTGPixelFormat::RGBA8Unorm);
    } else if (type == RendererType::Metal) {
        updateTexture(dynamic_cast<MTL::Texture*>(texture.texture), shared, plane, LTGPixelFormat::RGBA8Unorm);
    } else {
        LGFX_LOGE("RendererDevice: SharedResourceManager::createDeviceTexture(): unsupported RendererType\n");
    }
}

SharedResourceManager::SharedResourceManager() : m_impl(new SharedResourceManagerImpl()) {}

SharedResourceManager::~SharedResourceManager() { delete m_impl; }

DeviceTexture SharedResourceManager::createTexture(const tex_create_info* info, RendererType type) {
    return m_impl->createTexture(info, type);
}

DeviceTexture SharedResourceManager::createFriendTexture(DeviceTexture texture, RendererType type) {
    return m_impl->createFriendTexture(texture, type);
}

bool SharedResourceManager::releaseTexture(DeviceTexture texture) { return m_impl->releaseTexture(texture); }

void SharedResourceManager::releaseCache() { m_impl->releaseCache(); }

}  // namespace LustrinEngine
