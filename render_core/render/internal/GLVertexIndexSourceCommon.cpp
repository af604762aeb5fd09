#include "render_core/render/internal/GLVertexIndexSourceCommon.h"

#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"

namespace VRC {

bool GLVertexIndexSourceCommon::apply(Program* program) {
    return glbuffer::apply(m_attributes, m_indexBuffer, program, m_enabled, m_toGLType);
}

void GLVertexIndexSourceCommon::resume() { glbuffer::resume(m_enabled); }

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

SharePtr<VertexIndexSource> GLVertexIndexSourceManagerCommon::createVertexIndexSource(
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
