#pragma once
// The engine's geometry asset: one interleaved float vertex array described
// by vertex attribute descriptors, an optional per-instance float array, and
// sub-meshes of 16- or 32-bit indices with a primitive each.
//
// Layout: the descriptors with binding index 0 are packed in list order with
// no gaps (offsets follow the component counts, 4 bytes each) and the stride
// is their sum; other descriptors keep their offsets and describe the
// instance records.  Lookups by semantic take the last match.
//
// Storage: with the instance's multi renderer device mode off the mesh keeps
// its arrays and talks to the device itself; with it on (at construction)
// the arrays live in the framework's buffer objects, which upload
// themselves.  Either way writers only mark data dirty: the upload happens
// when a sub-mesh's render description is asked for on the render thread.
// Without a device the data stays dirty and the CPU copy is kept.

#include <cstddef>

#include "foundation/Math/Vector2f.h"
#include "foundation/Math/Vector3f.h"
#include "foundation/Math/Vector4f.h"
#include "foundation/Thread/SharePtr.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceRecords.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/AABB.h"
#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"

namespace LustrinEngine {

class Buffer;
class IndexBuffer;
class VertexBuffer;
class SubMesh;
class SeqMesh;

RTTI* _RTTIOf(const LTGVertexAttribType*);
RTTI* _RTTIOf(const LTGPrimitive*);

// Log tags of the mesh module.
constexpr const char* LE_MESH_ERROR = "LE_MESH_ERROR";
constexpr const char* LE_SUBMESH_ERROR = "LE_SUBMESH_ERROR";

// Whether the engine instance current on this thread keeps GPU data in
// buffer objects (multi renderer device mode).
bool checkIsMultiRendererDeviceEnabled();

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

// A record scripts and files fill; no engine code reads it.
class LayoutBufferDesc : public Object {
    LTG_DECLARE_RTTI(LayoutBufferDesc)
public:
    SharePtr<Buffer> m_buffer;
    int m_stride = 0;
    int m_pointer = 0;
    Vector m_attributes;
    Name m_bufferName;
};

// Walks one attribute of every vertex: vertex i's value is at the first
// element's address plus i × stride bytes.  Null when the mesh lacks it.
template <class T>
class StrideIterator {
public:
    StrideIterator() = default;
    StrideIterator(void* p, int stride) : m_ptr(static_cast<unsigned char*>(p)), m_stride(stride) {}

    T& operator*() const { return *reinterpret_cast<T*>(m_ptr); }
    T* operator->() const { return reinterpret_cast<T*>(m_ptr); }
    T& operator[](std::ptrdiff_t i) const { return *reinterpret_cast<T*>(m_ptr + i * m_stride); }
    StrideIterator& operator++() {
        m_ptr += m_stride;
        return *this;
    }
    StrideIterator operator++(int) {
        StrideIterator old = *this;
        m_ptr += m_stride;
        return old;
    }
    StrideIterator operator+(std::ptrdiff_t n) const { return StrideIterator(m_ptr + n * m_stride, m_stride); }
    bool operator==(const StrideIterator& o) const { return m_ptr == o.m_ptr; }
    bool operator!=(const StrideIterator& o) const { return m_ptr != o.m_ptr; }
    bool isNull() const { return m_ptr == nullptr; }
    T* getPointer() const { return reinterpret_cast<T*>(m_ptr); }
    int getStride() const { return m_stride; }

private:
    unsigned char* m_ptr = nullptr;
    int m_stride = 0;
};

class Mesh : public Object {
    LTG_DECLARE_RTTI(Mesh)
public:
    Mesh();
    // The device buffer type used for the vertex data's device buffer.
    explicit Mesh(BufferType vertexBufferType);

    // ---- layout
    const Vector& getVertexAttribDesc() const { return m_vertexAttribs; }
    void setVertexAttribDesc(const Vector& attribs);
    unsigned int getVertexAttribStride() const { return m_vertexStride; }
    unsigned int getVertexStride() const { return m_vertexStride; }
    VertexAttribDesc* getVertexAttribDescByType(LTGVertexAttribType semantic) const;
    static Vector createVertexAttribLayout(const LTGVertexAttribType* semantics, int count);

    // ---- whole arrays
    PrimitiveVector<float> getVertexData() const;
    void setVertexData(const PrimitiveVector<float>& data);
    PrimitiveVector<float> getInstanceData() const;
    void setInstanceData(const PrimitiveVector<float>& data);
    // For writing in place; callers mark it dirty afterwards.
    PrimitiveVector<float>& getWritableVertexData();
    int getVertexCount() const;
    void setVertexCount(int count);

