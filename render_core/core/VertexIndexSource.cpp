#include "render_core/core/VertexIndexSource.h"

namespace VRC {

bool VertexIndexSource::addAttributeBufferPair(const SharePtr<VertexBuffer>& buffer,
                                               const BufferDescription& description) {
    if (!buffer || m_attributes.count(description.m_name)) return false;
    m_attributes.emplace(description.m_name, AttributeBufferPair{buffer, description});
    return true;
}

AttributeBufferPair* VertexIndexSource::getAttributeBufferPair(const std::string& name) {
    auto it = m_attributes.find(name);
    return it == m_attributes.end() ? nullptr : &it->second;
}

void VertexIndexSource::removeAttributeBufferPair(const std::string& name) {
    m_attributes.erase(name);
}

void VertexIndexSource::removeAllAttributeBufferPairs() { m_attributes.clear(); }

}  // namespace VRC
