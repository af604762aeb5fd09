#include "render_core/core/RenderObject.h"

#include <algorithm>

#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"

namespace VRC {

namespace {
constexpr const char* kPosition = "attPosition";
constexpr const char* kUV = "attUV";
constexpr const char* kNormal = "attNormal";
constexpr const char* kTangent = "attTangent";

DataType arrayTypeFor(unsigned components) {
    switch (components) {
        case 1: return DT_FLOATV;
        case 2: return DT_FLOAT2V;
        case 3: return DT_FLOAT3V;
        default: return DT_FLOAT4V;
    }
}

void markAllDirty(BufferLayoutDescription& layout) {
    for (auto& [name, d] : layout.m_descriptions) d.m_dirty = true;
}
}  // namespace

RenderObject::RenderObject() { m_additionalLayouts.max_load_factor(1.0f); }

RenderObject* RenderObject::create(const std::vector<Vec3>& positions,
                                   const std::vector<unsigned short>& indices,
                                   const std::vector<Vec2>& uvs, const std::vector<Vec3>& normals,
                                   const std::vector<Vec3>& tangents) {
    auto* object = new RenderObject;
    object->setAttributeArray(kPosition, positions);
    object->setAttributeArray(kUV, uvs);
    object->setAttributeArray(kNormal, normals);
    object->setAttributeArray(kTangent, tangents);
    object->setIndexArray(indices);
    return object;
}

RenderObject* RenderObject::create(const std::vector<Vec2>& positions,
                                   const std::vector<unsigned short>& indices,
                                   const std::vector<Vec2>& uvs) {
    auto* object = new RenderObject;
    object->setAttributeArray(kPosition, positions);
    object->setAttributeArray(kUV, uvs);
    object->setIndexArray(indices);
    return object;
}

RenderObject* RenderObject::create(const float* positions, unsigned positionCount,
                                   unsigned componentsPerPosition, const unsigned short* indices,
                                   unsigned indexCount, const float* uvs, unsigned uvCount,
                                   const float* normals, unsigned normalCount,
                                   const float* tangents, unsigned tangentCount) {
    auto* object = new RenderObject;
    object->setAttributeArray(kPosition, positions, positionCount, componentsPerPosition);
    object->setAttributeArray(kUV, uvs, uvCount, 2);
    object->setAttributeArray(kNormal, normals, normalCount, 3);
    object->setAttributeArray(kTangent, tangents, tangentCount, 3);
    object->setIndexArray(indices, indexCount);
    return object;
}

BufferDescription& RenderObject::describe(const std::string& name, unsigned components,
                                          DataType bufferType, BufferUsage usage) {
    BufferDescription* d = m_layout.find(name);
    if (!d) {
        BufferDescription fresh(name, components, DT_FLOAT);
        fresh.m_usage = usage;
        fresh.m_data = new DataBuffer(name, bufferType);
        // Each array has a buffer of its own, so it starts at offset 0 (not at
        // the interleaved offset addBufferDescription would give it).
        fresh.m_attributeIndex = static_cast<int>(m_layout.size());
        d = &m_layout.m_descriptions.emplace(name, std::move(fresh)).first->second;
    } else if (d->m_componentCount != components) {
        // The array now holds elements of another width: describe them as such.
        d->m_componentCount = components;
        if (d->m_data) d->m_data->setType(bufferType);
    }
    if (!d->m_data) d->m_data = new DataBuffer(name, bufferType);
    return *d;
}

void RenderObject::setAttributeArray(const std::string& name, const std::vector<Vec2>& values,
                                     BufferUsage usage) {
    if (values.empty()) return;
    BufferDescription& d = describe(name, 2, DT_FLOAT2V, usage);
    d.m_data->setData(values);
    d.m_dirty = true;
}

void RenderObject::setAttributeArray(const std::string& name, const std::vector<Vec3>& values,
                                     BufferUsage usage) {
    if (values.empty()) return;
    BufferDescription& d = describe(name, 3, DT_FLOAT3V, usage);
    d.m_data->setData(values);
    d.m_dirty = true;
}

void RenderObject::setAttributeArray(const std::string& name, const std::vector<Vec4>& values,
                                     BufferUsage usage) {
    if (values.empty()) return;
    BufferDescription& d = describe(name, 4, DT_FLOAT4V, usage);
    d.m_data->setData(values);
    d.m_dirty = true;
}

void RenderObject::setAttributeArray(const std::string& name, const float* data, unsigned count,
                                     unsigned components, BufferUsage usage) {
    if (!data || count == 0 || components == 0 || components > 4) return;
    BufferDescription& d = describe(name, components, arrayTypeFor(components), usage);
    d.m_data->setData(const_cast<float*>(data), count, components, false);
    d.m_dirty = true;
}

template <class T>
void RenderObject::storeIndices(const T* values, unsigned count, DataType descriptionType,
                                DataType bufferType, BufferUsage usage) {
    if (!values || count == 0) return;
    if (!m_indexDescription.m_data) m_indexDescription.m_data = new DataBuffer(bufferType);
    m_indexDescription.m_data->setType(bufferType);
    m_indexDescription.m_data->setData(values, count);
    m_indexDescription.m_dataType = descriptionType;
    m_indexDescription.m_componentCount = 1;
    m_indexDescription.m_usage = usage;
    m_indexDescription.m_dirty = true;
}

void RenderObject::setIndexArray(const std::vector<unsigned short>& values, BufferUsage usage) {
    setIndexArray(values.data(), static_cast<unsigned>(values.size()), usage);
}
void RenderObject::setIndexArray(const unsigned short* values, unsigned count, BufferUsage usage) {
    storeIndices(values, count, DT_USHORT, DT_USHORTV, usage);
}
void RenderObject::setIndexArray(const std::vector<unsigned int>& values, BufferUsage usage) {
    setIndexArray(values.data(), static_cast<unsigned>(values.size()), usage);
}
void RenderObject::setIndexArray(const unsigned int* values, unsigned count, BufferUsage usage) {
    storeIndices(values, count, DT_UINT, DT_UINTV, usage);
}

bool RenderObject::hasIndices() const {
    return m_indexDescription.m_data && m_indexDescription.m_data->getArraySize() > 0;
}

DataBuffer* RenderObject::getAttributeBuffer(const std::string& name) {
    BufferDescription* d = m_layout.find(name);
    return d ? d->m_data.get() : nullptr;
}

BufferDescription* RenderObject::getAttributeBufferDescription(const std::string& name) {
    return m_layout.find(name);
}

void RenderObject::setBufferLayoutDescription(const BufferLayoutDescription& layout) {
    m_layout = layout;
    markAllDirty(m_layout);
    m_contiguous = layout.m_streamBuffer;
}

void RenderObject::setAdditionalBufferLayoutDescription(const BufferLayoutDescription& layout,
                                                        const std::string& name) {
    m_additionalLayouts[name] = layout;
}

RenderObject* RenderObject::clone(unsigned flags) {
    auto* copy = new RenderObject;
    copy->m_beginMode = m_beginMode;
    copy->m_contiguous = m_contiguous;
    if (flags & CLONE_INDEX_DATA)
        m_indexDescription.cloneTo(copy->m_indexDescription);
    else
        copy->m_indexDescription = m_indexDescription;
    if (flags & CLONE_LAYOUT_DATA)
        m_layout.cloneTo(copy->m_layout);
    else
        copy->m_layout = m_layout;
    for (const auto& [name, layout] : m_additionalLayouts) {
        BufferLayoutDescription& target = copy->m_additionalLayouts[name];
        if (flags & CLONE_ADDITIONAL_LAYOUT_DATA)
            layout.cloneTo(target);
        else
            target = layout;
    }
    // The clone has no source yet: everything must reach its first upload.
    if (copy->m_indexDescription.m_data) copy->m_indexDescription.m_dirty = true;
    markAllDirty(copy->m_layout);
    for (auto& [name, layout] : copy->m_additionalLayouts) markAllDirty(layout);
    return copy;
}

bool RenderObject::updateHWBuffer(VertexIndexSourceManager* manager) {
    if (!m_vertexIndexSource) {
        if (!manager) return false;
        m_vertexIndexSource = manager->createVertexIndexSource();
        if (!m_vertexIndexSource) return false;
    }
    if (m_contiguous)
        uploadContiguous(m_layout);
    else
        uploadScattered(m_layout);
    for (auto& [name, layout] : m_additionalLayouts) {
        if (layout.m_streamBuffer)
            uploadContiguous(layout);
        else
            uploadScattered(layout);
    }
    uploadIndices();
    m_vertexIndexSource->setBeginMode(m_beginMode);
    return true;
}

void RenderObject::uploadScattered(BufferLayoutDescription& layout) {
    VertexIndexSource& source = *m_vertexIndexSource;
    for (auto& [name, d] : layout.m_descriptions) {
        if (!d.m_dirty) continue;
        DataBuffer* data = d.m_data.get();
        if (!data || !data->getData() || data->getArraySize() == 0) {
            d.m_dirty = false;
            continue;
        }
        const unsigned elementSize = data->getElementSize();
        const unsigned count = data->getArraySize();
        AttributeBufferPair* pair = source.getAttributeBufferPair(name);
        if (pair && pair->m_buffer && pair->m_buffer->getElementCount() == count &&
            pair->m_buffer->getElementSize() == elementSize) {
            pair->m_buffer->updateSubData(data->getData(), 0, count);
            pair->m_description = d;
        } else {
            source.removeAttributeBufferPair(name);
            SharePtr<VertexBuffer> buffer =
                source.createVertexBuffer(elementSize, count, d.m_usage, data->getData());
            source.addAttributeBufferPair(buffer, d);
        }
        data->setDataDirty(false);
        d.m_dirty = false;
    }
}

void RenderObject::uploadContiguous(BufferLayoutDescription& layout) {
    if (layout.empty()) return;
    // Any changed attribute means the shared interleaved block changed.
    const bool dirty = std::any_of(layout.m_descriptions.begin(), layout.m_descriptions.end(),
                                   [](const auto& e) { return e.second.m_dirty; });
    if (!dirty) return;
    const BufferDescription* first = nullptr;
    for (const auto& [name, d] : layout.m_descriptions)
        if (!first || d.m_attributeIndex < first->m_attributeIndex) first = &d;
    DataBuffer* data = first->m_data.get();
    if (!data || !data->getData() || data->getArraySize() == 0) return;
    VertexIndexSource& source = *m_vertexIndexSource;
    SharePtr<VertexBuffer> buffer = source.createVertexBuffer(
        data->getElementSize(), data->getArraySize(), first->m_usage, data->getData());
    if (!buffer) return;
    for (auto& [name, d] : layout.m_descriptions) {
        source.removeAttributeBufferPair(name);
        source.addAttributeBufferPair(buffer, d);
        d.m_dirty = false;
    }
    data->setDataDirty(false);
}

void RenderObject::uploadIndices() {
    if (!m_indexDescription.m_dirty) return;
    m_indexDescription.m_dirty = false;
    DataBuffer* data = m_indexDescription.m_data.get();
    if (!data || !data->getData() || data->getArraySize() == 0) return;
    VertexIndexSource& source = *m_vertexIndexSource;
    const unsigned elementSize = data->getElementSize();
    const unsigned count = data->getArraySize();
    const SharePtr<IndexBuffer>& existing = source.getIndexBuffer();
    if (existing && existing->getElementCount() == count &&
        existing->getElementSize() == elementSize &&
        existing->getDataType() == m_indexDescription.m_dataType) {
        existing->updateSubData(data->getData(), 0, count);
    } else {
        source.setIndexBuffer(source.createIndexBuffer(elementSize, count,
                                                       m_indexDescription.m_dataType,
                                                       m_indexDescription.m_usage, data->getData()));
    }
    data->setDataDirty(false);
}

}  // namespace VRC
