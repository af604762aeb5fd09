// Device buffers of the Metal renderer: shared memory the CPU writes and the
// GPU reads, sized by the alignment rule of their type.

#include <cstring>

#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"
#include "graphics_device/RenderLib/Metal/RendererMetal.h"
#include "platform/metal/Buffer.h"
#include "platform/metal/Device.h"

namespace LustrinEngine {

namespace {

int32_t roundUp(int32_t size, unsigned alignment) {
    return static_cast<int32_t>((static_cast<int64_t>(size) + alignment - 1) / alignment * alignment);
}

}  // namespace

handle_DeviceBuffer_t* RendererMetal::createBuffer(BufferType type, BufferUsage usage, int size, const void* data,
                                                   const char*) {
    if (size < 0 || !m_device) {
        LGFX_LOGE("RendererMetal::createBuffer(): size %d refused\n", size);
        return nullptr;
    }
    platform::mtl::AutoreleasePool pool;
    auto* buffer = new MTL::Buffer();
    buffer->m_type = static_cast<int32_t>(type);
    buffer->m_usage = static_cast<int32_t>(usage);
    buffer->m_size = size;
    int32_t length = size;
    switch (buffer->m_type) {
    case 0:
    case 1: buffer->m_stride = length = roundUp(size, m_alignment[0]); break;
    case 5: buffer->m_stride = length = roundUp(size, m_alignment[2]); break;
    case 2:
    case 3:
    case 8: buffer->m_stride = size; break;
    default: buffer->m_stride = 0; break;  // other types: the requested length
    }
    if (length < 1) length = 1;
    platform::mtl::Buffer* storage = m_device->newBuffer(static_cast<size_t>(length));
    if (!storage) {
        LGFX_LOGE("RendererMetal::createBuffer(): no buffer of %d bytes\n", length);
        delete buffer;
        return nullptr;
    }
    // With data, exactly `size` bytes come from the caller; padding stays zero.
    if (data && size > 0) std::memcpy(storage->contents(), data, static_cast<size_t>(size));
    buffer->m_buffer = storage;
    storage->release();
    m_buffers.insert(buffer);
    return MTL::toHandle(buffer);
}

void RendererMetal::destroyBuffer(handle_DeviceBuffer_t* handle) {
    if (!handle || !m_buffers.erase(handle)) return;
    delete MTL::toBuffer(handle);
}

void RendererMetal::renewBuffer(handle_DeviceBuffer_t* handle, int size, const void* data) {
    if (!handle || !m_buffers.count(handle) || size < 0) return;
    MTL::Buffer* buffer = MTL::toBuffer(handle);
    platform::mtl::AutoreleasePool pool;
    if (buffer->m_size < size) {
        platform::mtl::Buffer* storage = data ? m_device->newBuffer(data, static_cast<size_t>(size))
                                              : m_device->newBuffer(static_cast<size_t>(size));
        if (!storage) {
            LGFX_LOGE("RendererMetal::renewBuffer(): no buffer of %d bytes\n", size);
            return;
        }
        buffer->m_buffer = storage;
        storage->release();
        buffer->m_size = size;
    } else if (data && size > 0) {
        std::memcpy(buffer->m_buffer->contents(), data, static_cast<size_t>(size));
    }
}

void RendererMetal::updateBuffer(handle_DeviceBuffer_t* handle, int offset, int size, const void* data) {
    if (!handle || !m_buffers.count(handle) || !data) return;
    MTL::Buffer* buffer = MTL::toBuffer(handle);
    int64_t start = static_cast<int64_t>(buffer->m_nextIndex) * buffer->m_stride + offset;
    int64_t length = static_cast<int64_t>(buffer->m_buffer->length());
    if (offset < 0 || size < 0 || start + size > length) {
        LGFX_LOGE("RendererMetal::updateBuffer(): %d bytes at %d outside the buffer's %lld bytes refused\n", size,
                  offset, static_cast<long long>(length));
        return;
    }
    std::memcpy(static_cast<uint8_t*>(buffer->m_buffer->contents()) + start, data, static_cast<size_t>(size));
}

void* RendererMetal::mapBuffer(handle_DeviceBuffer_t* handle) {
    if (!handle || !m_buffers.count(handle)) return nullptr;
    MTL::Buffer* buffer = MTL::toBuffer(handle);
    buffer->m_mapped = static_cast<uint8_t*>(buffer->m_buffer->contents()) +
                       static_cast<size_t>(buffer->m_nextIndex) * buffer->m_stride;
    return buffer->m_mapped;
}

void RendererMetal::unmapBuffer(handle_DeviceBuffer_t*) {}

}  // namespace LustrinEngine
