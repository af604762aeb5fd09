#include "render_core/render/gles20/VertexIndexSourceGLES20.h"

#include "render_core/render/gles20/GLFormat.h"
#include "render_core/render/gles20/VertexBufferGLES20.h"

namespace VRC {

VertexIndexSourceGLES20::VertexIndexSourceGLES20() : GLVertexIndexSourceCommon(&GLFormat::ToGLType) {}

SharePtr<VertexBuffer> VertexIndexSourceGLES20::createVertexBuffer(unsigned elementSize,
                                                                  unsigned count,
                                                                  BufferUsage usage,
                                                                  const void* data) {
    return SharePtr<VertexBuffer>(new VertexBufferGLES20(elementSize, count, usage, data));
}

SharePtr<IndexBuffer> VertexIndexSourceGLES20::createIndexBuffer(unsigned elementSize,
                                                                unsigned count, DataType type,
                                                                BufferUsage usage,
                                                                const void* data) {
    return SharePtr<IndexBuffer>(new IndexBufferGLES20(elementSize, count, type, usage, data));
}

SharePtr<VertexIndexSource> VertexIndexSourceManagerGLES20::createVertexIndexSource() {
    return SharePtr<VertexIndexSource>(new VertexIndexSourceGLES20);
}

}  // namespace VRC
