#include "second_engine/text3d/Text3DMeshCache.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "render_core/core/BufferDescription.h"
#include "second_engine/text3d/CharacterDecoder.h"
#include "second_engine/text3d/Text3DComponents.h"

namespace QuorEngine {

Text3DMeshCache::Text3DMeshCache(int64_t capacity) : m_capacity(capacity) {
    m_meshes.max_load_factor(1.0f);
    m_lastUse.max_load_factor(1.0f);
    m_sizes.max_load_factor(1.0f);
}

Text3DMeshCache::~Text3DMeshCache() = default;

std::string Text3DMeshCache::getCacheKey(uint32_t code, float fontSize, float thickness, int32_t uvType) {
    std::ostringstream out;
    out << CharacterDecoder::encode(code) << '_' << fontSize << '_' << thickness << '_' << uvType;
    return out.str();
}

std::string Text3DMeshCache::getCacheKey(const uint32_t& code, const Text3DDescriptor& descriptor) {
    const Text3DDescriptor::Param& p = descriptor.m_param;
    return getCacheKey(code, p.m_fontSize, p.m_thickness, p.m_uvType);
}

std::string Text3DMeshCache::entryKey(const std::string& section, const std::string& key) {
    return section + '\n' + key;
}

Text3DGeometry* Text3DMeshCache::getText3DMesh(const std::string& section, const std::string& key) {
    const std::string entry = entryKey(section, key);
    m_lastUse[entry] = ++m_accessCounter;
    auto it = m_meshes.find(entry);
    return it == m_meshes.end() ? nullptr : it->second.get();
}

int64_t Text3DMeshCache::chargedSize(const Text3DGeometry& geometry) {
    int64_t size = 24;
    VRC::RenderObject* object = geometry.m_renderObject.get();
    if (!object) return size;
    for (const char* name : {"attPosition", "attNormal", "attUV", "attTangent", "attBigTangent"}) {
        if (VRC::DataBuffer* data = object->getAttributeBuffer(name))
            size += static_cast<int64_t>(data->getArraySize()) * data->getElementSize();
    }
    const VRC::BufferDescription& indices = object->getIndexDescription();
    if (indices.m_data)
        size += static_cast<int64_t>(indices.m_data->getArraySize()) * indices.m_data->getElementSize();
    return size;
}

bool Text3DMeshCache::cacheText3DMesh(const std::string& section, const std::string& key, Text3DGeometry* geometry) {
    const std::string entry = entryKey(section, key);
    if (!geometry || m_meshes.count(entry)) return false;
    const int64_t size = chargedSize(*geometry);
    m_sizes[entry] = size;
    m_totalSize += size;
    while (m_totalSize > m_capacity && !m_lastUse.empty()) updateCache();
    // A pass that emptied the cache (or took this key as a candidate) also
    // dropped its charge: the entry stays charged for what it holds.
    if (!m_sizes.count(entry)) {
        m_sizes[entry] = size;
        m_totalSize += size;
    }
    m_meshes[entry].reset(geometry);
    return true;
}

void Text3DMeshCache::clearAll() {
    m_meshes.clear();
    m_lastUse.clear();
    m_sizes.clear();
    m_totalSize = 0;
    m_accessCounter = 0;
}

void Text3DMeshCache::updateCache() {
    const size_t want = static_cast<size_t>(m_evictCount);
    if (m_lastUse.size() < want) {
        clearAll();
        return;
    }
    std::vector<std::pair<std::string, int64_t>> candidates;
    candidates.reserve(want);
    for (const auto& use : m_lastUse) {
        if (candidates.size() < want) {
            candidates.push_back(use);
            continue;
        }
        size_t largest = 0;
        for (size_t i = 1; i < candidates.size(); ++i)
            if (candidates[i].second > candidates[largest].second) largest = i;
        if (use.second < candidates[largest].second) candidates[largest] = use;
    }
    int64_t newest = 0;
    for (const auto& c : candidates) newest = std::max(newest, c.second);
    for (const auto& c : candidates) {
        m_meshes.erase(c.first);
        m_lastUse.erase(c.first);
        auto size = m_sizes.find(c.first);
        if (size != m_sizes.end()) {
            m_totalSize -= size->second;
            m_sizes.erase(size);
        }
    }
    for (auto& use : m_lastUse) use.second -= newest;
    m_accessCounter -= newest;
}

}  // namespace QuorEngine
