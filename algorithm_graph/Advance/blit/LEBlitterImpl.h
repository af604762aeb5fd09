#pragma once
// The blitter facade over the GL blit device, the manager that keeps one
// blitter per rendering context, and the descriptor of the current context.
// Queues are made on first use: a blitter that only makes textures never
// starts a thread.  Synchronous operations run on the thread whose context
// the blitter was made for.

#include <memory>

#include "algorithm_graph/Base/blit/LEBlitter.h"
#include "algorithm_graph/Base/blit/ZaskBlitterManager.h"

namespace Zask {

class LEDevice;
class LEGPUQueue;

LEBlitterDescriptor currentBlitterContext();

class LEBlitterImpl : public LEBlitter {
public:
    class LEBlitImpl;

    explicit LEBlitterImpl(const LEBlitterDescriptor& descriptor);
    ~LEBlitterImpl() override;

    // The device in use, null for descriptors without a back end.
    LEDevice* device() const;

    _LETexture* createTexture(const LETextureDescriptor& descriptor) override;
    _LETexture* createTexture(const LEExternalTextureDescriptor& descriptor) override;
    bool hasTexture(_LETexture* texture) override;
    void destroyTexture(_LETexture* texture) override;
    LETextureType getImageType(_LETexture* texture) override;
    LEPixelFormat getPixelFormat(_LETexture* texture) override;
    uint32_t getWidth(_LETexture* texture) override;
    uint32_t getHeight(_LETexture* texture) override;
    LEBlitResult readTextureSync(const LETextureReadDescriptor& descriptor) override;
    LEBlitResult readTexture(const LETextureReadDescriptor& descriptor) override;
    LEBlitResult readImageSync(const LEImageReadDescriptor& descriptor) override;
    LEBlitResult readImage(const LEImageReadDescriptor& descriptor) override;
    LEBlitResult blitTextureSync(_LETexture* source, _LETexture* destination, LEPixelFormat format, LEFlipMode flip,
                                 LERotateMode rotate, LEFilterMode filter) override;
    LEBlitResult blitTexture(_LETexture* source, _LETexture* destination, LEPixelFormat format, LEFlipMode flip,
                             LERotateMode rotate, LEFilterMode filter) override;
    LEBlitResult blitTextureSync(const LETexureBlitDescriptor& descriptor) override;
    LEBlitResult blitTexture(const LETexureBlitDescriptor& descriptor) override;
    bool updateTexture(_LETexture* texture, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                       LEPixelFormat format, const void* data) override;

private:
    std::shared_ptr<LEBlitImpl> m_impl;
};

class ZaskBlitterManagerImpl : public ZaskBlitterManager {
public:
    ~ZaskBlitterManagerImpl() override = default;
    void reset(const LEBlitterDescriptor& descriptor) override;
    void freeBlitter() override;
    std::shared_ptr<LEBlitter> getBlitter() override { return m_blitter; }
    LEBlitterDescriptor getBlitterDesc() override { return m_descriptor; }

private:
    std::shared_ptr<LEBlitter> m_blitter;
    LEBlitterDescriptor m_descriptor;
};

}  // namespace Zask
