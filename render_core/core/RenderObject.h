#pragma once
// CPU-side geometry of a draw: named vertex attribute arrays ("attPosition",
// "attUV", "attNormal", "attTangent" or any name a shader uses), an optional
// index array and a primitive mode.
//
// Before each draw the device calls updateHWBuffer(), which creates the
// object's vertex/index source on the first call and afterwards uploads only
// the arrays that changed, updating a GL buffer in place when its element size
// and count are unchanged.  Setters ignore empty or null input.  GL thread only.

#include <string>
#include <unordered_map>
#include <vector>

#include "render_core/core/BufferDescription.h"
#include "render_core/core/Referenced.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/VertexIndexSource.h"

namespace VRC {

class Vec2;
class Vec3;
class Vec4;

class RenderObject : public Referenced {
public:
    // clone() flags: which parts get their own copy of the data (else shared).
    enum CloneFlags : unsigned {
        CLONE_INDEX_DATA = 1u,
        CLONE_LAYOUT_DATA = 2u,
        CLONE_ADDITIONAL_LAYOUT_DATA = 4u,
    };

    RenderObject();
    ~RenderObject() override = default;

    // Reserved for derived geometry; both answer false here.
    virtual bool isGeometryMesh() const { return false; }
    virtual bool hasCustomUpload() const { return false; }
    // A new object at reference count 0 with the same begin mode and layout
    // kind; every array of the clone is dirty, so its first draw uploads it all.
    virtual RenderObject* clone(unsigned flags);

    // New objects at reference count 0; empty lists are skipped.
    static RenderObject* create(const std::vector<Vec3>& positions,
                                const std::vector<unsigned short>& indices,
                                const std::vector<Vec2>& uvs, const std::vector<Vec3>& normals,
                                const std::vector<Vec3>& tangents);
    static RenderObject* create(const std::vector<Vec2>& positions,
                                const std::vector<unsigned short>& indices,
                                const std::vector<Vec2>& uvs);
    static RenderObject* create(const float* positions, unsigned positionCount,
                                unsigned componentsPerPosition, const unsigned short* indices,
                                unsigned indexCount, const float* uvs, unsigned uvCount,
                                const float* normals, unsigned normalCount, const float* tangents,
                                unsigned tangentCount);

    void setAttributeArray(const std::string& name, const std::vector<Vec2>& values,
                           BufferUsage usage = BU_STATIC);
    void setAttributeArray(const std::string& name, const std::vector<Vec3>& values,
                           BufferUsage usage = BU_STATIC);
    void setAttributeArray(const std::string& name, const std::vector<Vec4>& values,
                           BufferUsage usage = BU_STATIC);
    // `count` elements of `components` floats (1 to 4); other component counts add nothing.
    void setAttributeArray(const std::string& name, const float* data, unsigned count,
                           unsigned components, BufferUsage usage = BU_STATIC);

    void setIndexArray(const std::vector<unsigned short>& values, BufferUsage usage = BU_STATIC);
    void setIndexArray(const unsigned short* values, unsigned count, BufferUsage usage = BU_STATIC);
    void setIndexArray(const std::vector<unsigned int>& values, BufferUsage usage = BU_STATIC);
    void setIndexArray(const unsigned int* values, unsigned count, BufferUsage usage = BU_STATIC);

    DataBuffer* getAttributeBuffer(const std::string& name);
    BufferDescription* getAttributeBufferDescription(const std::string& name);
    const BufferDescription& getIndexDescription() const { return m_indexDescription; }
    bool hasIndices() const;

    // Replaces the attribute layout by a copy of `layout`, all dirty; an
    // interleaved (stream) layout makes the object contiguous.
    void setBufferLayoutDescription(const BufferLayoutDescription& layout);
    void setAdditionalBufferLayoutDescription(const BufferLayoutDescription& layout,
                                              const std::string& name);
    const BufferLayoutDescription& getBufferLayoutDescription() const { return m_layout; }

    // Uploads what changed into the object's source (made by `manager` on the
    // first call).  False without a manager or source.
    bool updateHWBuffer(VertexIndexSourceManager* manager);
    const SharePtr<VertexIndexSource>& getVertexIndexSource() const { return m_vertexIndexSource; }

    void setBeginMode(BeginMode mode) { m_beginMode = mode; }
    BeginMode getBeginMode() const { return m_beginMode; }
    bool isContiguous() const { return m_contiguous; }

protected:
    BufferDescription& describe(const std::string& name, unsigned components, DataType bufferType,
                                BufferUsage usage);
    void uploadScattered(BufferLayoutDescription& layout);
    void uploadContiguous(BufferLayoutDescription& layout);
    void uploadIndices();
    template <class T>
    void storeIndices(const T* values, unsigned count, DataType descriptionType,
                      DataType bufferType, BufferUsage usage);

    BufferDescription m_indexDescription;
    SharePtr<VertexIndexSource> m_vertexIndexSource;
    BeginMode m_beginMode = BM_TRIANGLES;
    bool m_contiguous = false;
    BufferLayoutDescription m_layout;
    std::unordered_map<std::string, BufferLayoutDescription> m_additionalLayouts;
};

}  // namespace VRC
