#pragma once
// The engine's GPU data buffers: each owns at most one device buffer on one
// back end and knows how to bring it up to date.  With the instance's multi
// renderer device mode off, uniform and storage buffers talk to the device
// at once; with it on, every buffer only records and is uploaded by the
// buffer manager at the scene's sync (or by getHandle).
//
// Threads: device work happens only on the instance's render thread.  On any
// other thread (a background loader without a GL context) writes only
// record, even with the mode off, and the work runs at the next render-thread
// sync or getHandle.  Dirty and pending state are cleared only once a device
// took the work, so data recorded before a device exists is not lost.

#include <string>

#include "foundation/Thread/SharePtr.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"
#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"

struct handle_DeviceBuffer_t;

namespace LustrinEngine {

class RendererDevice;

// The device of a back end when device work may run on this thread (the
// instance's render thread, device present); null otherwise.  Buffers and
// textures reach their device only through it.
RendererDevice* renderThreadDevice(RendererType type);
class StructData;

// Index element types of the scene engine's data-type list.
enum LTGBufferDataType : int { LTG_BUFFER_DATA_U16 = 7, LTG_BUFFER_DATA_U32 = 9 };

// The buffer kinds of the device layer that the engine uses; storage has no
// device counterpart on GLES, where creating one fails (logged by the device).
enum LTGBufferKind : int {
    LTG_BUFFER_VERTEX = 0,
    LTG_BUFFER_INDEX = 1,
    LTG_BUFFER_UNIFORM = 5,
    LTG_BUFFER_STORAGE = 8,
};

class Buffer : public Object {
    LTG_DECLARE_RTTI(Buffer)
public:
    Buffer();

    RendererType getRendererType();
    void setRendererType(RendererType type) { m_rendererType = type; }

    virtual bool loadStructData(const SharePtr<StructData>& data);
    virtual void resize(int size);
    virtual int getBufferType() const = 0;
    virtual void releaseHandles();
    // Mode on (or work recorded off the render thread): synchronises first.
    // Off the render thread the current handle, never a new one.
    virtual handle_DeviceBuffer_t* const* getHandle();
    virtual int getSize() const { return m_size; }
    virtual void syncResource();

    StructData* getCurrentStructData() const { return m_pendingStructData.get(); }
    void forceDirty() { m_dirty = true; }
    void forceRangeDirty(int offset, int size) {
        m_dirty = true;
        m_rangeOffset = offset;
        m_rangeSize = size;
    }
    bool isDirty() const { return m_dirty; }
    int getRangeOffset() const { return m_rangeOffset; }
    int getRangeSize() const { return m_rangeSize; }
    handle_DeviceBuffer_t* getCurrentHandle() const { return m_handle; }

protected:
    ~Buffer() override;
    // The device of this buffer's back end when device work may run here
    // (render thread, device present); null otherwise.
    RendererDevice* workDevice();
    // Whether this call must only record: mode on, or off the render thread.
    bool recordOnly() const;
    void createDeviceBuffer(RendererDevice* device, int size, const void* data);
    void destroyDeviceBuffer(RendererDevice* device);

    int m_rangeOffset = 0;
    int m_rangeSize = 0;
    int m_size = 0;
    handle_DeviceBuffer_t* m_handle = nullptr;
    RendererType m_rendererType = RendererType::Null;
    SharePtr<StructData> m_pendingStructData;
    int m_pendingSize = 0;
    bool m_dirty = true;
    // Work recorded off the render thread with the mode off.
    bool m_deferred = false;
};

class UniformBuffer : public Buffer {
    LTG_DECLARE_RTTI(UniformBuffer)
public:
    int getBufferType() const override { return LTG_BUFFER_UNIFORM; }
    bool load(StructData* data);
    void resizeTo(int size) { resize(size); }
};

class StorageBuffer : public Buffer {
    LTG_DECLARE_RTTI(StorageBuffer)
public:
    int getBufferType() const override { return LTG_BUFFER_STORAGE; }
    bool load(StructData* data);
    void resizeTo(int size) { resize(size); }
};

class IndexBuffer : public Buffer {
    LTG_DECLARE_RTTI(IndexBuffer)
public:
    int getBufferType() const override { return LTG_BUFFER_INDEX; }
    void syncResource() override;

    void loadData(const PrimitiveVector<unsigned short>& data);
    void loadData(const PrimitiveVector<unsigned int>& data);
    PrimitiveVector<unsigned short>& getData16() { return m_data16; }
    PrimitiveVector<unsigned int>& getData32() { return m_data32; }
    void setIndexCount(int count) { m_indexCount = count; }
    int getIndexCount() const { return m_indexCount; }
    LTGBufferDataType getDataType() const { return m_dataType; }
    void clearIndiceData();
    void recalculateDataType();

private:
    PrimitiveVector<unsigned short> m_data16;
    PrimitiveVector<unsigned int> m_data32;
    int m_indexCount = 0;
    LTGBufferDataType m_dataType = LTG_BUFFER_DATA_U16;
};

class VertexBuffer : public Buffer {
    LTG_DECLARE_RTTI(VertexBuffer)
public:
    int getBufferType() const override { return LTG_BUFFER_VERTEX; }
    void syncResource() override;
    // In floats; sets size and dirty in both modes.
    void resize(int floatCount) override;

    // Editing in place does not mark the buffer dirty (use forceDirty).
    PrimitiveVector<float>& getWritableVertexData() { return m_vertexData; }
    void loadData(const PrimitiveVector<float>& data);
    void clearVertexData();
    int getRenewedSize() const { return m_renewedSize; }

private:
    PrimitiveVector<float> m_vertexData;
    int m_renewedSize = 0;
};

}  // namespace LustrinEngine
