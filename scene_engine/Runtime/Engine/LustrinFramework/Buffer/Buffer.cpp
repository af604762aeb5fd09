#include "scene_engine/Runtime/Engine/LustrinFramework/Buffer/Buffer.h"

#include <algorithm>

#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Buffer/BufferManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Buffer/StructData.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RendererDeviceManager.h"

namespace LustrinEngine {

// Abstract: no pool, no creation by name.
class BufferRTTI : public RTTIType<Buffer, Object, BufferRTTI> {
public:
    BufferRTTI() : RTTIType(Name("Buffer"), Name("LustrinEngine::Buffer")) { m_kind = RTTI_KIND_CLASS; }
    Variant createInstance() override { return Variant(); }
};
LTG_IMPLEMENT_RTTI(Buffer, BufferRTTI, "Buffer")

LTG_CLASS_RTTI(UniformBuffer, Buffer, "UniformBuffer", "LustrinEngine::UniformBuffer",
               Method::bind(Method::sig("load", "data"), &UniformBuffer::load);
               Method::bind(Method::sig("resize", "size"), &UniformBuffer::resizeTo);)
LTG_CLASS_RTTI(StorageBuffer, Buffer, "StorageBuffer", "LustrinEngine::StorageBuffer",
               Method::bind(Method::sig("load", "data"), &StorageBuffer::load);
               Method::bind(Method::sig("resize", "size"), &StorageBuffer::resizeTo);)
LTG_CLASS_RTTI(IndexBuffer, Buffer, "IndexBuffer", "LustrinEngine::IndexBuffer")
LTG_CLASS_RTTI(VertexBuffer, Buffer, "VertexBuffer", "LustrinEngine::VertexBuffer")

namespace {

bool multiMode() {
    Quorer* q = Quorer::current();
    return q && q->isMultiRendererDevice();
}

bool onRenderThread() {
    Quorer* q = Quorer::current();
    return q && q->isOnRenderThread();
}

}  // namespace

Buffer::Buffer() {
    if (Quorer* q = Quorer::current()) m_rendererType = q->getRendererType();
}

Buffer::~Buffer() {
    releaseHandles();
    m_pendingStructData = nullptr;
}

RendererType Buffer::getRendererType() {
    if (m_rendererType == RendererType::Null) {
        if (Quorer* q = Quorer::current()) m_rendererType = q->getRendererType();
    }
    return m_rendererType;
}

RendererDevice* Buffer::workDevice() { return renderThreadDevice(getRendererType()); }

bool Buffer::recordOnly() const { return multiMode() || !onRenderThread(); }

void Buffer::createDeviceBuffer(RendererDevice* device, int size, const void* data) {
    m_handle = device->createBuffer(BufferType(getBufferType()), BufferUsage::Static, size, data);
}

void Buffer::destroyDeviceBuffer(RendererDevice* device) {
    if (m_handle && device) device->destroyBuffer(m_handle);
    m_handle = nullptr;
}

void Buffer::resize(int size) {
    if (recordOnly()) {
        m_pendingSize = size;
        m_dirty = true;
        if (!multiMode()) m_deferred = true;
        return;
    }
    if (size == m_size) return;
    RendererDevice* device = workDevice();
    if (!device) {
        // Kept for the first sync that has a device.
        m_pendingSize = size;
        m_dirty = true;
        m_deferred = true;
        return;
    }
    destroyDeviceBuffer(device);
    m_size = size;
    createDeviceBuffer(device, size, nullptr);
}

bool Buffer::loadStructData(const SharePtr<StructData>& data) {
    if (recordOnly()) {
        m_pendingStructData = data;
        m_dirty = true;
        if (!multiMode()) m_deferred = true;
        return true;
    }
    const std::string packed = data ? data->serialize() : std::string();
    if (packed.empty()) return false;
    RendererDevice* device = workDevice();
    if (!device) {
        m_pendingStructData = data;
        m_dirty = true;
        m_deferred = true;
        return true;
    }
    if (m_size < int(packed.size())) resize(int(packed.size()));
    if (m_handle) device->updateBuffer(m_handle, 0, int(packed.size()), packed.data());
    return true;
}

void Buffer::releaseHandles() {
    if (!m_handle) return;
    if (RendererDevice* device = workDevice()) {
        device->destroyBuffer(m_handle);
    } else if (!onRenderThread()) {
        // No GL context here: the render thread destroys it at its next sync.
        Quorer* q = Quorer::current();
        if (BufferManager* manager = BufferManager::of(q))
            manager->adoptOrphan(m_handle, getRendererType());
    }
    m_handle = nullptr;
    m_size = 0;
    m_dirty = false;
}

handle_DeviceBuffer_t* const* Buffer::getHandle() {
    if ((multiMode() || m_deferred) && onRenderThread()) syncResource();
    return &m_handle;
}

void Buffer::syncResource() {
    if (!m_dirty || !(multiMode() || m_deferred)) return;
    RendererDevice* device = workDevice();
    // Without a device the work stays pending.
    if (!device) return;
    std::string packed;
    if (m_pendingStructData) {
        packed = m_pendingStructData->serialize();
        // Mode off keeps a larger device buffer, as a direct load would.
        m_pendingSize = multiMode() ? int(packed.size()) : std::max({int(packed.size()), m_pendingSize, m_size});
    }
    if (m_pendingSize != m_size && m_pendingSize != 0) {
        destroyDeviceBuffer(device);
        m_size = m_pendingSize;
        createDeviceBuffer(device, m_size, nullptr);
    } else if (!m_handle) {
        createDeviceBuffer(device, m_size, nullptr);
    }
    if (!packed.empty() && m_handle) {
        // The range's own bytes, clamped to the data and the buffer.
        const int length = int(packed.size());
        const int offset = std::min(std::max(m_rangeOffset, 0), std::min(length, m_size));
        int count = m_rangeSize > 0 ? m_rangeSize : m_size;
        count = std::min({count, length - offset, m_size - offset});
        if (count > 0) device->updateBuffer(m_handle, offset, count, packed.data() + offset);
    }
    m_dirty = false;
    m_deferred = false;
    m_pendingStructData = nullptr;
    m_rangeOffset = 0;
    m_rangeSize = 0;
}

bool UniformBuffer::load(StructData* data) { return loadStructData(SharePtr<StructData>(data)); }
bool StorageBuffer::load(StructData* data) { return loadStructData(SharePtr<StructData>(data)); }

// ---------------------------------------------------------------- index

void IndexBuffer::loadData(const PrimitiveVector<unsigned short>& data) {
    if (data.storage() != m_data16.storage()) m_data16.items() = data.items();
    m_dirty = true;
    m_indexCount = int(m_data16.items().size());
    m_dataType = LTG_BUFFER_DATA_U16;
}

void IndexBuffer::loadData(const PrimitiveVector<unsigned int>& data) {
    if (data.storage() != m_data32.storage()) m_data32.items() = data.items();
    m_dirty = true;
    m_indexCount = int(m_data32.items().size());
    m_dataType = LTG_BUFFER_DATA_U32;
}

void IndexBuffer::clearIndiceData() {
    m_data16.items().clear();
    m_data32.items().clear();
}

void IndexBuffer::recalculateDataType() {
    if (m_data32.items().empty()) {
        m_indexCount = int(m_data16.items().size());
        m_dataType = LTG_BUFFER_DATA_U16;
    } else {
        m_indexCount = int(m_data32.items().size());
        m_dataType = LTG_BUFFER_DATA_U32;
    }
}

void IndexBuffer::syncResource() {
    if (!m_dirty && m_handle) return;
    const void* data = nullptr;
    int bytes = 0;
    if (m_dataType == LTG_BUFFER_DATA_U32) {
        data = m_data32.items().data();
        bytes = int(m_data32.items().size() * sizeof(unsigned int));
    } else {
        data = m_data16.items().data();
        bytes = int(m_data16.items().size() * sizeof(unsigned short));
    }
    if (bytes > 0) {
        RendererDevice* device = workDevice();
        if (!device) return;  // stays dirty for a sync with a device
        if (m_handle) {
            device->renewBuffer(m_handle, bytes, data);
        } else {
            createDeviceBuffer(device, bytes, data);
        }
    }
    m_dirty = false;
}

// ---------------------------------------------------------------- vertex

void VertexBuffer::resize(int floatCount) {
    m_vertexData.items().resize(size_t(std::max(floatCount, 0)));
    m_size = int(m_vertexData.items().size() * sizeof(float));
    m_dirty = true;
}

void VertexBuffer::loadData(const PrimitiveVector<float>& data) {
    if (data.storage() != m_vertexData.storage()) m_vertexData.items() = data.items();
    m_dirty = true;
    m_size = int(m_vertexData.items().size() * sizeof(float));
}

void VertexBuffer::clearVertexData() {
    m_vertexData.items().clear();
    m_size = 0;
}

void VertexBuffer::syncResource() {
    if (!m_dirty && m_handle) return;
    RendererDevice* device = workDevice();
    if (!device) return;  // stays dirty for a sync with a device
    const std::vector<float>& items = m_vertexData.items();
    const int bytes = int(items.size() * sizeof(float));
    const void* data = items.empty() ? nullptr : items.data();
    if (!m_handle) {
        createDeviceBuffer(device, bytes, data);
    } else if (bytes != m_renewedSize) {
        device->renewBuffer(m_handle, bytes, data);
        m_renewedSize = bytes;
    } else {
        // Only the marked byte range when one is set, clamped to the data.
        const int offset = std::min(std::max(m_rangeOffset, 0), bytes);
        const int count = std::min(m_rangeSize > 0 ? m_rangeSize : bytes, bytes - offset);
        if (count > 0) device->updateBuffer(m_handle, offset, count, static_cast<const char*>(data) + offset);
    }
    m_rangeOffset = m_rangeSize = 0;
    m_dirty = false;
}

}  // namespace LustrinEngine
