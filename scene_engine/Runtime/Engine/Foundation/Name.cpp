#include "scene_engine/Runtime/Engine/Foundation/Name.h"

#include <cstring>

namespace LustrinEngine {

namespace {
const std::string& emptyText() {
    static const std::string* text = new std::string();
    return *text;
}
}  // namespace

Name::Name() : m_data(NameManager::shared()->createData("", 0)) {}
Name::Name(const char* text) : m_data(NameManager::shared()->createData(text, text ? std::strlen(text) : 0)) {}
Name::Name(const std::string& text) : m_data(NameManager::shared()->createData(text)) {}
Name::Name(uint32_t hash) : m_data(NameManager::shared()->createData(hash)) {}

Name& Name::operator=(const Name& other) {
    if (m_data != other.m_data) {
        if (other.m_data) other.m_data->refCount.fetch_add(1, std::memory_order_relaxed);
        unRef();
        m_data = other.m_data;
    }
    return *this;
}

Name& Name::operator=(Name&& other) noexcept {
    if (this != &other) {
        unRef();
        m_data = other.m_data;
        other.m_data = nullptr;
    }
    return *this;
}

void Name::unRef() {
    if (m_data) {
        NameManager::shared()->unRef(m_data);
        m_data = nullptr;
    }
}

const std::string& Name::str() const { return m_data ? m_data->text : emptyText(); }

}  // namespace LustrinEngine
