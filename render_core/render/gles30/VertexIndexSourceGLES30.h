#pragma once
// OpenGL ES 3 vertex/index sources and their manager; the drawing itself is
// shared with the other GLES version (see GLVertexIndexSourceCommon.h).

#include "render_core/render/internal/GLVertexIndexSourceCommon.h"

namespace VRC {

class VertexIndexSourceGLES30 : public GLVertexIndexSourceCommon {
public:
    VertexIndexSourceGLES30();
    ~VertexIndexSourceGLES30() override = default;

    SharePtr<VertexBuffer> createVertexBuffer(unsigned elementSize, unsigned count,
                                              BufferUsage usage, const void* data) override;
    SharePtr<IndexBuffer> createIndexBuffer(unsigned elementSize, unsigned count, DataType type,
                                            BufferUsage usage, const void* data) override;
};

class VertexIndexSourceManagerGLES30 : public GLVertexIndexSourceManagerCommon {
public:
    ~VertexIndexSourceManagerGLES30() override = default;
    using GLVertexIndexSourceManagerCommon::createVertexIndexSource;
    SharePtr<VertexIndexSource> createVertexIndexSource() override;
};

}  // namespace VRC