    // ---- typed writers (offset and count in vertices; count 0: the array's length)
    void setVertexArray(const PrimitiveVector<Vector3f>& data, int offset = 0, int count = 0,
                        bool calculateBounds = true);
    void setNormalArray(const PrimitiveVector<Vector3f>& data, int offset = 0, int count = 0);
    void setTangentArray(const PrimitiveVector<Vector4f>& data, int offset = 0, int count = 0);
    void setColorArray(const PrimitiveVector<Vector4f>& data, int offset = 0, int count = 0);
    void setUvArray(int uvIndex, const PrimitiveVector<Vector2f>& data, int offset = 0, int count = 0);
    void setUv3DArray(int uvIndex, const PrimitiveVector<Vector3f>& data, int offset = 0, int count = 0);
    void setUserDefineArray(int userIndex, const PrimitiveVector<Vector4f>& data, int offset = 0, int count = 0);

    // ---- typed range getters (count 0: all; a negative offset counts as 0)
    PrimitiveVector<Vector3f> getVertexArray(int offset = 0, int count = 0) const;
    PrimitiveVector<Vector3f> getNormalArray(int offset = 0, int count = 0) const;
    PrimitiveVector<Vector4f> getTangentArray(int offset = 0, int count = 0) const;
    PrimitiveVector<Vector4f> getColorArray(int offset = 0, int count = 0) const;
    PrimitiveVector<Vector2f> getUvArray(int uvIndex, int offset = 0, int count = 0) const;
    PrimitiveVector<Vector3f> getUv3DArray(int uvIndex, int offset = 0, int count = 0) const;
    PrimitiveVector<Vector4f> getUserDefineArray(int userIndex, int offset = 0, int count = 0) const;
    PrimitiveVector<Vector3f> getPosOffsetArray(int index, int offset = 0, int count = 0) const;

    // ---- single values (logged and zero when out of range or missing)
    Vector3f getVertex(int index) const;
    Vector3f getNormal(int index) const;
    Vector4f getColor(int index) const;
    Vector4f getTangent(int index) const;
    Vector2f getUv(int uvIndex, int index) const;
    Vector3f getUv3D(int uvIndex, int index) const;
    Vector4f getUserDefine(int userIndex, int index) const;

    // ---- any attribute as flat floats
    void setAttributeData(LTGVertexAttribType semantic, const PrimitiveVector<float>& data, int offset = 0,
                          int count = 0);
    PrimitiveVector<float> getAttributeData(LTGVertexAttribType semantic, int offset = 0, int count = 0) const;

    // ---- in-place iterators
    template <class T>
    StrideIterator<T> makeStrideIterator(LTGVertexAttribType semantic) {
        const int offset = attributeByteOffset(semantic, int(sizeof(T) / sizeof(float)));
        if (offset < 0) return StrideIterator<T>();
        return StrideIterator<T>(rawVertexBytes() + offset, int(m_vertexStride));
    }
    template <class T>
    StrideIterator<T> makeEndIterator(LTGVertexAttribType semantic) {
        return makeStrideIterator<T>(semantic) + getVertexCount();
    }
    StrideIterator<Vector3f> getVertexBegin() { return makeStrideIterator<Vector3f>(LTGVertexAttribType::POSITION); }
    StrideIterator<Vector3f> getNormalBegin() { return makeStrideIterator<Vector3f>(LTGVertexAttribType::NORMAL); }
    StrideIterator<Vector4f> getTangentBegin() { return makeStrideIterator<Vector4f>(LTGVertexAttribType::TANGENT); }
    StrideIterator<Vector4f> getColorBegin() { return makeStrideIterator<Vector4f>(LTGVertexAttribType::COLOR); }
    StrideIterator<Vector3f> getBinormalBegin() { return makeStrideIterator<Vector3f>(LTGVertexAttribType::BINORMAL); }
    StrideIterator<Vector2f> getUvBegin(int i) { return makeStrideIterator<Vector2f>(shifted(LTGVertexAttribType::TEXCOORD0, i)); }
    StrideIterator<Vector3f> getUv3DBegin(int i) { return makeStrideIterator<Vector3f>(shifted(LTGVertexAttribType::TEXCOORD3D0, i)); }
    StrideIterator<Vector4f> getUserDefineBegin(int i) { return makeStrideIterator<Vector4f>(shifted(LTGVertexAttribType::USER_DEFINE0, i)); }
    StrideIterator<Vector3f> getPosOffsetBegin(int i) { return makeStrideIterator<Vector3f>(shifted(LTGVertexAttribType::POSITION_OFFSET, i)); }
    StrideIterator<Vector3f> getVertexEnd() { return makeEndIterator<Vector3f>(LTGVertexAttribType::POSITION); }
    StrideIterator<Vector3f> getNormalEnd() { return makeEndIterator<Vector3f>(LTGVertexAttribType::NORMAL); }
    StrideIterator<Vector4f> getTangentEnd() { return makeEndIterator<Vector4f>(LTGVertexAttribType::TANGENT); }
    StrideIterator<Vector4f> getColorEnd() { return makeEndIterator<Vector4f>(LTGVertexAttribType::COLOR); }

