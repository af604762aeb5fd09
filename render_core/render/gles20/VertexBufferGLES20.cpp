#include "render_core/render/gles20/VertexBufferGLES20.h"

#include <GLES2/gl2.h>

#include "render_core/render/gles20/GLFormat.h"
#include "render_core/render/internal/GLBufferOps.h"

namespace VRC {

VertexBufferGLES20::VertexBufferGLES20(unsigned elementSize, unsigned count, BufferUsage usage,
                                       const void* data)
    : VertexBuffer(elementSize, count, usage) {
    m_buffer = glbuffer::create(GL_ARRAY_BUFFER, elementSize, count, GLFormat::ToGLUsage(usage), data);
}

VertexBufferGLES20::~VertexBufferGLES20() { glbuffer::destroy(m_buffer); }

void VertexBufferGLES20::updateSubData(const void* data, unsigned first, unsigned count) {
    glbuffer::update(GL_ARRAY_BUFFER, m_buffer, m_elementSize, m_elementCount, data, first, count);
}

IndexBufferGLES20::IndexBufferGLES20(unsigned elementSize, unsigned count, DataType type,
                                     BufferUsage usage, const void* data)
    : IndexBuffer(elementSize, count, type, usage) {
    m_buffer = glbuffer::create(GL_ELEMENT_ARRAY_BUFFER, elementSize, count, GLFormat::ToGLUsage(usage),
                                data);
}

IndexBufferGLES20::~IndexBufferGLES20() { glbuffer::destroy(m_buffer); }

void IndexBufferGLES20::updateSubData(const void* data, unsigned first, unsigned count) {
    glbuffer::update(GL_ELEMENT_ARRAY_BUFFER, m_buffer, m_elementSize, m_elementCount, data, first,
                     count);
}

}  // namespace VRC
