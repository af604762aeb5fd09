#include "render_core/render/gles30/VertexIndexSourceGLES30.h"

#include "render_core/render/gles30/GLFormat30.h"
#include "render_core/render/gles30/VertexBufferGLES30.h"

namespace VRC {

VertexIndexSourceGLES30::VertexIndexSourceGLES30() : GLVertexIndexSourceCommon(&GLFormat30::ToGLType) {}

SharePtr<VertexBuffer> VertexIndexSourceGLES30::createVertexBuffer(unsigned elementSize,
                                                                  unsigned count,
                                                                  BufferUsage usage,
                                                                  const void* data) {
    return SharePtr<VertexBuffer>(new VertexBufferGLES30(elementSize, count, usage, data));
}

SharePtr<IndexBuffer> VertexIndexSourceGLES30::createIndexBuffer(unsigned elementSize,
                                                                unsigned count, DataType type,
                                                                BufferUsage usage,
                                                                const void* data) {
    return SharePtr<IndexBuffer>(new IndexBufferGLES30(elementSize, count, type, usage, data));
}

SharePtr<VertexIndexSource> VertexIndexSourceManagerGLES30::createVertexIndexSource() {
    return SharePtr<VertexIndexSource>(new VertexIndexSourceGLES30);
}

}  // namespace VRC
