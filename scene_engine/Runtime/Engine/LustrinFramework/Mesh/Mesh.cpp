#include "scene_engine/Runtime/Engine/LustrinFramework/Mesh/Mesh.h"

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Buffer/Buffer.h"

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
LTG_CLASS_RTTI(Mesh, Object, "Mesh", "LustrinEngine::Mesh",
               Property::bind("vertices", &Mesh::getVertexData, &Mesh::setVertexData, 7);
               Property::bind("materialIndex", &Mesh::getMaterialIndex, &Mesh::setMaterialIndex, 7);
               Property::bind("vertexAttribs", &Mesh::getVertexAttribDesc, &Mesh::setVertexAttribDesc, 7);
               Property::bind("submeshes", &Mesh::getSubMeshes, &Mesh::setSubMeshes, 7);
               Method::bind(Method::sig("addSubMesh", "submesh"), &Mesh::addSubMeshObject);)
LTG_CLASS_RTTI(SubMesh, Object, "SubMesh", "LustrinEngine::SubMesh",
               Property::bind("useIndices32", &SubMesh::getIndices32Enable, nullptr, 7);
               Property::bind("indices16", &SubMesh::getIndices16, &SubMesh::setIndices16, 7);
               Property::bind("indices32", &SubMesh::getIndices32, &SubMesh::setIndices32, 7);
               Property::bind("indicesCount", &SubMesh::getIndicesCount, &SubMesh::setIndicesCount, 7);
               Property::bind("instanceCount", &SubMesh::getInstanceCount, &SubMesh::setInstanceCount, 7);
               Property::bind("primitive", &SubMesh::getPrimitiveType, &SubMesh::setPrimitiveType, 7);
               Property::bind("mesh", &SubMesh::getMesh, &SubMesh::setMesh, 10);)

// ---------------------------------------------------------------- attribute

unsigned int VertexAttribDesc::getComponentCount() const {
    const int s = int(m_semantic);
    if (s >= 0 && s < 32) return unsigned(VertexAttrib::ComponentCountMap()[s]);
    if (s >= 100 && s <= 103) return 4;
    if (s == int(LTGVertexAttribType::UNKOWN)) return m_explicitCount;
    return 0;
}

// ---------------------------------------------------------------- mesh

Mesh::Mesh() : m_vertexBuffer(lustrin_create_object<VertexBuffer>()) {}

Mesh::~Mesh() {
    for (int i = 0; i < m_submeshes.size(); ++i) {
        if (SubMesh* s = m_submeshes.get(i).cast<SubMesh>()) {
            if (s->getMesh() == this) s->setMesh(nullptr);
        }
    }
}

void Mesh::setVertexData(const PrimitiveVector<float>& data) {
    if (!m_vertexBuffer) return;
    m_vertexBuffer->loadData(data);
    setSubMeshesDirty();
}

PrimitiveVector<float> Mesh::getVertexData() const {
    return m_vertexBuffer ? m_vertexBuffer->getWritableVertexData() : PrimitiveVector<float>();
}

PrimitiveVector<float>& Mesh::getWritableVertexData() {
    static thread_local PrimitiveVector<float> s_none;
    return m_vertexBuffer ? m_vertexBuffer->getWritableVertexData() : s_none;
}

void Mesh::setVertexDirty() {
    if (m_vertexBuffer) m_vertexBuffer->forceDirty();
    setSubMeshesDirty();
}

void Mesh::setVertexAttribDesc(const Vector& attribs) {
    m_vertexAttribs = attribs;
    unsigned int offset = 0;
    for (int i = 0; i < attribs.size(); ++i) {
        VertexAttribDesc* d = attribs.get(i).cast<VertexAttribDesc>();
        if (!d || d->getBindingIndex() != 0) continue;
        d->setOffset(int(offset));
        offset += d->getComponentCount() * 4;
    }
    m_vertexStride = offset;
    setSubMeshesDirty();
}

void Mesh::setSubMeshes(const Vector& submeshes) {
    m_submeshes = submeshes;
    for (int i = 0; i < m_submeshes.size(); ++i) {
        if (SubMesh* s = m_submeshes.get(i).cast<SubMesh>()) s->setMesh(this);
    }
    invokeListener(LTG_OBJECT_CREATED, this);
}

void Mesh::addSubMesh(const SharePtr<SubMesh>& submesh) {
    if (!submesh) return;
    m_submeshes.pushBack(Variant(static_cast<Object*>(submesh.get())));
    invokeListener(LTG_OBJECT_CREATED, this);
}

SubMesh* Mesh::getSubMesh(int index) const {
    if (index < 0 || index >= m_submeshes.size()) return nullptr;
    return m_submeshes.get(index).cast<SubMesh>();
}

void Mesh::setSubMeshesDirty() {
    for (int i = 0; i < m_submeshes.size(); ++i) {
        if (SubMesh* s = m_submeshes.get(i).cast<SubMesh>()) s->setRenderMeshDirty(true);
    }
}

