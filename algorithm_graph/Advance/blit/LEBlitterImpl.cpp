#include "algorithm_graph/Advance/blit/LEBlitterImpl.h"

#include <GLES2/gl2.h>

#include <functional>

#include "algorithm_graph/Advance/blit/LEGLES20Device.h"
#include "algorithm_graph/Advance/blit/LEGLTexture.h"
#include "algorithm_graph/Base/blit/LECommandEncoder.h"
#include "algorithm_graph/Base/blit/LEGPUQueue.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"

namespace Zask {

LEBlitterDescriptor currentBlitterContext() {
    LEBlitterDescriptor descriptor;
    LEContextHandle context = LEGLESContext::currentContext();
    if (!context) return descriptor;
    glFlush();
    descriptor.type = context->api() == platform::GLApi::ES2 ? 1 : 2;
    descriptor.context = reinterpret_cast<uintptr_t>(context);
    return descriptor;
}

class LEBlitterImpl::LEBlitImpl {
public:
    explicit LEBlitImpl(const LEBlitterDescriptor& descriptor) {
        LEBlitGLESiOSInitConfig config;
        config.context = reinterpret_cast<LEContextHandle>(descriptor.context);
        switch (descriptor.type) {
            case 1:
                config.api = 2;
                device = std::make_shared<LEGLES20Device>(config, true);
                break;
            case 2:
            case 3:
                config.api = 3;
                device = std::make_shared<LEGLES30Device>(config);
                break;
            case 4:
            case 5:
                break;
            default:
                LE_LOGT(LustrinEngine::LE_LOG_DEBUG, LustrinEngine::LE_ALGORITHM_TAG, "unsupport backend");
                break;
        }
    }

    ~LEBlitImpl() {
        for (LEGPUQueue** q : {&queue, &syncQueue}) {
            if (!*q) continue;
            (*q)->stop();
            device->destroyBlitQueue(*q);
            *q = nullptr;
        }
        if (device) device->shutdown();
        device.reset();
    }

    bool initQueue(LEGPUQueue*& target, bool sync) {
        if (!device) return false;
        if (!target) {
            target = device->createGPUQueue(sync, 1);
            if (target) target->start();
        }
        return target != nullptr;
    }

    // One command on one buffer, submitted to the async or the sync queue.
    LEBlitResult submit(bool sync, const std::function<void(LECommandEncoder&)>& record) {
        LEGPUQueue*& target = sync ? syncQueue : queue;
        if (!initQueue(target, sync)) return {};
        std::shared_ptr<LECommandBuffer> buffer = target->createCommandBuffer();
        if (!buffer) return {};
        {
            std::unique_ptr<LECommandEncoder> encoder = buffer->createEncoder();
            record(*encoder);
            encoder->endEncoding();
        }
        target->submit(buffer);
        return LEBlitResult{buffer};
    }

    // The record when this device holds the texture; logs otherwise.
    LEBlitTexture* record(_LETexture* texture) {
        if (!device) {
            ZASK_ASSERT_LINE("m_blitDevice");
            return nullptr;
        }
        if (!device->hasTexture(texture)) {
            ZASK_ASSERT_LINE("m_blitDevice->hasTexture(texture)");
            return nullptr;
        }
        return static_cast<LEBlitTexture*>(texture);
    }

    bool hasDevice() {
        if (!device) ZASK_ASSERT_LINE("m_blitDevice");
        return device != nullptr;
    }

