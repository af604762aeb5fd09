#pragma once
// The GL blit device: owns the textures and queues it made, under one mutex,
// and issues its GL calls on its own context or, when it uses the current
// context, on the caller's.  Caller textures it wraps are never deleted.

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

#include "algorithm_graph/Advance/blit/LEGLESContext.h"
#include "algorithm_graph/Base/blit/LEDevice.h"

namespace Zask {

struct LEGLTexture;
class LEGLES20Queue;

struct LEBlitGLESiOSInitConfig {
    LEContextHandle context = nullptr;
    int32_t api = 2;
};

class LEGLES20Device : public LEDevice {
public:
    LEGLES20Device(const LEBlitGLESiOSInitConfig& config, bool useCurrentContext);
    ~LEGLES20Device() override;

    LEContextHandle context() const { return m_context; }

protected:
    _LETexture* _createTexture(const LETextureDescriptor& descriptor) override;
    _LETexture* _createExternalTexture(const LEExternalTextureDescriptor& descriptor) override;
    _LETexture* _createNativeExternalTexture(const LEExternalNativeTextureDescriptor& descriptor) override;
    bool _hasTexture(_LETexture* texture) override;
    bool _updateTexture(_LETexture* texture, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                        LEPixelFormat format, const void* data) override;
    void _destroyTexture(_LETexture* texture) override;
    void _destroyBlitQueue(LEGPUQueue* queue) override;
    LEGPUQueue* _createGPUQueue(bool sync, uint32_t workerCount) override;
    void _shutdown() override;

private:
    LEGLTexture* find(const std::set<LEGLTexture*>& set, _LETexture* texture) const;
    // A device on the caller's context issues GL only while a context of that
    // context's share group is current: elsewhere its texture names would
    // name another group's objects.  Logs when it is not.
    bool glReachable(const char* operation) const;

    LEContextHandle m_context = nullptr;
    // Kept from construction: the context itself may be gone when the device ends.
    std::shared_ptr<platform::GLShareGroup> m_shareGroup;
    std::mutex m_mutex;
    std::set<LEGLTexture*> m_textures;
    std::set<LEGLTexture*> m_externalTextures;
    std::set<LEGLES20Queue*> m_queues;
    std::unique_ptr<LEGLESContextBinder> m_binder;
    bool m_useCurrentContext;
    int32_t m_apiVersion;
    int32_t m_value = 0;
};

// Always works on the context current at construction.
class LEGLES30Device : public LEGLES20Device {
public:
    LEGLES30Device(const LEBlitGLESiOSInitConfig& config, bool /*useCurrentContext*/ = true)
        : LEGLES20Device(config, true) {}
};

}  // namespace Zask
