#include "render_core/render/gles20/VertexIndexSourceGLES20.h"

#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/render/gles20/GLFormat.h"
#include "render_core/render/gles20/VertexBufferGLES20.h"
#include "render_core/render/internal/GLBufferOps.h"

namespace VRC {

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

bool VertexIndexSourceGLES20::apply(Program* program) {
    return glbuffer::apply(m_attributes, m_indexBuffer, program, m_enabled, &GLFormat::ToGLType);
}

void VertexIndexSourceGLES20::resume() { glbuffer::resume(m_enabled); }

SharePtr<VertexIndexSource> VertexIndexSourceManagerGLES20::createVertexIndexSource() {
    return SharePtr<VertexIndexSource>(new VertexIndexSourceGLES20);
}

namespace {
template <class T>
void addAttribute(VertexIndexSource& source, const char* name, const std::vector<T>& values,
                  int components) {
    if (values.empty()) return;
    const auto count = static_cast<unsigned>(values.size());
    SharePtr<VertexBuffer> buffer = source.createVertexBuffer(sizeof(T), count, BU_STATIC, nullptr);
    buffer->updateSubData(values.data(), 0, count);
    source.addAttributeBufferPair(buffer, BufferDescription(name, 0, components, DT_FLOAT, false, 0));
}
}  // namespace

SharePtr<VertexIndexSource> VertexIndexSourceManagerGLES20::createVertexIndexSource(
    const std::vector<Vec3>& positions, const std::vector<unsigned short>& indices,
    const std::vector<Vec2>& uvs, const std::vector<Vec3>& normals,
    const std::vector<Vec3>& tangents) {
    if (positions.empty()) return SharePtr<VertexIndexSource>();
    SharePtr<VertexIndexSource> source = createVertexIndexSource();
    addAttribute(*source, "attPosition", positions, 3);
    if (!indices.empty()) {
        const auto count = static_cast<unsigned>(indices.size());
        SharePtr<IndexBuffer> buffer = source->createIndexBuffer(2, count, DT_USHORT, BU_STATIC, nullptr);
        buffer->updateSubData(indices.data(), 0, count);
        source->setIndexBuffer(buffer);
    }
    addAttribute(*source, "attUV", uvs, 2);
    addAttribute(*source, "attNormal", normals, 3);
    addAttribute(*source, "attTangent", tangents, 3);
    return source;
}

}  // namespace VRC
