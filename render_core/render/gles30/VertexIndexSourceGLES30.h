#pragma once
// OpenGL ES 3 vertex/index sources and their manager.  No vertex array
// objects: apply() enables and points every attribute the program declares
// (by name) on each draw and binds the index buffer; resume() disables them
// again and must follow every apply(), also a failed one.

#include <vector>

#include "render_core/core/VertexIndexSource.h"

namespace VRC {

class VertexIndexSourceGLES30 : public VertexIndexSource {
public:
    ~VertexIndexSourceGLES30() override = default;

    SharePtr<VertexBuffer> createVertexBuffer(unsigned elementSize, unsigned count,
                                              BufferUsage usage, const void* data) override;
    SharePtr<IndexBuffer> createIndexBuffer(unsigned elementSize, unsigned count, DataType type,
                                            BufferUsage usage, const void* data) override;
    bool apply(Program* program) override;
    void resume() override;

    const std::vector<int>& getEnabledLocations() const { return m_enabled; }

private:
    std::vector<int> m_enabled;
};

class VertexIndexSourceManagerGLES30 : public VertexIndexSourceManager {
public:
    ~VertexIndexSourceManagerGLES30() override = default;
    SharePtr<VertexIndexSource> createVertexIndexSource() override;
    SharePtr<VertexIndexSource> createVertexIndexSource(const std::vector<Vec3>& positions,
                                                        const std::vector<unsigned short>& indices,
                                                        const std::vector<Vec2>& uvs,
                                                        const std::vector<Vec3>& normals,
                                                        const std::vector<Vec3>& tangents) override;
};

}  // namespace VRC
