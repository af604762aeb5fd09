#include "scene_engine/Runtime/Engine/LustrinFramework/Mesh/Mesh.h"

#include <algorithm>
#include <cstring>

#include "foundation/log/LELogSystem.h"
#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "scene_engine/Runtime/Engine/3DModule/SeqMesh.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Buffer/Buffer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Buffer/BufferManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"

namespace LustrinEngine {

LTG_ENUM_RTTI(VertexAttribType, LTGVertexAttribType, "VertexAttribType", "LTGVertexAttribType",
              addEnum("POSITION", 0); addEnum("NORMAL", 1); addEnum("TANGENT", 2); addEnum("COLOR", 3);
              addEnum("INDICES", 4); addEnum("WEIGHT", 5); addEnum("TEXCOORD0", 6); addEnum("TEXCOORD1", 7);
              addEnum("TEXCOORD2", 8); addEnum("TEXCOORD3", 9); addEnum("TEXCOORD4", 10); addEnum("TEXCOORD5", 11);
              addEnum("TEXCOORD6", 12); addEnum("TEXCOORD7", 13); addEnum("TEXCOORD3D0", 14);
              addEnum("TEXCOORD3D1", 15); addEnum("TEXCOORD3D2", 16); addEnum("TEXCOORD3D3", 17);
              addEnum("BINORMAL", 18); addEnum("COLOR1", 19); addEnum("COLOR2", 20); addEnum("COLOR3", 21);
              addEnum("POSITION_OFFSET", 22); addEnum("NORMAL_OFFSET", 23); addEnum("TANGENT_OFFSET", 24);
              addEnum("BINORMAL_OFFSET", 25); addEnum("USER_DEFINE0", 100); addEnum("USER_DEFINE1", 101);
              addEnum("USER_DEFINE2", 102); addEnum("USER_DEFINE3", 103); addEnum("UNKOWN", 104);)
LTG_ENUM_RTTI(Primitive, LTGPrimitive, "Primitive", "LTGPrimitive",
              addEnum("POINTS", 0); addEnum("LINES", 1); addEnum("LINE_LOOP", 2); addEnum("LINE_STRIP", 3);
              addEnum("TRIANGLES", 4); addEnum("TRIANGLE_STRIP", 5); addEnum("TRIANGLE_FAN", 6);
              addEnum("UNKOWN", 7);)

LTG_CLASS_RTTI(VertexAttribDesc, Object, "VertexAttribDesc", "LustrinEngine::VertexAttribDesc",
               Property::bind("semantic", &VertexAttribDesc::getSemantic, &VertexAttribDesc::setSemantic, 7);
               Property::bind("bindingIndex", &VertexAttribDesc::getBindingIndex,
                              &VertexAttribDesc::setBindingIndex, 7);
               Property::bind("offset", &VertexAttribDesc::getOffset, &VertexAttribDesc::setOffset, 7);
               Property::bind("componentCount", &VertexAttribDesc::getComponentCount,
                              &VertexAttribDesc::setComponentCount, 7);
               Property::bind("name", &VertexAttribDesc::getAttribName, &VertexAttribDesc::setAttribName, 7);)
LTG_CLASS_RTTI(LayoutBufferDesc, Object, "LayoutBufferDesc", "LustrinEngine::LayoutBufferDesc",
               Property::bind("buffer", &LayoutBufferDesc::m_buffer, 7);
               Property::bind("stride", &LayoutBufferDesc::m_stride, 7);
               Property::bind("pointer", &LayoutBufferDesc::m_pointer, 7);
               Property::bind("attributes", &LayoutBufferDesc::m_attributes, 7);
               Property::bind("bufferName", &LayoutBufferDesc::m_bufferName, 7);)
LTG_CLASS_RTTI(
    Mesh, Object, "Mesh", "LustrinEngine::Mesh",
    Property::bind("boundingBox", &Mesh::getBoundingBox, &Mesh::setBoundingBox, 7);
    Property::bind("vertices", &Mesh::getVertexData, &Mesh::setVertexData, 7);
    Property::bind("instanceData", &Mesh::getInstanceData, &Mesh::setInstanceData, 7);
    Property::bind("instanceDataStride", &Mesh::getInstanceDataStride, &Mesh::setInstanceDataStride, 7);
    Property::bind("materialIndex", &Mesh::getMaterialIndex, &Mesh::setMaterialIndex, 7);
    Property::bind("vertexAttribs", &Mesh::getVertexAttribDesc, &Mesh::setVertexAttribDesc, 7);
    Property::bind("skin", &Mesh::getSkin, &Mesh::setSkin, 7);
    Property::bind("seqMesh", &Mesh::getSeqMesh, &Mesh::setSeqMesh, 7);
    Property::bind("morphers", &Mesh::getMorphers, &Mesh::setMorphers, 7);
    Property::bind("originalVertices", &Mesh::getOriginalVerties, &Mesh::setOriginalVerties, 7);
    Property::bind("submeshes", &Mesh::getSubMeshes, &Mesh::setSubMeshes, 7);
    Property::bind("clearAfterUpload", &Mesh::getClearAfterUpload, &Mesh::setClearAfterUpload, 7);
    Method::bind(Method::sig("addSubMesh", "submesh"), &Mesh::addSubMeshObject);
    Method::bind(Method::sig("addMorpher", "morpher"), &Mesh::addMorpher);
    Method::bind(Method::sig("setVertexArray", "data", "offset", "count", "calculateBounds"), &Mesh::setVertexArray,
                 Variant(0), Variant(0), Variant(true));
    Method::bind(Method::sig("setNormalArray", "data", "offset", "count"), &Mesh::setNormalArray, Variant(0),
                 Variant(0));
    Method::bind(Method::sig("setTangentArray", "data", "offset", "count"), &Mesh::setTangentArray, Variant(0),
                 Variant(0));
    Method::bind(Method::sig("setColorArray", "data", "offset", "count"), &Mesh::setColorArray, Variant(0),
                 Variant(0));
    Method::bind(Method::sig("setUvArray", "uvIndex", "data", "offset", "count"), &Mesh::setUvArray, Variant(0),
                 Variant(0));
    Method::bind(Method::sig("setUv3DArray", "uvIndex", "data", "offset", "count"), &Mesh::setUv3DArray,
                 Variant(0), Variant(0));
    Method::bind(Method::sig("setUserDefineArray", "userIndex", "data", "offset", "count"),
                 &Mesh::setUserDefineArray, Variant(0), Variant(0));
    Method::bind(Method::sig("setVertexCount", "count"), &Mesh::setVertexCount);
    Method::bind(Method::sig("getVertexArray", "offset", "count"), &Mesh::getVertexArray, Variant(0), Variant(0));
    Method::bind(Method::sig("getNormalArray", "offset", "count"), &Mesh::getNormalArray, Variant(0), Variant(0));
    Method::bind(Method::sig("getTangentArray", "offset", "count"), &Mesh::getTangentArray, Variant(0),
                 Variant(0));
    Method::bind(Method::sig("getColorArray", "offset", "count"), &Mesh::getColorArray, Variant(0), Variant(0));
    Method::bind(Method::sig("getUvArray", "uvIndex", "offset", "count"), &Mesh::getUvArray, Variant(0),
                 Variant(0));
    Method::bind(Method::sig("getUv3DArray", "uvIndex", "offset", "count"), &Mesh::getUv3DArray, Variant(0),
                 Variant(0));
    Method::bind(Method::sig("getUserDefineArray", "userIndex", "offset", "count"), &Mesh::getUserDefineArray,
                 Variant(0), Variant(0));
    Method::bind(Method::sig("getVertexCount"), &Mesh::getVertexCount);
    Method::bind(Method::sig("getVertex", "index"), &Mesh::getVertex);
    Method::bind(Method::sig("getNormal", "index"), &Mesh::getNormal);
    Method::bind(Method::sig("getColor", "index"), &Mesh::getColor);
    Method::bind(Method::sig("getTangent", "index"), &Mesh::getTangent);
    Method::bind(Method::sig("getUv", "uvIndex", "index"), &Mesh::getUv);
    Method::bind(Method::sig("getUv3D", "uvIndex", "index"), &Mesh::getUv3D);
    // The script name "getUserDefine" is the range getter under another name.
    Method::bind(Method::sig("getUserDefine", "userIndex", "index", "count"), &Mesh::getUserDefineArray);
    Method::bind(Method::sig("getSubMesh", "index"), &Mesh::getSubMesh);
    Method::bind(Method::sig("setAttributeData", "attributeType", "data", "offset", "count"),
                 &Mesh::setAttributeData, Variant(0), Variant(0));
    Method::bind(Method::sig("getAttributeData", "attributeType", "offset", "count"), &Mesh::getAttributeData,
                 Variant(0), Variant(0));
    Method::bind(Method::sig("reCalculateNormals"), &Mesh::RecalculateNormals);
    Method::bind(Method::sig("reCalculateTangents"), &Mesh::reCalculateTangents);)
LTG_CLASS_RTTI(SubMesh, Object, "SubMesh", "LustrinEngine::SubMesh",
               Property::bind("useIndices32", &SubMesh::getIndices32Enable, nullptr, 7);
               Property::bind("boundingBox", &SubMesh::getBoundingBox, &SubMesh::setBoundingBox, 7);
               Property::bind("indices16", &SubMesh::getIndices16, &SubMesh::setIndices16, 7);
               Property::bind("indices32", &SubMesh::getIndices32, &SubMesh::setIndices32, 7);
               Property::bind("indicesCount", &SubMesh::getIndicesCount, &SubMesh::setIndicesCount, 7);
               Property::bind("instanceCount", &SubMesh::getInstanceCount, &SubMesh::setInstanceCount, 7);
               Property::bind("primitive", &SubMesh::getPrimitiveType, &SubMesh::setPrimitiveType, 7);
               Property::bind("mesh", &SubMesh::getMesh, &SubMesh::setMesh, 10);)

#define MESH_LOGE(tag, msg) LE_LOGT(::LustrinEngine::LE_LOG_ERROR, (tag), "%s", (msg))

bool checkIsMultiRendererDeviceEnabled() {
    Quorer* q = Quorer::current();
    return q && q->isMultiRendererDevice();
}

namespace {

// A device buffer that outlives the device's reach here is handed to the
// buffer manager, which destroys it at the render thread's next sync.
void destroyHandle(handle_DeviceBuffer_t*& handle, RendererType type) {
    if (!handle) return;
    if (RendererDevice* device = renderThreadDevice(type)) {
        device->destroyBuffer(handle);
    } else if (BufferManager* manager = BufferManager::of(Quorer::current())) {
        manager->adoptOrphan(handle, type);
    }
    handle = nullptr;
}

RendererType currentRendererType(RendererType& cached) {
    if (cached == RendererType::Null) {
        if (Quorer* q = Quorer::current()) cached = q->getRendererType();
    }
    return cached;
}

}  // namespace

// ---------------------------------------------------------------- attribute

unsigned int VertexAttribDesc::getComponentCount() const {
    const int s = int(m_semantic);
    if (s >= 0 && s < 32) return unsigned(VertexAttrib::ComponentCountMap()[s]);
    if (s >= 100 && s <= 103) return 4;
    if (s == int(LTGVertexAttribType::UNKOWN)) return m_explicitCount;
    return 0;
}

// ---------------------------------------------------------------- mesh: storage

Mesh::Mesh() : Mesh(BufferType::Vertex) {}

Mesh::Mesh(BufferType vertexBufferType) : m_vertexBufferType(vertexBufferType) {
    if (checkIsMultiRendererDeviceEnabled()) {
        m_vertexBuffer = static_cast<VertexBuffer*>(BufferManager::createBuffer(LTG_BUFFER_VERTEX).get());
        m_instanceBuffer = static_cast<VertexBuffer*>(BufferManager::createBuffer(LTG_BUFFER_VERTEX).get());
    }
}

Mesh::~Mesh() {
    const bool had = m_vbo || m_instanceVbo;
    destroyHandle(m_vbo, getRendererType());
    destroyHandle(m_instanceVbo, getRendererType());
    for (int i = 0; i < m_submeshes.size(); ++i) {
        if (SubMesh* s = m_submeshes.get(i).cast<SubMesh>()) {
            if (had) s->setRenderMeshDirty(true);
            if (s->getMesh() == this) s->setMesh(nullptr);
        }
    }
}

PrimitiveVector<float>& Mesh::vertexStore() {
    return m_vertexBuffer ? m_vertexBuffer->getWritableVertexData() : m_vertexData;
}
const PrimitiveVector<float>& Mesh::vertexStore() const {
    return m_vertexBuffer ? m_vertexBuffer->getWritableVertexData() : m_vertexData;
}
PrimitiveVector<float>& Mesh::instanceStore() {
    return m_instanceBuffer ? m_instanceBuffer->getWritableVertexData() : m_instanceData;
}
const PrimitiveVector<float>& Mesh::instanceStore() const {
    return m_instanceBuffer ? m_instanceBuffer->getWritableVertexData() : m_instanceData;
}

unsigned char* Mesh::rawVertexBytes() { return reinterpret_cast<unsigned char*>(vertexStore().items().data()); }

void Mesh::resizeVertexFloats(size_t floats) {
    if (m_vertexBuffer)
        m_vertexBuffer->resize(int(floats));
    else
        m_vertexData.items().resize(floats);
}

int Mesh::attributeByteOffset(LTGVertexAttribType semantic, int floats) const {
    const VertexAttribDesc* d = getVertexAttribDescByType(semantic);
    if (!d || d->getBindingIndex() != 0) return -1;
    if (int(d->getComponentCount()) < floats) return -1;
    if (d->getOffset() < 0 || d->getOffset() + floats * 4 > int(m_vertexStride)) return -1;
    return d->getOffset();
}

void Mesh::markVertexDirty() {
    m_vertexDirty = true;
    // A whole write widens any pending range to the whole array.
    m_rangeOffset = m_rangeSize = 0;
    if (m_vertexBuffer) m_vertexBuffer->forceRangeDirty(0, 0);
    setSubMeshesDirty();
}

// ---------------------------------------------------------------- mesh: layout and arrays

void Mesh::setVertexAttribDesc(const Vector& attribs) {
    m_vertexAttribs = Vector();
    unsigned int stride = 0;
    for (int i = 0; i < attribs.size(); ++i) {
        m_vertexAttribs.pushBack(attribs.get(i));
        VertexAttribDesc* d = attribs.get(i).cast<VertexAttribDesc>();
        if (!d || d->getBindingIndex() != 0) continue;
        d->setOffset(int(stride));
        stride += d->getComponentCount() * 4;
    }
    m_vertexStride = stride;
    setSubMeshesDirty();
}

VertexAttribDesc* Mesh::getVertexAttribDescByType(LTGVertexAttribType semantic) const {
    for (int i = m_vertexAttribs.size() - 1; i >= 0; --i) {
        VertexAttribDesc* d = m_vertexAttribs.get(i).cast<VertexAttribDesc>();
        if (d && d->getSemantic() == semantic) return d;
    }
    return nullptr;
}

Vector Mesh::createVertexAttribLayout(const LTGVertexAttribType* semantics, int count) {
    Vector out;
    for (int k = 0; k < count && semantics; ++k) {
        SharePtr<VertexAttribDesc> d(lustrin_create_object<VertexAttribDesc>());
        d->setSemantic(semantics[k]);
        out.pushBack(Variant(static_cast<Object*>(d.get())));
    }
    return out;
}

PrimitiveVector<float> Mesh::getVertexData() const { return vertexStore(); }

void Mesh::setVertexData(const PrimitiveVector<float>& data) {
    if (m_vertexBuffer)
        m_vertexBuffer->loadData(data);
    else if (data.storage() != m_vertexData.storage())
        m_vertexData.items() = data.items();
    markVertexDirty();
}

PrimitiveVector<float> Mesh::getInstanceData() const { return instanceStore(); }

void Mesh::setInstanceData(const PrimitiveVector<float>& data) {
    if (m_instanceBuffer)
        m_instanceBuffer->loadData(data);
    else if (data.storage() != m_instanceData.storage())
        m_instanceData.items() = data.items();
    m_instanceDirty = true;
    setSubMeshesDirty();
}

PrimitiveVector<float>& Mesh::getWritableVertexData() { return vertexStore(); }

int Mesh::getVertexCount() const {
    if (m_vertexStride == 0) return 0;
    return int(vertexStore().items().size() * sizeof(float) / m_vertexStride);
}

void Mesh::setVertexCount(int count) {
    resizeVertexFloats(size_t(std::max(count, 0)) * m_vertexStride / 4);
}

void Mesh::setVertexArray(const PrimitiveVector<Vector3f>& data, int offset, int count, bool calculateBounds) {
    if (offset < 0) {
        MESH_LOGE(LE_MESH_ERROR, "setVertexArray: Illegal offset!");
        return;
    }
    const std::vector<Vector3f>& in = data.items();
    if (count <= 0) count = int(in.size());
    resizeVertexFloats(size_t(offset + count) * m_vertexStride / 4);
    StrideIterator<Vector3f> it = getVertexBegin();
    if (it.isNull()) return;
    const int n = std::min(count, int(in.size()));
    for (int i = 0; i < n; ++i) it[offset + i] = in[size_t(i)];
    if (calculateBounds) recalculateBounds();
    markVertexDirty();
}

template <class T>
void Mesh::writeRange(LTGVertexAttribType semantic, const PrimitiveVector<T>& data, int offset, int count,
                      const char* message) {
    const std::vector<T>& in = data.items();
    if (count <= 0) count = int(in.size());
    if (offset < 0 || offset + count != getVertexCount()) {
        MESH_LOGE(LE_MESH_ERROR, message);
        return;
    }
    StrideIterator<T> it = makeStrideIterator<T>(semantic);
    if (it.isNull()) return;
    const int n = std::min(count, int(in.size()));
    for (int i = 0; i < n; ++i) it[offset + i] = in[size_t(i)];
    markVertexDirty();
}

void Mesh::setNormalArray(const PrimitiveVector<Vector3f>& data, int offset, int count) {
    writeRange(LTGVertexAttribType::NORMAL, data, offset, count, "Set normals error!");
}
void Mesh::setTangentArray(const PrimitiveVector<Vector4f>& data, int offset, int count) {
    writeRange(LTGVertexAttribType::TANGENT, data, offset, count, "Set tangents error!");
}
void Mesh::setColorArray(const PrimitiveVector<Vector4f>& data, int offset, int count) {
    writeRange(LTGVertexAttribType::COLOR, data, offset, count, "Set Colors error!");
}
void Mesh::setUvArray(int uvIndex, const PrimitiveVector<Vector2f>& data, int offset, int count) {
    writeRange(shifted(LTGVertexAttribType::TEXCOORD0, uvIndex), data, offset, count, "Set UVs error!");
}
void Mesh::setUv3DArray(int uvIndex, const PrimitiveVector<Vector3f>& data, int offset, int count) {
    writeRange(shifted(LTGVertexAttribType::TEXCOORD3D0, uvIndex), data, offset, count, "Set UV3Ds error!");
}
void Mesh::setUserDefineArray(int userIndex, const PrimitiveVector<Vector4f>& data, int offset, int count) {
    writeRange(shifted(LTGVertexAttribType::USER_DEFINE0, userIndex), data, offset, count,
               "Set UserDefines error!");
}

template <class T>
PrimitiveVector<T> Mesh::readRange(LTGVertexAttribType semantic, int offset, int count) const {
    PrimitiveVector<T> out;
    const int offsetBytes = attributeByteOffset(semantic, int(sizeof(T) / sizeof(float)));
    if (offsetBytes < 0) return out;
    const int vertices = getVertexCount();
    if (count <= 0) count = vertices;
    offset = std::max(offset, 0);
    const unsigned char* base = reinterpret_cast<const unsigned char*>(vertexStore().items().data());
    for (int v = offset; v < vertices && v - offset < count; ++v) {
        T value;
        std::memcpy(&value, base + size_t(v) * m_vertexStride + size_t(offsetBytes), sizeof(T));
        out.items().push_back(value);
    }
    return out;
}

PrimitiveVector<Vector3f> Mesh::getVertexArray(int offset, int count) const {
    return readRange<Vector3f>(LTGVertexAttribType::POSITION, offset, count);
}
PrimitiveVector<Vector3f> Mesh::getNormalArray(int offset, int count) const {
    return readRange<Vector3f>(LTGVertexAttribType::NORMAL, offset, count);
}
PrimitiveVector<Vector4f> Mesh::getTangentArray(int offset, int count) const {
    return readRange<Vector4f>(LTGVertexAttribType::TANGENT, offset, count);
}
PrimitiveVector<Vector4f> Mesh::getColorArray(int offset, int count) const {
    return readRange<Vector4f>(LTGVertexAttribType::COLOR, offset, count);
}
PrimitiveVector<Vector2f> Mesh::getUvArray(int uvIndex, int offset, int count) const {
    return readRange<Vector2f>(shifted(LTGVertexAttribType::TEXCOORD0, uvIndex), offset, count);
}
PrimitiveVector<Vector3f> Mesh::getUv3DArray(int uvIndex, int offset, int count) const {
    return readRange<Vector3f>(shifted(LTGVertexAttribType::TEXCOORD3D0, uvIndex), offset, count);
}
PrimitiveVector<Vector4f> Mesh::getUserDefineArray(int userIndex, int offset, int count) const {
    return readRange<Vector4f>(shifted(LTGVertexAttribType::USER_DEFINE0, userIndex), offset, count);
}
PrimitiveVector<Vector3f> Mesh::getPosOffsetArray(int index, int offset, int count) const {
    return readRange<Vector3f>(shifted(LTGVertexAttribType::POSITION_OFFSET, index), offset, count);
}

template <class T>
T Mesh::readOne(LTGVertexAttribType semantic, int index, const char* missing) const {
    if (index < 0 || index >= getVertexCount()) {
        MESH_LOGE(LE_MESH_ERROR, "getVertex: Illegal index!");
        return T();
    }
    const int offsetBytes = attributeByteOffset(semantic, int(sizeof(T) / sizeof(float)));
    if (offsetBytes < 0) {
        MESH_LOGE(LE_MESH_ERROR, missing);
        return T();
    }
    T value;
    const unsigned char* base = reinterpret_cast<const unsigned char*>(vertexStore().items().data());
    std::memcpy(&value, base + size_t(index) * m_vertexStride + size_t(offsetBytes), sizeof(T));
    return value;
}

Vector3f Mesh::getVertex(int index) const {
    return readOne<Vector3f>(LTGVertexAttribType::POSITION, index, "Can't find Vertex Attribute!");
}
Vector3f Mesh::getNormal(int index) const {
    return readOne<Vector3f>(LTGVertexAttribType::NORMAL, index, "Can't find Normal Attribute!");
}
Vector4f Mesh::getColor(int index) const {
    return readOne<Vector4f>(LTGVertexAttribType::COLOR, index, "Can't find Color Attribute!");
}
Vector4f Mesh::getTangent(int index) const {
    return readOne<Vector4f>(LTGVertexAttribType::TANGENT, index, "Can't find Tangent Attribute!");
}
Vector2f Mesh::getUv(int uvIndex, int index) const {
    if (uvIndex < 0 || uvIndex > 3) MESH_LOGE(LE_MESH_ERROR, "getVertex: Illegal uvIndex!");
    return readOne<Vector2f>(shifted(LTGVertexAttribType::TEXCOORD0, uvIndex), index, "Can't find UV Attribute!");
}
Vector3f Mesh::getUv3D(int uvIndex, int index) const {
    if (uvIndex < 0 || uvIndex > 3) MESH_LOGE(LE_MESH_ERROR, "getVertex: Illegal uvIndex!");
    return readOne<Vector3f>(shifted(LTGVertexAttribType::TEXCOORD3D0, uvIndex), index,
                             "Can't find UV3D Attribute!");
}
Vector4f Mesh::getUserDefine(int userIndex, int index) const {
    if (userIndex < 0 || userIndex > 3) MESH_LOGE(LE_MESH_ERROR, "getVertex: Illegal userIndex!");
    return readOne<Vector4f>(shifted(LTGVertexAttribType::USER_DEFINE0, userIndex), index,
                             "Can't find UserDefine Attribute!");
}

void Mesh::setAttributeData(LTGVertexAttribType semantic, const PrimitiveVector<float>& data, int offset,
                            int count) {
    const VertexAttribDesc* d = getVertexAttribDescByType(semantic);
    if (!d) return;
    const int c = int(d->getComponentCount());
    if (c < 1 || c > 4) return;
    if (offset < 0) {
        MESH_LOGE(LE_MESH_ERROR, "setAttributeData: Illegal offset!");
        return;
    }
    const std::vector<float>& in = data.items();
    if (count <= 0) count = int(in.size()) / c;
    if (getVertexCount() < offset + count) resizeVertexFloats(size_t(offset + count) * m_vertexStride / 4);
    const int at = attributeByteOffset(semantic, c);
    if (at >= 0) {
        unsigned char* base = rawVertexBytes();
        const int n = std::min(count, int(in.size()) / c);
        for (int i = 0; i < n; ++i)
            std::memcpy(base + size_t(offset + i) * m_vertexStride + size_t(at), &in[size_t(i * c)],
                        sizeof(float) * size_t(c));
    }
    recalculateBounds();
    markVertexDirty();
}

PrimitiveVector<float> Mesh::getAttributeData(LTGVertexAttribType semantic, int offset, int count) const {
    PrimitiveVector<float> out;
    const VertexAttribDesc* d = getVertexAttribDescByType(semantic);
    if (!d) return out;
    const int c = int(d->getComponentCount());
    if (c < 1 || c > 4) return out;
    const int at = attributeByteOffset(semantic, c);
    if (at < 0) return out;
    const int vertices = getVertexCount();
    if (count <= 0) count = vertices;
    offset = std::max(offset, 0);
    const int n = std::min(count, vertices - offset);
    if (n <= 0) return out;
    out.items().resize(size_t(n * c));
    const unsigned char* base = reinterpret_cast<const unsigned char*>(vertexStore().items().data());
    for (int i = 0; i < n; ++i)
        std::memcpy(&out.items()[size_t(i * c)], base + size_t(offset + i) * m_vertexStride + size_t(at),
                    sizeof(float) * size_t(c));
    return out;
}

// ---------------------------------------------------------------- mesh: sub-meshes and links

void Mesh::setSubMeshes(const Vector& submeshes) {
    m_submeshes = submeshes;
    for (int i = 0; i < m_submeshes.size(); ++i) {
        if (SubMesh* s = m_submeshes.get(i).cast<SubMesh>()) s->setMesh(this);
    }
    invokeListener(LTG_OBJECT_CREATED, this);
}

void Mesh::addSubMesh(const SharePtr<SubMesh>& submesh) {
    if (!submesh) return;
    submesh->setMesh(this);
    m_submeshes.pushBack(Variant(static_cast<Object*>(submesh.get())));
    invokeListener(LTG_OBJECT_CREATED, this);
}

SubMesh* Mesh::getSubMesh(int index) const {
    if (index < 0 || index >= m_submeshes.size()) return nullptr;
    return m_submeshes.get(index).cast<SubMesh>();
}

void Mesh::addMorpher(Object* morpher) {
    if (morpher) m_morphers.pushBack(Variant(morpher));
}

void Mesh::setSkin(Object* skin) {
    if (skin != m_skin.get()) m_skin = skin;
}

SeqMesh* Mesh::getSeqMesh() const { return dynamic_cast<SeqMesh*>(m_seqMesh.get()); }

void Mesh::setSeqMesh(SeqMesh* seq) { m_seqMesh = seq; }

void Mesh::setSubMeshesDirty() {
    for (int i = 0; i < m_submeshes.size(); ++i) {
        if (SubMesh* s = m_submeshes.get(i).cast<SubMesh>()) s->setRenderMeshDirty(true);
    }
}

// ---------------------------------------------------------------- mesh: geometry

void Mesh::recalculateBounds() {
    for (StrideIterator<Vector3f> it = getVertexBegin(), end = getVertexEnd(); !it.isNull() && it != end; ++it)
        m_boundingBox.expandBy(*it);
    for (int i = 0; i < m_submeshes.size(); ++i) {
        if (SubMesh* s = m_submeshes.get(i).cast<SubMesh>()) s->recalculateBounds();
    }
}

PrimitiveVector<unsigned short> Mesh::getTriangles() const {
    PrimitiveVector<unsigned short> out;
    for (int i = 0; i < m_submeshes.size(); ++i) {
        const SubMesh* s = m_submeshes.get(i).cast<SubMesh>();
        if (!s) continue;
        if (s->getPrimitiveType() != LTGPrimitive::TRIANGLES) {
            out.items().clear();
            return out;
        }
        const std::vector<unsigned short>& list = s->getIndices16().items();
        out.items().insert(out.items().end(), list.begin(), list.end());
    }
    return out;
}

int Mesh::CalculatePrimitiveCount(int n, LTGPrimitive primitive) {
    switch (primitive) {
        case LTGPrimitive::POINTS: return n;
        case LTGPrimitive::LINES: return n / 2;
        case LTGPrimitive::LINE_LOOP: return n;
        case LTGPrimitive::LINE_STRIP: return n - 1;
        case LTGPrimitive::TRIANGLES: return n / 3;
        case LTGPrimitive::TRIANGLE_STRIP:
        case LTGPrimitive::TRIANGLE_FAN: return n - 2;
        default: break;
    }
    MESH_LOGE(LE_MESH_ERROR, "Unknown primitive type!");
    return 0;
}

int Mesh::GetPrimitiveCount() const {
    int sum = 0;
    for (int i = 0; i < m_submeshes.size(); ++i) {
        if (const SubMesh* s = m_submeshes.get(i).cast<SubMesh>())
            sum += CalculatePrimitiveCount(s->getIndicesCount(), s->getPrimitiveType());
    }
    return sum;
}

int Mesh::CalculateTriangleCount() const {
    int sum = 0;
    for (int i = 0; i < m_submeshes.size(); ++i) {
        if (const SubMesh* s = m_submeshes.get(i).cast<SubMesh>()) sum += s->getIndicesCount() / 3;
    }
    return sum;
}

void Mesh::RecalculateNormals() {
    const std::vector<unsigned short> t = getTriangles().items();
    if (t.empty()) {
        MESH_LOGE(LE_MESH_ERROR, "No triangles in Mesh!");
        return;
    }
    StrideIterator<Vector3f> n = getNormalBegin();
    StrideIterator<Vector3f> p = getVertexBegin();
    if (n.isNull() || p.isNull()) return;
    const int vertices = getVertexCount();
    for (int v = 0; v < vertices; ++v) n[v] = Vector3f::zero;
    for (size_t k = 0; k + 2 < t.size(); k += 3) {
        const int i0 = t[k], i1 = t[k + 1], i2 = t[k + 2];
        // An index past the vertices (a stale list) is skipped, not read.
        if (i0 >= vertices || i1 >= vertices || i2 >= vertices) continue;
        const Vector3f face = Cross(p[i1] - p[i0], p[i2] - p[i0]);
        n[i0] += face;
        n[i1] += face;
        n[i2] += face;
    }
    for (int v = 0; v < vertices; ++v) n[v] = NormalizeFast(n[v]);
    markVertexDirty();
}

void Mesh::reCalculateTangents() {
    const std::vector<unsigned short> t = getTriangles().items();
    if (t.empty()) {
        MESH_LOGE(LE_MESH_ERROR, "No triangles in Mesh!");
        return;
    }
    StrideIterator<Vector4f> tan = getTangentBegin();
    StrideIterator<Vector3f> n = getNormalBegin();
    StrideIterator<Vector2f> uv = getUvBegin(0);
    StrideIterator<Vector3f> p = getVertexBegin();
    if (tan.isNull() || n.isNull() || uv.isNull() || p.isNull()) return;
    StrideIterator<Vector3f> bin = getBinormalBegin();
    const int vertices = getVertexCount();
    std::vector<Vector3f> binSum(bin.isNull() ? 0 : size_t(vertices));
    for (int v = 0; v < vertices; ++v) tan[v] = Vector4f(0, 0, 0, 1);
    for (size_t k = 0; k + 2 < t.size(); k += 3) {
        const int i0 = t[k], i1 = t[k + 1], i2 = t[k + 2];
        if (i0 >= vertices || i1 >= vertices || i2 >= vertices) continue;
        const Vector3f e1 = p[i1] - p[i0], e2 = p[i2] - p[i0];
        const float du1 = uv[i1].x - uv[i0].x, dv1 = uv[i1].y - uv[i0].y;
        const float du2 = uv[i2].x - uv[i0].x, dv2 = uv[i2].y - uv[i0].y;
        const Vector3f s = e1 * dv2 - e2 * dv1;
        for (int i : {i0, i1, i2}) tan[i] = tan[i] + Vector4f(s.x, s.y, s.z, 0);
        if (!binSum.empty()) {
            const Vector3f b = e2 * du1 - e1 * du2;
            for (int i : {i0, i1, i2}) binSum[size_t(i)] += b;
        }
    }
    for (int v = 0; v < vertices; ++v) {
        const Vector3f nv = n[v];
        const Vector3f tv(tan[v].x, tan[v].y, tan[v].z);
        const Vector3f orth = NormalizeFast(tv - nv * Dot(nv, tv));
        tan[v] = Vector4f(orth.x, orth.y, orth.z, 1.0f);
        if (!binSum.empty()) {
            const Vector3f b = Cross(nv, orth);
            bin[v] = Dot(b, binSum[size_t(v)]) > 0.0f ? b : -b;
        }
    }
    markVertexDirty();
}

void Mesh::createFromBuffer32(const PrimitiveVector<float>& data, const Vector& attribs,
                              const PrimitiveVector<unsigned int>& indices, LTGPrimitive primitive) {
    setVertexData(data);
    setVertexAttribDesc(attribs);
    SharePtr<SubMesh> sub(lustrin_create_object<SubMesh>());
    sub->setIndices32(indices);
    sub->setPrimitiveType(primitive);
    sub->setMesh(this);
    Vector list;
    list.pushBack(Variant(static_cast<Object*>(sub.get())));
    setSubMeshes(list);
}

void Mesh::createBatchedBuffer32(const Vector& dataList, const Vector& attribs, const Vector& indexLists,
                                 LTGPrimitive primitive) {
    unsigned int floatsPerVertex = 0;
    for (int i = 0; i < attribs.size(); ++i) {
        if (const VertexAttribDesc* d = attribs.get(i).cast<VertexAttribDesc>()) floatsPerVertex += d->getComponentCount();
    }
    PrimitiveVector<float> merged;
    PrimitiveVector<unsigned int> indices;
    unsigned int base = 0;
    for (int k = 0; k < dataList.size(); ++k) {
        const PrimitiveVector<float> part = static_cast<PrimitiveVector<float>>(dataList.get(k));
        merged.items().insert(merged.items().end(), part.items().begin(), part.items().end());
        if (k < indexLists.size()) {
            const PrimitiveVector<unsigned short> list = static_cast<PrimitiveVector<unsigned short>>(indexLists.get(k));
            for (unsigned short i : list.items()) indices.items().push_back(unsigned(i) + base);
        }
        if (floatsPerVertex) base += unsigned(part.items().size()) / floatsPerVertex;
    }
    Vector copy;
    for (int i = 0; i < attribs.size(); ++i) copy.pushBack(attribs.get(i));
    createFromBuffer32(merged, copy, indices, primitive);
}

// ---------------------------------------------------------------- mesh: device buffers

RendererType Mesh::getRendererType() { return currentRendererType(m_rendererType); }

void Mesh::setRendererType(RendererType type) {
    if (!checkIsMultiRendererDeviceEnabled()) return;
    m_rendererType = type;
    if (m_vertexBuffer) m_vertexBuffer->setRendererType(type);
    if (m_instanceBuffer) m_instanceBuffer->setRendererType(type);
    for (int i = 0; i < m_submeshes.size(); ++i) {
        if (SubMesh* s = m_submeshes.get(i).cast<SubMesh>()) s->setRendererType(type);
    }
}

void Mesh::setVertexDirty() { markVertexDirty(); }

void Mesh::setVertexRangeDirty(int firstVertex, int vertexCount) {
    if (firstVertex < 0 || vertexCount <= 0) return;
    unsigned int offset = unsigned(firstVertex) * m_vertexStride;
    unsigned int size = unsigned(vertexCount) * m_vertexStride;
    if (m_vertexDirty) {
        // Already dirty: a whole-array mark stays whole, two ranges merge.
        if (m_rangeSize == 0) {
            setSubMeshesDirty();
            return;
        }
        const unsigned int end = std::max(m_rangeOffset + m_rangeSize, offset + size);
        offset = std::min(m_rangeOffset, offset);
        size = end - offset;
    }
    m_vertexDirty = true;
    m_rangeOffset = offset;
    m_rangeSize = size;
    if (m_vertexBuffer) m_vertexBuffer->forceRangeDirty(int(offset), int(size));
    setSubMeshesDirty();
}

handle_DeviceBuffer_t* Mesh::uploadDirect(PrimitiveVector<float>& data, handle_DeviceBuffer_t*& handle,
                                          unsigned int& recorded, bool& dirty, bool useRange) {
    if (!dirty) return handle;
    RendererDevice* device = renderThreadDevice(getRendererType());
    // Without a device the data stays dirty and is kept for a later upload.
    if (!device) return handle;
    std::vector<float>& items = data.items();
    const unsigned int bytes = unsigned(items.size() * sizeof(float));
    const void* src = items.empty() ? nullptr : items.data();
    if (!handle) {
        const BufferType type = &data == &vertexStore() ? m_vertexBufferType : BufferType::Vertex;
        handle = device->createBuffer(type, BufferUsage::Static, int(bytes), src);
    } else if (recorded != bytes) {
        device->renewBuffer(handle, int(bytes), src);
        recorded = bytes;
        if (useRange) m_rangeOffset = m_rangeSize = 0;
    } else {
        unsigned int offset = useRange ? std::min(m_rangeOffset, bytes) : 0;
        unsigned int count = useRange && m_rangeSize ? m_rangeSize : bytes;
        count = std::min(count, bytes - offset);
        if (count > 0)
            device->updateBuffer(handle, int(offset), int(count), static_cast<const unsigned char*>(src) + offset);
        if (useRange) m_rangeOffset = m_rangeSize = 0;
    }
    if (handle && m_clearAfterUpload) items.clear();
    dirty = false;
    return handle;
}

handle_DeviceBuffer_t* Mesh::getVBOHandle() {
    if (m_vertexBuffer && checkIsMultiRendererDeviceEnabled()) {
        handle_DeviceBuffer_t* h = *m_vertexBuffer->getHandle();
        if (h && !m_vertexBuffer->isDirty()) {
            m_vertexDirty = false;
            if (m_clearAfterUpload) m_vertexBuffer->clearVertexData();
        }
        return h;
    }
    return uploadDirect(vertexStore(), m_vbo, m_vboSize, m_vertexDirty, true);
}

handle_DeviceBuffer_t* Mesh::getInstanceBufferHandle() {
    if (m_instanceBuffer && checkIsMultiRendererDeviceEnabled()) {
        handle_DeviceBuffer_t* h = *m_instanceBuffer->getHandle();
        if (h && !m_instanceBuffer->isDirty()) {
            m_instanceDirty = false;
            if (m_clearAfterUpload) m_instanceBuffer->clearVertexData();
        }
        return h;
    }
    return uploadDirect(instanceStore(), m_instanceVbo, m_instanceSize, m_instanceDirty, false);
}

// ---------------------------------------------------------------- sub-mesh

SubMesh::SubMesh() {
    if (checkIsMultiRendererDeviceEnabled())
        m_indexBuffer = static_cast<IndexBuffer*>(BufferManager::createBuffer(LTG_BUFFER_INDEX).get());
}

SubMesh::~SubMesh() {
    invokeListener(LTG_OBJECT_REMOVED, this);
    destroyHandle(m_ibo, getRendererType());
}

PrimitiveVector<unsigned short>& SubMesh::store16() { return m_indexBuffer ? m_indexBuffer->getData16() : m_indices16; }
const PrimitiveVector<unsigned short>& SubMesh::store16() const {
    return m_indexBuffer ? m_indexBuffer->getData16() : m_indices16;
}
PrimitiveVector<unsigned int>& SubMesh::store32() { return m_indexBuffer ? m_indexBuffer->getData32() : m_indices32; }
const PrimitiveVector<unsigned int>& SubMesh::store32() const {
    return m_indexBuffer ? m_indexBuffer->getData32() : m_indices32;
}

void SubMesh::setIndices16(const PrimitiveVector<unsigned short>& indices) {
    if (m_indexBuffer)
        m_indexBuffer->loadData(indices);
    else if (indices.storage() != m_indices16.storage())
        m_indices16.items() = indices.items();
    indicesLoaded(int(store16().items().size()), false);
}

void SubMesh::indicesLoaded(int count, bool wide) {
    m_indicesCount = count;
    m_indexWidth = wide ? 32 : 16;
    m_useIndices32 = wide;
    m_indicesDirty = true;
    setRenderMeshDirty(true);
}

PrimitiveVector<unsigned short> SubMesh::getIndices16() const { return store16(); }

void SubMesh::setIndices32(const PrimitiveVector<unsigned int>& indices) {
    if (m_indexBuffer)
        m_indexBuffer->loadData(indices);
    else if (indices.storage() != m_indices32.storage())
        m_indices32.items() = indices.items();
    indicesLoaded(int(store32().items().size()), true);
}

PrimitiveVector<unsigned int> SubMesh::getIndices32() const { return store32(); }

void SubMesh::setIndicesCount(int count) {
    m_indicesCount = count;
    if (m_indexBuffer) m_indexBuffer->setIndexCount(count);
}

void SubMesh::setInstanceCount(int count) {
    m_instanceCount = count;
    setRenderMeshDirty(true);
}

void SubMesh::setPrimitiveType(LTGPrimitive p) {
    m_primitive = p;
    setRenderMeshDirty(true);
}

void SubMesh::setMesh(Mesh* mesh) {
    m_mesh = mesh;
    setRenderMeshDirty(true);
}

void SubMesh::setTriangles(const PrimitiveVector<unsigned short>& indices) {
    m_primitive = LTGPrimitive::TRIANGLES;
    setIndices16(indices);
}

PrimitiveVector<unsigned short> SubMesh::getTriangles(int n) const {
    const std::vector<unsigned short>& list = store16().items();
    PrimitiveVector<unsigned short> out;
    if (n < 0) {
        out.items() = list;
        return out;
    }
    size_t c0 = 0, c1 = 0, c2 = 0;
    switch (m_primitive) {
        case LTGPrimitive::TRIANGLES: c0 = 3 * size_t(n), c1 = c0 + 1, c2 = c0 + 2; break;
        case LTGPrimitive::TRIANGLE_STRIP: c0 = size_t(n), c1 = c0 + 1, c2 = c0 + 2; break;
        case LTGPrimitive::TRIANGLE_FAN: c0 = 0, c1 = size_t(n) + 1, c2 = size_t(n) + 2; break;
        default: MESH_LOGE(LE_MESH_ERROR, "Unknown primitive type!"); return out;
    }
    if (c2 >= list.size()) {
        MESH_LOGE(LE_SUBMESH_ERROR, "Illegal index for triangle!");
        return out;
    }
    out.items() = {list[c0], list[c1], list[c2]};
    return out;
}

void SubMesh::recalculateBounds() {
    if (!m_mesh) return;
    if (m_useIndices32) {
        for (unsigned int i : store32().items()) m_boundingBox.expandBy(m_mesh->getVertex(int(i)));
    } else {
        for (unsigned short i : store16().items()) m_boundingBox.expandBy(m_mesh->getVertex(int(i)));
    }
}

void SubMesh::onLoadEnd() {
    Object::onLoadEnd();
    if (m_indexBuffer) {
        m_indexBuffer->recalculateDataType();
        m_useIndices32 = m_indexBuffer->getDataType() == LTG_BUFFER_DATA_U32;
        m_indicesCount = m_indexBuffer->getIndexCount();
        m_indexBuffer->forceDirty();
    } else {
        m_useIndices32 = !m_indices32.items().empty();
        m_indicesCount = int(m_useIndices32 ? m_indices32.items().size() : m_indices16.items().size());
    }
    m_indexWidth = m_useIndices32 ? 32 : 16;
    m_indicesDirty = true;
    setRenderMeshDirty(true);
}

handle_DeviceBuffer_t* SubMesh::getIBOHandle() {
    const bool clearAfter = !m_mesh || m_mesh->getClearAfterUpload();
    if (m_indexBuffer && checkIsMultiRendererDeviceEnabled()) {
        const bool empty = m_useIndices32 ? store32().items().empty() : store16().items().empty();
        if (empty && !m_indexBuffer->getCurrentHandle()) {
            m_indicesDirty = false;
            return nullptr;
        }
        handle_DeviceBuffer_t* h = *m_indexBuffer->getHandle();
        if (h && !m_indexBuffer->isDirty()) {
            m_indicesDirty = false;
            if (clearAfter) m_indexBuffer->clearIndiceData();
        }
        return h;
    }
    if (!m_indicesDirty) return m_ibo;
    const void* data = nullptr;
    int bytes = 0;
    if (m_useIndices32) {
        data = store32().items().data();
        bytes = int(store32().items().size() * sizeof(unsigned int));
    } else {
        data = store16().items().data();
        bytes = int(store16().items().size() * sizeof(unsigned short));
    }
    if (bytes == 0) {
        m_indicesDirty = false;
        return m_ibo;
    }
    RendererDevice* device = renderThreadDevice(getRendererType());
    if (!device) return m_ibo;  // stays dirty, the list is kept
    if (!m_ibo) {
        m_ibo = device->createBuffer(BufferType::Index, BufferUsage::Static, bytes, data);
    } else if (unsigned(bytes) == m_iboSize) {
        updateIndexBytes(0, data, bytes);
    } else {
        device->renewBuffer(m_ibo, bytes, data);
        m_iboSize = unsigned(bytes);
    }
    if (m_ibo && clearAfter) {
        store16().items().clear();
        store32().items().clear();
    }
    m_indicesDirty = false;
    return m_ibo;
}

void SubMesh::updateIndexBytes(int byteOffset, const void* data, int bytes) {
    if (!m_ibo || byteOffset < 0 || unsigned(byteOffset + bytes) > m_iboSize || bytes <= 0) return;
    if (RendererDevice* device = renderThreadDevice(getRendererType()))
        device->updateBuffer(m_ibo, byteOffset, bytes, data);
}

void SubMesh::updateIndices(int byteOffset, const PrimitiveVector<unsigned short>& indices) {
    updateIndexBytes(byteOffset, indices.items().data(), int(indices.items().size() * sizeof(unsigned short)));
}

void SubMesh::updateIndices(int byteOffset, const PrimitiveVector<unsigned int>& indices) {
    updateIndexBytes(byteOffset, indices.items().data(), int(indices.items().size() * sizeof(unsigned int)));
}

void SubMesh::releaseIBO() {
    destroyHandle(m_ibo, getRendererType());
    if (m_indexBuffer) m_indexBuffer->releaseHandles();
    m_iboSize = 0;
    m_indicesDirty = true;
    setRenderMeshDirty(true);
}

handle_DeviceBuffer_t* SubMesh::getVBOHandle() { return m_mesh ? m_mesh->getVBOHandle() : nullptr; }

handle_DeviceBuffer_t* SubMesh::getInstanceBufferHandle() {
    return m_mesh ? m_mesh->getInstanceBufferHandle() : nullptr;
}

const GeometryDesc& SubMesh::getRenderMesh() {
    if (!m_renderMeshDirty) return m_renderMesh;
    GeometryDesc& d = m_renderMesh;
    d = GeometryDesc();
    d.label = "lfgx: geometry";
    if (m_indexBuffer && checkIsMultiRendererDeviceEnabled())
        d.indexType = m_indexBuffer->getDataType() == LTG_BUFFER_DATA_U32 ? LTGDataType::U32 : LTGDataType::U16;
    else
        d.indexType = m_indexWidth == 16 ? LTGDataType::U16 : LTGDataType::U32;
    d.indexBuffer = getIBOHandle();
    d.primitive = m_primitive;
    d.indexCount = m_indicesCount;
    d.instanceCount = std::max(m_instanceCount, 0);
    bool vertexMissing = false;
    if (m_mesh) {
        const Vector& attribs = m_mesh->getVertexAttribDesc();
        for (int i = 0; i < attribs.size(); ++i) {
            const VertexAttribDesc* a = attribs.get(i).cast<VertexAttribDesc>();
            if (!a) continue;
            GeometryDesc::Attribute out;
            out.semantic = a->getSemantic();
            out.binding = a->getBindingIndex() != 0 && m_instanceCount > 0 ? 1 : 0;
            out.componentCount = int(a->getComponentCount());
            out.dataType = a->getFormat();
            out.offset = a->getOffset();
            d.attributes.push_back(out);
        }
        GeometryDesc::Buffer vertices;
        vertices.buffer = m_mesh->getVBOHandle();
        vertices.stride = int(m_mesh->getVertexStride());
        d.buffers.push_back(vertices);
        vertexMissing = !vertices.buffer;
        if (m_instanceCount > 0) {
            GeometryDesc::Buffer instances;
            instances.buffer = m_mesh->getInstanceBufferHandle();
            instances.stepRate = 1;
            instances.stride = int(m_mesh->getInstanceDataStride());
            d.buffers.push_back(instances);
            vertexMissing = vertexMissing || !instances.buffer;
        }
    }
    // Kept dirty until the device holds the lists, so a description made
    // before a device exists is rebuilt later.
    m_renderMeshDirty = (!d.indexBuffer && m_indicesDirty) || vertexMissing;
    return m_renderMesh;
}

void SubMesh::setRenderMeshDirty(bool dirty) {
    m_renderMeshDirty = dirty;
    if (dirty) invokeListener(LTG_OBJECT_CREATED, this);
}

RendererType SubMesh::getRendererType() { return currentRendererType(m_rendererType); }

void SubMesh::setRendererType(RendererType type) {
    if (!checkIsMultiRendererDeviceEnabled()) return;
    m_rendererType = type;
    if (m_indexBuffer) m_indexBuffer->setRendererType(type);
}

}  // namespace LustrinEngine