    // ---- sub-meshes and links
    const Vector& getSubMeshes() const { return m_submeshes; }
    void setSubMeshes(const Vector& submeshes);
    void addSubMesh(const SharePtr<SubMesh>& submesh);
    void addSubMeshObject(SubMesh* submesh) { addSubMesh(SharePtr<SubMesh>(submesh)); }
    // Null outside the list.
    SubMesh* getSubMesh(int index) const;
    const Vector& getMorphers() const { return m_morphers; }
    void setMorphers(const Vector& morphers) { m_morphers = morphers; }
    void addMorpher(Object* morpher);
    Object* getSkin() const { return m_skin.get(); }
    void setSkin(Object* skin);
    SeqMesh* getSeqMesh() const;
    void setSeqMesh(SeqMesh* seq);
    Object* getOriginalVerties() const { return m_originalVertices.get(); }
    void setOriginalVerties(Object* original) { m_originalVertices = original; }

    // ---- bounds and geometry
    const AABB& getBoundingBox() const { return m_boundingBox; }
    void setBoundingBox(const AABB& box) { m_boundingBox = box; }
    // Grows the mesh's box and each sub-mesh's box; never shrinks them.
    void recalculateBounds();
    PrimitiveVector<unsigned short> getTriangles() const;
    int CalculateTriangleCount() const;
    int GetPrimitiveCount() const;
    static int CalculatePrimitiveCount(int indexCount, LTGPrimitive primitive);
    void RecalculateNormals();
    void reCalculateTangents();
    void createFromBuffer32(const PrimitiveVector<float>& data, const Vector& attribs,
                            const PrimitiveVector<unsigned int>& indices, LTGPrimitive primitive);
    void createBatchedBuffer32(const Vector& dataList, const Vector& attribs, const Vector& indexLists,
                               LTGPrimitive primitive);

    // ---- plain accessors
    unsigned int getMaterialIndex() const { return m_materialIndex; }
    void setMaterialIndex(unsigned int i) { m_materialIndex = i; }
    unsigned int getInstanceDataStride() const { return m_instanceDataStride; }
    void setInstanceDataStride(unsigned int s) { m_instanceDataStride = s; }
    bool getClearAfterUpload() const { return m_clearAfterUpload; }
    void setClearAfterUpload(bool on) { m_clearAfterUpload = on; }

    // ---- device buffers
    // Upload when dirty (render thread) and answer the device buffer.
    handle_DeviceBuffer_t* getVBOHandle();
    handle_DeviceBuffer_t* getInstanceBufferHandle();
    void setVertexDirty();
    void setVertexRangeDirty(int firstVertex, int vertexCount);
    void setSubMeshesDirty();
    bool isVertexDirty() const { return m_vertexDirty; }
    VertexBuffer* getVertexBufferObject() const { return m_vertexBuffer.get(); }
    RendererType getRendererType();
    void setRendererType(RendererType type);

protected:
    ~Mesh() override;

private:
    PrimitiveVector<float>& vertexStore();
    const PrimitiveVector<float>& vertexStore() const;
    PrimitiveVector<float>& instanceStore();
    const PrimitiveVector<float>& instanceStore() const;
    unsigned char* rawVertexBytes();
    void resizeVertexFloats(size_t floats);
    // Byte offset of the attribute inside a vertex when it holds at least
    // `floats` floats and fits the stride; -1 otherwise.
    int attributeByteOffset(LTGVertexAttribType semantic, int floats) const;
    static LTGVertexAttribType shifted(LTGVertexAttribType base, int index) {
        return LTGVertexAttribType(int(base) + index);
    }
    void markVertexDirty();
    template <class T>
    void writeRange(LTGVertexAttribType semantic, const PrimitiveVector<T>& data, int offset, int count,
                    const char* message);
    template <class T>
    PrimitiveVector<T> readRange(LTGVertexAttribType semantic, int offset, int count) const;
    template <class T>
    T readOne(LTGVertexAttribType semantic, int index, const char* missing) const;
    handle_DeviceBuffer_t* uploadDirect(PrimitiveVector<float>& data, handle_DeviceBuffer_t*& handle,
                                        unsigned int& recorded, bool& dirty, bool useRange);

