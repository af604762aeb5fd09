#pragma once
// The blit device: owns textures and queues.  Public operations forward to
// the protected underscore operations that back ends override; a texture is
// valid for the device that made it until it is destroyed there.

#include <cstdint>

#include "algorithm_graph/Base/blit/LEBlitTypes.h"

namespace Zask {

class LEGPUQueue;

class LEDevice {
public:
    virtual ~LEDevice() = default;

    // Null on failure.
    _LETexture* createTexture(const LETextureDescriptor& descriptor) { return _createTexture(descriptor); }
    _LETexture* createTexture(const LEExternalTextureDescriptor& descriptor) {
        return _createExternalTexture(descriptor);
    }
    _LETexture* createTexture(const LEExternalNativeTextureDescriptor& descriptor) {
        return _createNativeExternalTexture(descriptor);
    }
    bool hasTexture(_LETexture* texture) { return _hasTexture(texture); }
    bool updateTexture(_LETexture* texture, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                       LEPixelFormat format, const void* data) {
        return _updateTexture(texture, x, y, width, height, format, data);
    }
    void destroyTexture(_LETexture* texture) { _destroyTexture(texture); }
    void destroyBlitQueue(LEGPUQueue* queue) { _destroyBlitQueue(queue); }
    // The queue is owned by the device.
    LEGPUQueue* createGPUQueue(bool sync, uint32_t workerCount) { return _createGPUQueue(sync, workerCount); }
    void shutdown() { _shutdown(); }

protected:
    virtual _LETexture* _createTexture(const LETextureDescriptor& descriptor) = 0;
    virtual _LETexture* _createExternalTexture(const LEExternalTextureDescriptor& descriptor) = 0;
    virtual _LETexture* _createNativeExternalTexture(const LEExternalNativeTextureDescriptor& descriptor) = 0;
    virtual bool _hasTexture(_LETexture* texture) = 0;
    virtual bool _updateTexture(_LETexture* texture, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                LEPixelFormat format, const void* data) = 0;
    virtual void _destroyTexture(_LETexture* texture) = 0;
    virtual void _destroyBlitQueue(LEGPUQueue* queue) = 0;
    virtual LEGPUQueue* _createGPUQueue(bool sync, uint32_t workerCount) = 0;
    virtual void _shutdown() = 0;
};

}  // namespace Zask
