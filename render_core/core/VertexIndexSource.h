#pragma once
// GPU-side geometry: one vertex buffer per attribute name (several names may
// share one interleaved buffer) and an optional index buffer, bound to a
// program's attributes around each draw.  The engine's source manager makes
// sources of its GL version.  GL thread only.

#include <string>
#include <unordered_map>
#include <vector>

#include "render_core/core/BufferDescription.h"
#include "render_core/core/Referenced.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/VertexBuffer.h"

namespace VRC {

class Program;
class Vec2;
class Vec3;

struct AttributeBufferPair {
    SharePtr<VertexBuffer> m_buffer;
    BufferDescription m_description;
};

class VertexIndexSource : public Referenced {
public:
    VertexIndexSource() { m_attributes.max_load_factor(1.0f); }
    ~VertexIndexSource() override = default;

    virtual SharePtr<VertexBuffer> createVertexBuffer(unsigned elementSize, unsigned count,
                                                      BufferUsage usage, const void* data) = 0;
    virtual SharePtr<IndexBuffer> createIndexBuffer(unsigned elementSize, unsigned count,
                                                    DataType type, BufferUsage usage,
                                                    const void* data) = 0;
    // Binds every attribute the program declares and the index buffer; false
    // when the source cannot be drawn (call resume() in any case).
    virtual bool apply(Program* program) = 0;
    // Undoes apply().
    virtual void resume() = 0;

    // False for a null buffer or a name already present.
    bool addAttributeBufferPair(const SharePtr<VertexBuffer>& buffer,
                                const BufferDescription& description);
    AttributeBufferPair* getAttributeBufferPair(const std::string& name);
    size_t getAttributeBufferPairCount() const { return m_attributes.size(); }
    void removeAttributeBufferPair(const std::string& name);
    void removeAllAttributeBufferPairs();

    void setIndexBuffer(const SharePtr<IndexBuffer>& buffer) { m_indexBuffer = buffer; }
    const SharePtr<IndexBuffer>& getIndexBuffer() const { return m_indexBuffer; }
    void setBeginMode(BeginMode mode) { m_beginMode = mode; }
    BeginMode getBeginMode() const { return m_beginMode; }

protected:
    std::unordered_map<std::string, AttributeBufferPair> m_attributes;
    SharePtr<IndexBuffer> m_indexBuffer;
    BeginMode m_beginMode = BM_TRIANGLES;
};

class VertexIndexSourceManager {
public:
    virtual ~VertexIndexSourceManager() = default;
    // A new, empty source.
    virtual SharePtr<VertexIndexSource> createVertexIndexSource() = 0;
    // A source with "attPosition", "attUV", "attNormal", "attTangent" (each when
    // given) and 16-bit indices (when given); null without positions.
    virtual SharePtr<VertexIndexSource> createVertexIndexSource(
        const std::vector<Vec3>& positions, const std::vector<unsigned short>& indices,
        const std::vector<Vec2>& uvs, const std::vector<Vec3>& normals,
        const std::vector<Vec3>& tangents) = 0;
};

}  // namespace VRC
