#pragma once
// OpenGL ES 2 vertex and index buffers.  The GL buffer is made in the
// constructor (filled from `data` when given) and deleted in the destructor;
// a buffer whose GL name could not be made has name 0 and is never drawn.

#include "render_core/core/VertexBuffer.h"

namespace VRC {

class VertexBufferGLES20 : public VertexBuffer {
public:
    VertexBufferGLES20(unsigned elementSize, unsigned count, BufferUsage usage, const void* data);
    ~VertexBufferGLES20() override;
    unsigned getBuffer() const override { return m_buffer; }
    void updateSubData(const void* data, unsigned first, unsigned count) override;

private:
    unsigned m_buffer = 0;
};

class IndexBufferGLES20 : public IndexBuffer {
public:
    IndexBufferGLES20(unsigned elementSize, unsigned count, DataType type, BufferUsage usage,
                     const void* data);
    ~IndexBufferGLES20() override;
    unsigned getBuffer() const override { return m_buffer; }
    void updateSubData(const void* data, unsigned first, unsigned count) override;

private:
    unsigned m_buffer = 0;
};

}  // namespace VRC