    SharePtr<Object> m_skin;
    SharePtr<Object> m_seqMesh;
    AABB m_boundingBox;
    Vector m_vertexAttribs;
    unsigned int m_vertexStride = 0;
    PrimitiveVector<float> m_vertexData;
    PrimitiveVector<float> m_instanceData;
    Vector m_submeshes;
    Vector m_morphers;
    SharePtr<Object> m_originalVertices;
    // Device state: buffer objects in multi renderer device mode, direct
    // handles otherwise.
    SharePtr<VertexBuffer> m_vertexBuffer;
    SharePtr<VertexBuffer> m_instanceBuffer;
    handle_DeviceBuffer_t* m_vbo = nullptr;
    unsigned int m_vboSize = 0;
    handle_DeviceBuffer_t* m_instanceVbo = nullptr;
    unsigned int m_instanceSize = 0;
    bool m_vertexDirty = true;
    bool m_instanceDirty = true;
    unsigned int m_rangeOffset = 0;
    unsigned int m_rangeSize = 0;
    BufferType m_vertexBufferType = BufferType(0);
    RendererType m_rendererType = RendererType::Null;
    unsigned int m_materialIndex = 0xFFFFFFFFu;
    unsigned int m_instanceDataStride = 0;
    bool m_clearAfterUpload = false;
};

class SubMesh : public Object {
    LTG_DECLARE_RTTI(SubMesh)
public:
    SubMesh();

    void setIndices16(const PrimitiveVector<unsigned short>& indices);
    PrimitiveVector<unsigned short> getIndices16() const;
    void setIndices32(const PrimitiveVector<unsigned int>& indices);
    PrimitiveVector<unsigned int> getIndices32() const;
    bool getIndices32Enable() const { return m_useIndices32; }
    int getIndicesWidth() const { return m_indexWidth; }
    int getIndicesCount() const { return m_indicesCount; }
    // Records the count only: callers mark the description dirty themselves.
    void setIndicesCount(int count);
    int getInstanceCount() const { return m_instanceCount; }
    void setInstanceCount(int count);
    LTGPrimitive getPrimitiveType() const { return m_primitive; }
    void setPrimitiveType(LTGPrimitive p);
    Mesh* getMesh() const { return m_mesh; }
    void setMesh(Mesh* mesh);
    const AABB& getBoundingBox() const { return m_boundingBox; }
    void setBoundingBox(const AABB& box) { m_boundingBox = box; }
    // Grows the box by the positions of the active index list.
    void recalculateBounds();
    void setTriangles(const PrimitiveVector<unsigned short>& indices);
    // Triangle n's three indices (n < 0: the whole 16-bit list); empty and
    // logged for a non-triangle primitive or a triangle past the list.
    PrimitiveVector<unsigned short> getTriangles(int n) const;

    // Derives the active list, its width and count after a file load.
    void onLoadEnd() override;

    // Uploads the active index list when dirty and answers the device buffer.
    handle_DeviceBuffer_t* getIBOHandle();
    handle_DeviceBuffer_t* getVBOHandle();
    handle_DeviceBuffer_t* getInstanceBufferHandle();
    // The description the device draws, rebuilt when dirty.
    const GeometryDesc& getRenderMesh();
    // True notifies listeners with event 1000.
    void setRenderMeshDirty(bool dirty);
    bool isRenderMeshDirty() const { return m_renderMeshDirty; }
    // Writes into the existing index buffer when it is large enough.
    void updateIndices(int byteOffset, const PrimitiveVector<unsigned short>& indices);
    void updateIndices(int byteOffset, const PrimitiveVector<unsigned int>& indices);
    void releaseIBO();
    IndexBuffer* getIndexBufferObject() const { return m_indexBuffer.get(); }
    RendererType getRendererType();
    void setRendererType(RendererType type);

protected:
    ~SubMesh() override;

private:
    PrimitiveVector<unsigned short>& store16();
    const PrimitiveVector<unsigned short>& store16() const;
    PrimitiveVector<unsigned int>& store32();
    const PrimitiveVector<unsigned int>& store32() const;
    void updateIndexBytes(int byteOffset, const void* data, int bytes);
    // A new active list of `count` indices: width, count and dirty marks.
    void indicesLoaded(int count, bool wide);

    PrimitiveVector<unsigned short> m_indices16;
    PrimitiveVector<unsigned int> m_indices32;
    LTGPrimitive m_primitive = LTGPrimitive::TRIANGLES;
    SharePtr<IndexBuffer> m_indexBuffer;
    handle_DeviceBuffer_t* m_ibo = nullptr;
    GeometryDesc m_renderMesh;
    bool m_indicesDirty = true;
    bool m_renderMeshDirty = true;
    unsigned int m_iboSize = 0;
    RendererType m_rendererType = RendererType::Null;
    Mesh* m_mesh = nullptr;
    AABB m_boundingBox;
    bool m_useIndices32 = false;
    int m_indexWidth = 16;
    int m_indicesCount = 0;
    int m_instanceCount = 0;
};

}  // namespace LustrinEngine
