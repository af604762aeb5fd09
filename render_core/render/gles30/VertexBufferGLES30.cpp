#include "render_core/render/gles30/VertexBufferGLES30.h"

#include <GLES2/gl2.h>

#include "render_core/render/gles30/GLFormat30.h"
#include "render_core/render/internal/GLBufferOps.h"

namespace VRC {

VertexBufferGLES30::VertexBufferGLES30(unsigned elementSize, unsigned count, BufferUsage usage,
                                       const void* data)
    : VertexBuffer(elementSize, count, usage) {
    m_buffer = glbuffer::create(GL_ARRAY_BUFFER, elementSize, count, GLFormat30::ToGLUsage(usage), data);
}

VertexBufferGLES30::~VertexBufferGLES30() { glbuffer::destroy(m_buffer); }

void VertexBufferGLES30::updateSubData(const void* data, unsigned first, unsigned count) {
    glbuffer::update(GL_ARRAY_BUFFER, m_buffer, m_elementSize, m_elementCount, data, first, count);
}

IndexBufferGLES30::IndexBufferGLES30(unsigned elementSize, unsigned count, DataType type,
                                     BufferUsage usage, const void* data)
    : IndexBuffer(elementSize, count, type, usage) {
    m_buffer = glbuffer::create(GL_ELEMENT_ARRAY_BUFFER, elementSize, count, GLFormat30::ToGLUsage(usage),
                                data);
}

IndexBufferGLES30::~IndexBufferGLES30() { glbuffer::destroy(m_buffer); }

void IndexBufferGLES30::updateSubData(const void* data, unsigned first, unsigned count) {
    glbuffer::update(GL_ELEMENT_ARRAY_BUFFER, m_buffer, m_elementSize, m_elementCount, data, first,
                     count);
}

}  // namespace VRC