    std::shared_ptr<LEDevice> device;
    LEGPUQueue* queue = nullptr;
    LEGPUQueue* syncQueue = nullptr;
};

LEBlitterImpl::LEBlitterImpl(const LEBlitterDescriptor& descriptor)
    : m_impl(std::make_shared<LEBlitImpl>(descriptor)) {}

LEBlitterImpl::~LEBlitterImpl() = default;

LEDevice* LEBlitterImpl::device() const { return m_impl->device.get(); }

_LETexture* LEBlitterImpl::createTexture(const LETextureDescriptor& d) {
    return m_impl->hasDevice() ? m_impl->device->createTexture(d) : nullptr;
}
_LETexture* LEBlitterImpl::createTexture(const LEExternalTextureDescriptor& d) {
    return m_impl->hasDevice() ? m_impl->device->createTexture(d) : nullptr;
}
bool LEBlitterImpl::hasTexture(_LETexture* texture) {
    return m_impl->hasDevice() && m_impl->device->hasTexture(texture);
}
void LEBlitterImpl::destroyTexture(_LETexture* texture) {
    if (m_impl->hasDevice()) m_impl->device->destroyTexture(texture);
}
bool LEBlitterImpl::updateTexture(_LETexture* texture, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                  LEPixelFormat format, const void* data) {
    return m_impl->hasDevice() && m_impl->device->updateTexture(texture, x, y, width, height, format, data);
}
LETextureType LEBlitterImpl::getImageType(_LETexture* texture) {
    LEBlitTexture* r = m_impl->record(texture);
    return r ? r->type : LE_TEXTURE_TYPE_INVALID;
}
LEPixelFormat LEBlitterImpl::getPixelFormat(_LETexture* texture) {
    LEBlitTexture* r = m_impl->record(texture);
    return r ? r->pixelFormat : LE_PIXEL_FORMAT_INVALID;
}
uint32_t LEBlitterImpl::getWidth(_LETexture* texture) {
    LEBlitTexture* r = m_impl->record(texture);
    return r ? r->width : 0;
}
uint32_t LEBlitterImpl::getHeight(_LETexture* texture) {
    LEBlitTexture* r = m_impl->record(texture);
    return r ? r->height : 0;
}

LEBlitResult LEBlitterImpl::readTextureSync(const LETextureReadDescriptor& d) {
    return m_impl->submit(true, [&](LECommandEncoder& e) { e.readTexture(d); });
}
LEBlitResult LEBlitterImpl::readTexture(const LETextureReadDescriptor& d) {
    return m_impl->submit(false, [&](LECommandEncoder& e) { e.readTexture(d); });
}
LEBlitResult LEBlitterImpl::readImageSync(const LEImageReadDescriptor& d) {
    return m_impl->submit(true, [&](LECommandEncoder& e) { e.readImageData(d); });
}
LEBlitResult LEBlitterImpl::readImage(const LEImageReadDescriptor& d) {
    return m_impl->submit(false, [&](LECommandEncoder& e) { e.readImageData(d); });
}
LEBlitResult LEBlitterImpl::blitTextureSync(_LETexture* source, _LETexture* destination, LEPixelFormat format,
                                            LEFlipMode flip, LERotateMode rotate, LEFilterMode filter) {
    return m_impl->submit(
        true, [&](LECommandEncoder& e) { e.blitTexture(source, destination, format, flip, rotate, filter); });
}
LEBlitResult LEBlitterImpl::blitTexture(_LETexture* source, _LETexture* destination, LEPixelFormat format,
                                        LEFlipMode flip, LERotateMode rotate, LEFilterMode filter) {
    return m_impl->submit(
        false, [&](LECommandEncoder& e) { e.blitTexture(source, destination, format, flip, rotate, filter); });
}
LEBlitResult LEBlitterImpl::blitTextureSync(const LETexureBlitDescriptor& d) {
    return m_impl->submit(true, [&](LECommandEncoder& e) { e.blitTexture(d); });
}
LEBlitResult LEBlitterImpl::blitTexture(const LETexureBlitDescriptor& d) {
    return m_impl->submit(false, [&](LECommandEncoder& e) { e.blitTexture(d); });
}

void ZaskBlitterManagerImpl::reset(const LEBlitterDescriptor& descriptor) {
    if (descriptor == m_descriptor) return;
    freeBlitter();
    if (descriptor.type != 0) m_blitter = std::make_shared<LEBlitterImpl>(descriptor);
    m_descriptor = descriptor;
}

void ZaskBlitterManagerImpl::freeBlitter() {
    m_blitter.reset();
    m_descriptor = LEBlitterDescriptor{};
}

}  // namespace Zask
