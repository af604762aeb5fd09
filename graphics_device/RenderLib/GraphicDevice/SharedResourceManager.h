#pragma once
// Textures that a GL device and a Metal device share through one pixel buffer,
// each API viewing it with its own texture object.  Devices created with a
// shared GraphicResource use one manager.
//
// Design rules:
//  - Every device texture the manager makes (the first one and each friend)
//    holds its shared texture through one map entry; the pixel buffer lives
//    until the last of them is released with releaseTexture.
//  - The GL and Metal views of a plane are one GL texture of the process-wide
//    share group (the GL device and the default Metal device both live in
//    it), so a write through either view shows in the other.  Texture-cache
//    work runs on the default Metal device's worker (on the GL device's main
//    context when there is no Metal device).
//  - The map and the caches are guarded by one mutex; any thread may call.

#include <vector>

#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceRecords.h"

namespace platform::cv {
class PixelBuffer;
class CacheTexture;
class TextureCache;
}  // namespace platform::cv
namespace platform::mtl {
class CacheTexture;
class Device;
class TextureCache;
}  // namespace platform::mtl

namespace LustrinEngine {

class SharedResourceManagerImpl;
namespace GL {
class Texture;
}
namespace MTL {
class Texture;
}

// One pixel buffer with a GL and a Metal view of each plane.  Destroying it
// releases the views and, unless borrowed, the buffer.
class SharedTexture : public RefBase {
public:
    // Takes the caller's reference to buffer; device (retained, may be null)
    // is where the views are released.
    SharedTexture(platform::cv::PixelBuffer* buffer, platform::mtl::Device* device);

    platform::cv::PixelBuffer* pixelBuffer = nullptr;
    std::vector<platform::cv::CacheTexture*> glTextureRefs;
    std::vector<unsigned> glNames;
    std::vector<platform::mtl::CacheTexture*> mtlTextureRefs;
    bool borrowed = false;

    // Keeps the caches its views came from until the views go: releasing the
    // manager's caches must not take live textures' GL storage with them.
    void holdCaches(platform::cv::TextureCache* glCache, platform::mtl::TextureCache* mtlCache);

protected:
    ~SharedTexture() override;

private:
    platform::mtl::Device* m_device;
    platform::cv::TextureCache* m_glCache = nullptr;
    platform::mtl::TextureCache* m_mtlCache = nullptr;
};

class SharedResourceManager : public RefBase {
public:
    SharedResourceManager();
    SharedResourceManager(const SharedResourceManager&) = delete;
    SharedResourceManager& operator=(const SharedResourceManager&) = delete;

    // A texture of the renderer type viewing a new shared pixel buffer; null on failure.
    DeviceTexture createTexture(const tex_create_info* info, RendererType type);
    // The twin of a texture for another renderer type; null when the texture is unknown.
    DeviceTexture createFriendTexture(DeviceTexture texture, RendererType type);
    // Forgets the texture; whether it was known.
    bool releaseTexture(DeviceTexture texture);
    // Releases the texture caches (made again on next use).
    void releaseCache();

protected:
    ~SharedResourceManager() override;

private:
    SharedResourceManagerImpl* m_impl;
};

// GL storage of one plane of a pixel buffer (by its four-character code):
// format, type and internal format; false (with a log line) for a buffer
// format no GL texture views.  The fourth output is left as it was.
bool getPlanePixelFormatGLES(unsigned int cvFormat, unsigned long plane, unsigned& glFormat, unsigned& glType,
                             unsigned& glInternalFormat, unsigned& unused, bool bgra);
// The Metal pixel format of one plane; 0 (with a log line) when unsupported.
unsigned getPlanePixelFormatMetal(unsigned int cvFormat, unsigned long plane, bool bgra);

// Point a back-end texture record at one plane of a shared texture.
void updateTexture(GL::Texture* texture, SharePtr<SharedTexture> shared, int width, int height, unsigned long plane,
                   LTGPixelFormat format);
void updateTexture(MTL::Texture* texture, SharePtr<SharedTexture> shared, unsigned long plane, LTGPixelFormat format);
// The same for an existing device texture (GL or Metal), as RGBA8Unorm.
void updateDeviceTexture(DeviceTexture texture, SharePtr<SharedTexture> shared, unsigned long plane, int width,
                         int height);

}  // namespace LustrinEngine
