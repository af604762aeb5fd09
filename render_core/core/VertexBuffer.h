#pragma once
// GPU-side vertex and index buffers: `count` elements of `elementSize` bytes.
// The GL classes create the GL buffer in their constructor and delete it in
// their destructor (GL thread only).

#include "render_core/core/Referenced.h"
#include "render_core/core/RenderEnums.h"

namespace VRC {

class VertexBuffer : public Referenced {
public:
    VertexBuffer() = default;
    VertexBuffer(unsigned elementSize, unsigned count, BufferUsage usage)
        : m_usage(usage), m_elementSize(elementSize), m_elementCount(count) {}
    ~VertexBuffer() override = default;

    // The GL buffer name; 0 when there is none.
    virtual unsigned getBuffer() const { return 0; }
    // Writes `count` elements starting at element `first`, clipped at the end.
    virtual void updateSubData(const void* data, unsigned first, unsigned count) = 0;

    BufferUsage getUsage() const { return m_usage; }
    unsigned getElementSize() const { return m_elementSize; }
    unsigned getElementCount() const { return m_elementCount; }
    unsigned long getBufferSize() const {
        return static_cast<unsigned long>(m_elementSize) * m_elementCount;
    }

protected:
    BufferUsage m_usage = BU_STATIC;
    unsigned m_elementSize = 0;
    unsigned m_elementCount = 0;
};

class IndexBuffer : public Referenced {
public:
    IndexBuffer(unsigned elementSize, unsigned count, DataType type, BufferUsage usage)
        : m_usage(usage), m_elementSize(elementSize), m_elementCount(count), m_dataType(type) {}
    ~IndexBuffer() override = default;

    virtual unsigned getBuffer() const { return 0; }
    virtual void updateSubData(const void* data, unsigned first, unsigned count) = 0;

    BufferUsage getUsage() const { return m_usage; }
    unsigned getElementSize() const { return m_elementSize; }
    unsigned getElementCount() const { return m_elementCount; }
    DataType getDataType() const { return m_dataType; }
    unsigned long getBufferSize() const {
        return static_cast<unsigned long>(m_elementSize) * m_elementCount;
    }

protected:
    BufferUsage m_usage = BU_STATIC;
    unsigned m_elementSize = 0;
    unsigned m_elementCount = 0;
    DataType m_dataType = DT_USHORT;
};

}  // namespace VRC
