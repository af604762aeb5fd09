#pragma once
// The engine's geometry asset at the size the render framework needs: one
// interleaved float vertex array described by vertex attribute descriptors,
// and sub-meshes of 16- or 32-bit indices with a primitive each.  Vertex and
// index data live in the framework's buffer objects in both device modes;
// those upload on the render thread when a handle is asked for, so the
// mesh only loads and marks them.
//
// Layout: the descriptors with binding index 0 are packed in list order with
// no gaps (offsets follow the component counts, 4 bytes each), and the
// stride is the sum.  A sub-mesh's render description for the device is
// rebuilt when its indices, its mesh's vertices or its primitive change.

#include "foundation/Thread/SharePtr.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceRecords.h"
#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"

namespace LustrinEngine {

class Buffer;
class IndexBuffer;
class VertexBuffer;
class SubMesh;

RTTI* _RTTIOf(const LTGVertexAttribType*);
RTTI* _RTTIOf(const LTGPrimitive*);

class VertexAttribDesc : public Object {
    LTG_DECLARE_RTTI(VertexAttribDesc)
public:
    // An attribute without semantic, with no components.
    static constexpr int kNoSemantic = 105;

    LTGVertexAttribType getSemantic() const { return m_semantic; }
    void setSemantic(LTGVertexAttribType s) { m_semantic = s; }
    int getBindingIndex() const { return m_bindingIndex; }
    void setBindingIndex(int b) { m_bindingIndex = b; }
    int getOffset() const { return m_offset; }
    void setOffset(int o) { m_offset = o; }
    // The semantic's count, or the explicit one for UNKOWN.
    unsigned int getComponentCount() const;
    void setComponentCount(unsigned int c) { m_explicitCount = c; }
    const Name& getAttribName() const { return m_name; }
    void setAttribName(const Name& n) { m_name = n; }
    LTGDataType getFormat() const { return LTGDataType::F32; }

private:
    int m_offset = 0;
    int m_bindingIndex = 0;
    LTGVertexAttribType m_semantic = LTGVertexAttribType(kNoSemantic);
    unsigned int m_explicitCount = 0;
    Name m_name;
};

class LayoutBufferDesc : public Object {
    LTG_DECLARE_RTTI(LayoutBufferDesc)
public:
    SharePtr<Buffer> m_buffer;
    int m_stride = 0;
    int m_pointer = 0;
    Vector m_attributes;
    Name m_bufferName;
};

class Mesh : public Object {
    LTG_DECLARE_RTTI(Mesh)
public:
    Mesh();

    void setVertexData(const PrimitiveVector<float>& data);
    PrimitiveVector<float> getVertexData() const;
    // For writing in place; callers mark it dirty afterwards.
    PrimitiveVector<float>& getWritableVertexData();
    void setVertexDirty();

    const Vector& getVertexAttribDesc() const { return m_vertexAttribs; }
    void setVertexAttribDesc(const Vector& attribs);
    unsigned int getVertexStride() const { return m_vertexStride; }

    const Vector& getSubMeshes() const { return m_submeshes; }
    void setSubMeshes(const Vector& submeshes);
    void addSubMesh(const SharePtr<SubMesh>& submesh);
    void addSubMeshObject(SubMesh* submesh) { addSubMesh(SharePtr<SubMesh>(submesh)); }
    SubMesh* getSubMesh(int index) const;
    void setSubMeshesDirty();

    unsigned int getMaterialIndex() const { return m_materialIndex; }
    void setMaterialIndex(unsigned int i) { m_materialIndex = i; }

    // Uploads the vertex data when dirty (render thread) and answers the device buffer.
    handle_DeviceBuffer_t* getVBOHandle();
    VertexBuffer* getVertexBufferObject() const { return m_vertexBuffer.get(); }
    RendererType getRendererType();
    void setRendererType(RendererType type);

protected:
    ~Mesh() override;

private:
    Vector m_vertexAttribs;
    unsigned int m_vertexStride = 0;
    SharePtr<VertexBuffer> m_vertexBuffer;
    Vector m_submeshes;
    unsigned int m_materialIndex = 0xFFFFFFFFu;
    RendererType m_rendererType = RendererType::Null;
};

class SubMesh : public Object {
    LTG_DECLARE_RTTI(SubMesh)
public:
    SubMesh();

    void setIndices16(const PrimitiveVector<unsigned short>& indices);
    PrimitiveVector<unsigned short> getIndices16() const;
    void setIndices32(const PrimitiveVector<unsigned int>& indices);
    PrimitiveVector<unsigned int> getIndices32() const;
    bool getIndices32Enable() const;
    int getIndicesCount() const;
    void setIndicesCount(int count);
    int getInstanceCount() const { return m_instanceCount; }
    void setInstanceCount(int count);
    LTGPrimitive getPrimitiveType() const { return m_primitive; }
    void setPrimitiveType(LTGPrimitive p);
    Mesh* getMesh() const { return m_mesh; }
    void setMesh(Mesh* mesh);

    // The index buffer recomputes its index type and count.
    void onLoadEnd() override;

    // Uploads the active index list when dirty and answers the device buffer.
    handle_DeviceBuffer_t* getIBOHandle();
    // The description the device draws, rebuilt when dirty.
    const GeometryDesc& getRenderMesh();
    // True notifies listeners with event 1000.
    void setRenderMeshDirty(bool dirty);
    bool isRenderMeshDirty() const { return m_renderMeshDirty; }
    IndexBuffer* getIndexBufferObject() const { return m_indexBuffer.get(); }
    RendererType getRendererType();
    void setRendererType(RendererType type);

protected:
    ~SubMesh() override;

private:
    SharePtr<IndexBuffer> m_indexBuffer;
    LTGPrimitive m_primitive = LTGPrimitive::TRIANGLES;
    GeometryDesc m_renderMesh;
    bool m_renderMeshDirty = true;
    Mesh* m_mesh = nullptr;
    int m_instanceCount = 0;
    RendererType m_rendererType = RendererType::Null;
};

}  // namespace LustrinEngine
