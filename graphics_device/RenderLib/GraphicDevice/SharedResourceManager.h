#pragma once
// Textures that a GL device and a Metal device share through one pixel buffer,
// each API viewing it with its own texture object.  Devices created with a
// shared GraphicResource use one manager.  The manager forwards to its
// implementation; the one built here knows no texture (no platform offers
// shared pixel buffers to it yet), so every lookup misses.

#include "foundation/Thread/RefBase.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceRecords.h"

namespace LustrinEngine {

class SharedResourceManagerImpl;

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

}  // namespace LustrinEngine
