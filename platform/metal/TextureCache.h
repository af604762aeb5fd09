#pragma once
// Metal-side textures over pixel-buffer planes.
//
// Design rules:
//  - The Metal view of a plane is the very GL texture a GL texture cache
//    gives for that plane (asked with the storage the GL devices use for the
//    plane's format), so a write through either view shows in the other.
//  - The GL cache is the caller's (its contexts and the device must share
//    one group) or, when none is given, one of the cache's own made on the
//    device's worker.  Calls into the GL cache run on the device's worker;
//    a caller sharing a GL cache with another thread serialises the two.
//  - Textures come back at count 1 and keep their GL texture object alive.

#include <cstddef>
#include <cstdint>

#include "platform/metal/Object.h"

namespace platform::cv {
class PixelBuffer;
class TextureCache;
}  // namespace platform::cv

namespace platform::mtl {

class Device;
class Texture;

// A texture over one plane; texture() is the Metal view.
class CacheTexture : public Object {
public:
    explicit CacheTexture(Texture* texture);  // takes the reference
    Texture* texture() const { return m_texture; }

protected:
    ~CacheTexture() override;

private:
    Texture* m_texture;
};

class TextureCache : public Object {
public:
    static constexpr int kStatusOk = 0;
    static constexpr int kStatusInvalidArgument = -6661;
    static constexpr int kStatusAllocationFailed = -6662;
    static constexpr int kStatusUnsupported = -6663;

    // glCache may be null; it is retained.
    static TextureCache* create(Device* device, cv::TextureCache* glCache = nullptr, int* status = nullptr);

    // A view of `plane` of buffer as pixelFormat, width × height of the plane.
    CacheTexture* createTexture(cv::PixelBuffer* buffer, unsigned pixelFormat, int width, int height, size_t plane,
                                int* status = nullptr);
    void flush();
    Device* device() const { return m_device; }

protected:
    ~TextureCache() override;

private:
    TextureCache(Device* device, cv::TextureCache* glCache);
    Device* m_device;
    cv::TextureCache* m_glCache;
};

}  // namespace platform::mtl
