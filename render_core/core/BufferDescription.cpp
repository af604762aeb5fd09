#include "render_core/core/BufferDescription.h"

#include <algorithm>
#include <vector>

namespace VRC {

BufferDescription::BufferDescription(const std::string& name, unsigned components, DataType type)
    : m_name(name), m_componentCount(components), m_dataType(type) {}

BufferDescription::BufferDescription(const char* name, unsigned components, DataType type)
    : BufferDescription(std::string(name ? name : ""), components, type) {}

BufferDescription::BufferDescription(const char* name, int index, int components, DataType type,
                                     bool normalized, int offset)
    : m_name(name ? name : ""),
      m_componentCount(static_cast<unsigned>(components)),
      m_dataType(type),
      m_attributeIndex(index),
      m_normalized(normalized),
      m_offset(offset) {}

namespace {
SharePtr<DataBuffer> copyData(const SharePtr<DataBuffer>& data) {
    if (!data) return SharePtr<DataBuffer>();
    SharePtr<DataBuffer> copy(new DataBuffer(data->getType()));
    data->cloneData(copy.get());
    return copy;
}
}  // namespace

void BufferDescription::cloneTo(BufferDescription& target) const {
    target = *this;
    target.m_data = copyData(m_data);
}

void BufferLayoutDescription::addBufferDescription(const BufferDescription& description) {
    auto it = m_descriptions.find(description.m_name);
    if (it == m_descriptions.end()) {
        BufferDescription copy = description;
        copy.m_attributeIndex = static_cast<int>(m_descriptions.size());
        copy.m_offset = m_stride;
        m_stride += static_cast<int>(copy.m_componentCount * sizeof(float));
        m_descriptions.emplace(copy.m_name, std::move(copy));
        return;
    }
    const int index = it->second.m_attributeIndex;
    it->second = description;
    it->second.m_attributeIndex = index;
    std::vector<BufferDescription*> ordered;
    for (auto& [name, d] : m_descriptions) ordered.push_back(&d);
    std::sort(ordered.begin(), ordered.end(), [](const BufferDescription* a, const BufferDescription* b) {
        return a->m_attributeIndex < b->m_attributeIndex;
    });
    m_stride = 0;
    for (BufferDescription* d : ordered) {
        d->m_offset = m_stride;
        m_stride += static_cast<int>(d->m_componentCount * sizeof(float));
    }
}

void BufferLayoutDescription::setStreamDataBuffer(DataBuffer* buffer) {
    SharePtr<DataBuffer> shared(buffer);
    for (auto& [name, d] : m_descriptions) d.m_data = shared;
    m_streamBuffer = true;
}

void BufferLayoutDescription::cloneTo(BufferLayoutDescription& target) const {
    target.m_descriptions.clear();
    target.m_streamBuffer = m_streamBuffer;
    target.m_stride = m_stride;
    if (m_streamBuffer) {
        // One copy of the interleaved data, shared by every target description.
        SharePtr<DataBuffer> shared;
        if (!m_descriptions.empty()) shared = copyData(m_descriptions.begin()->second.m_data);
        for (const auto& [name, d] : m_descriptions) {
            BufferDescription copy = d;
            copy.m_data = shared;
            target.m_descriptions.emplace(name, std::move(copy));
        }
        return;
    }
    for (const auto& [name, d] : m_descriptions) {
        BufferDescription copy;
        d.cloneTo(copy);
        target.m_descriptions.emplace(name, std::move(copy));
    }
}

BufferLayoutDescription BufferLayoutDescription::clone() const {
    BufferLayoutDescription copy;
    cloneTo(copy);
    return copy;
}

BufferDescription* BufferLayoutDescription::find(const std::string& name) {
    auto it = m_descriptions.find(name);
    return it == m_descriptions.end() ? nullptr : &it->second;
}

const BufferDescription* BufferLayoutDescription::find(const std::string& name) const {
    auto it = m_descriptions.find(name);
    return it == m_descriptions.end() ? nullptr : &it->second;
}

}  // namespace VRC
