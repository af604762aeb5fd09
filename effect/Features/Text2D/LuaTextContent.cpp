#include "effect/Features/Text2D/LuaTextContent.h"

#include <algorithm>

namespace VQE {

void LuaTextContent::setTextContent(uint64_t guid, const char* text, int32_t count) {
    if (!text) {
        removeTextContent(guid);
        return;
    }
    if (m_texts.find(guid) == m_texts.end()) m_entityGuids.push_back(guid);
    m_texts[guid] = std::make_pair(std::string(text), count);
    m_changed = true;
}

void LuaTextContent::removeTextContent(uint64_t guid) {
    if (m_texts.erase(guid) > 0) m_changed = true;
    auto it = std::find(m_entityGuids.begin(), m_entityGuids.end(), guid);
    if (it != m_entityGuids.end()) m_entityGuids.erase(it);
}

const char* LuaTextContent::getTextContent(uint64_t guid) const {
    auto it = m_texts.find(guid);
    return it == m_texts.end() ? nullptr : it->second.first.c_str();
}

uint64_t LuaTextContent::getEntityGUID(int32_t index) const {
    if (index < 0 || index >= getEntityCount()) return 0;
    return m_entityGuids[static_cast<size_t>(index)];
}

std::vector<std::string> LuaTextContent::texts() const {
    std::vector<std::string> out;
    out.reserve(m_texts.size());
    for (const auto& entry : m_texts) out.push_back(entry.second.first);
    return out;
}

int64_t LuaTextContent::countSum() const {
    int64_t sum = 0;
    for (const auto& entry : m_texts) sum += entry.second.second;
    return sum;
}

}  // namespace VQE
