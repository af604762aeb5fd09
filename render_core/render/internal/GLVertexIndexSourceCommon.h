#pragma once
// What the GLES 2 and GLES 3 vertex/index sources and their managers share.
// No vertex array objects: apply() enables and points every attribute the
// program declares (by name) on each draw and binds the index buffer;
// resume() disables them again and must follow every apply(), also a failed
// one.  A version adds only its buffer classes and its format table.

#include <vector>

#include "render_core/core/VertexIndexSource.h"
#include "render_core/render/internal/GLBufferOps.h"

namespace VRC {

class GLVertexIndexSourceCommon : public VertexIndexSource {
public:
    ~GLVertexIndexSourceCommon() override = default;

    bool apply(Program* program) override;
    void resume() override;

    const std::vector<int>& getEnabledLocations() const { return m_enabled; }

protected:
    explicit GLVertexIndexSourceCommon(glbuffer::ToGLType toGLType) : m_toGLType(toGLType) {}

private:
    glbuffer::ToGLType m_toGLType;
    std::vector<int> m_enabled;
};

class GLVertexIndexSourceManagerCommon : public VertexIndexSourceManager {
public:
    ~GLVertexIndexSourceManagerCommon() override = default;
    using VertexIndexSourceManager::createVertexIndexSource;
    SharePtr<VertexIndexSource> createVertexIndexSource(const std::vector<Vec3>& positions,
                                                        const std::vector<unsigned short>& indices,
                                                        const std::vector<Vec2>& uvs,
                                                        const std::vector<Vec3>& normals,
                                                        const std::vector<Vec3>& tangents) override;
};

}  // namespace VRC