handle_DeviceBuffer_t* Mesh::getVBOHandle() {
    if (!m_vertexBuffer) return nullptr;
    m_vertexBuffer->syncResource();
    return *m_vertexBuffer->getHandle();
}

RendererType Mesh::getRendererType() {
    if (m_rendererType == RendererType::Null) {
        if (Quorer* q = Quorer::current()) m_rendererType = q->getRendererType();
    }
    return m_rendererType;
}

void Mesh::setRendererType(RendererType type) {
    m_rendererType = type;
    if (m_vertexBuffer) m_vertexBuffer->setRendererType(type);
    for (int i = 0; i < m_submeshes.size(); ++i) {
        if (SubMesh* s = m_submeshes.get(i).cast<SubMesh>()) s->setRendererType(type);
    }
}

// ---------------------------------------------------------------- sub-mesh

SubMesh::SubMesh() : m_indexBuffer(lustrin_create_object<IndexBuffer>()) {}

SubMesh::~SubMesh() { invokeListener(LTG_OBJECT_REMOVED, this); }

void SubMesh::setIndices16(const PrimitiveVector<unsigned short>& indices) {
    if (!m_indexBuffer) return;
    m_indexBuffer->loadData(indices);
    setRenderMeshDirty(true);
}

PrimitiveVector<unsigned short> SubMesh::getIndices16() const {
    return m_indexBuffer ? m_indexBuffer->getData16() : PrimitiveVector<unsigned short>();
}

void SubMesh::setIndices32(const PrimitiveVector<unsigned int>& indices) {
    if (!m_indexBuffer) return;
    m_indexBuffer->loadData(indices);
    setRenderMeshDirty(true);
}

PrimitiveVector<unsigned int> SubMesh::getIndices32() const {
    return m_indexBuffer ? m_indexBuffer->getData32() : PrimitiveVector<unsigned int>();
}

bool SubMesh::getIndices32Enable() const {
    return m_indexBuffer && m_indexBuffer->getDataType() == LTG_BUFFER_DATA_U32;
}

int SubMesh::getIndicesCount() const { return m_indexBuffer ? m_indexBuffer->getIndexCount() : 0; }

void SubMesh::setIndicesCount(int count) {
    if (m_indexBuffer) m_indexBuffer->setIndexCount(count);
    setRenderMeshDirty(true);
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

void SubMesh::onLoadEnd() {
    Object::onLoadEnd();
    if (m_indexBuffer) m_indexBuffer->recalculateDataType();
    setRenderMeshDirty(true);
}

handle_DeviceBuffer_t* SubMesh::getIBOHandle() {
    if (!m_indexBuffer) return nullptr;
    m_indexBuffer->syncResource();
    return *m_indexBuffer->getHandle();
}

const GeometryDesc& SubMesh::getRenderMesh() {
    if (!m_renderMeshDirty) return m_renderMesh;
    GeometryDesc& d = m_renderMesh;
    d = GeometryDesc();
    d.indexBuffer = getIBOHandle();
    d.indexType = getIndices32Enable() ? LTGDataType::U32 : LTGDataType::U16;
    d.primitive = m_primitive;
    d.indexCount = getIndicesCount();
    d.instanceCount = std::max(m_instanceCount, 0);
    if (m_mesh) {
        const Vector& attribs = m_mesh->getVertexAttribDesc();
        for (int i = 0; i < attribs.size(); ++i) {
            VertexAttribDesc* a = attribs.get(i).cast<VertexAttribDesc>();
            if (!a) continue;
            GeometryDesc::Attribute out;
            out.semantic = a->getSemantic();
            out.binding = 0;
            out.componentCount = int(a->getComponentCount());
            out.dataType = a->getFormat();
            out.offset = a->getOffset();
            d.attributes.push_back(out);
        }
        GeometryDesc::Buffer vertices;
        vertices.buffer = m_mesh->getVBOHandle();
        vertices.stride = int(m_mesh->getVertexStride());
        d.buffers.push_back(vertices);
    }
    // Kept dirty until the device holds both lists, so a description made
    // before a device exists is rebuilt later.
    m_renderMeshDirty = !d.indexBuffer && d.indexCount > 0;
    if (m_mesh && !d.buffers[0].buffer) m_renderMeshDirty = true;
    return m_renderMesh;
}

void SubMesh::setRenderMeshDirty(bool dirty) {
    m_renderMeshDirty = dirty;
    if (dirty) invokeListener(LTG_OBJECT_CREATED, this);
}

RendererType SubMesh::getRendererType() {
    if (m_rendererType == RendererType::Null) {
        if (Quorer* q = Quorer::current()) m_rendererType = q->getRendererType();
    }
    return m_rendererType;
}

void SubMesh::setRendererType(RendererType type) {
    m_rendererType = type;
    if (m_indexBuffer) m_indexBuffer->setRendererType(type);
}

}  // namespace LustrinEngine
