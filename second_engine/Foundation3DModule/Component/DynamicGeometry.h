#pragma once
// The GPU side of geometry rebuilt on the CPU every frame: one interleaved
// dynamic vertex buffer and an optional 16-bit index buffer.  Both buffers are
// made again whenever the CPU counts outgrow them, since uploads are clipped
// to a buffer's size and indices would otherwise reach past the uploaded
// vertices.  GL thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render_core/core/BufferDescription.h"
#include "render_core/core/RenderEnums.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/VertexBuffer.h"
#include "render_core/core/VertexIndexSource.h"

namespace QuorEngine {

struct RenderContext;
class Pass;
class Renderer;
class ForwardRenderSystem;

}  // namespace QuorEngine

namespace VRC {
class Material;
class BoundingBox;
class Vec3;
}  // namespace VRC

namespace QuorEngine {

// Queues the renderer once per pass of the material's current technique: a
// transparent pass sorts back to front by -(squared distance from the eye to
// the box centre), any other pass groups by its source pass's address.
void queueMaterialPasses(ForwardRenderSystem* forward, unsigned int layer, Renderer* renderer,
                         VRC::Material* material, const VRC::Vec3& eye, const VRC::BoundingBox& box);
// The sort key an opaque pass is queued with.
float sourcePassKey(const Pass* pass);

struct DynamicAttribute {
    const char* name;
    int location;
    int components;
    int offset;
};

class DynamicGeometry {
public:
    // Makes or grows the source and uploads the data (indices may be null for
    // an unindexed draw).  False when the engine cannot make sources.
    bool upload(const RenderContext& context, VRC::BeginMode mode, unsigned stride,
                const std::vector<DynamicAttribute>& attributes, const void* vertices,
                size_t vertexCount, const uint16_t* indices, size_t indexCount);
    // Pushes one draw of the source with the pass (identity world matrix).
    void draw(const RenderContext& context, Pass* pass);
    void reset();

    VRC::SharePtr<VRC::VertexIndexSource> m_source;
    VRC::SharePtr<VRC::VertexBuffer> m_vertexBuffer;
    VRC::SharePtr<VRC::IndexBuffer> m_indexBuffer;
};

}  // namespace QuorEngine
