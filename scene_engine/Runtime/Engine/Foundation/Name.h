#pragma once
// An interned text: one pointer to a shared NameManager entry.  Copying takes
// a reference without locking; equality tests the bucket first, then the text.

#include <cstdint>
#include <string>

#include "scene_engine/Runtime/Engine/Foundation/NameManager.h"

namespace LustrinEngine {

class Name {
public:
    Name();  // the empty text
    Name(const char* text);
    Name(const std::string& text);
    // The entry of that hash, or no entry at all when none has it.
    explicit Name(uint32_t hash);
    Name(const Name& other) : m_data(other.m_data) {
        if (m_data) m_data->refCount.fetch_add(1, std::memory_order_relaxed);
    }
    Name(Name&& other) noexcept : m_data(other.m_data) { other.m_data = nullptr; }
    Name& operator=(const Name& other);
    Name& operator=(Name&& other) noexcept;
    ~Name() { unRef(); }

    void unRef();

    bool operator==(const Name& other) const {
        if (m_data == other.m_data) return true;
        if (getBucket() != other.getBucket()) return false;
        return str() == other.str();
    }
    bool operator!=(const Name& other) const { return !(*this == other); }

    bool isEmpty() const { return !m_data || m_data->text.empty(); }
    bool isValid() const { return m_data != nullptr; }
    const std::string& str() const;
    const char* c_str() const { return str().c_str(); }
    explicit operator std::string() const { return str(); }
    uint32_t getHash() const { return m_data ? m_data->hash : 0u; }
    // The interned entry: equal texts of live Names share it.
    const void* id() const { return m_data; }
    uint32_t getBucket() const { return m_data ? m_data->bucket : 0u; }
    // Live references to this entry; for tests.
    int refCount() const { return m_data ? m_data->refCount.load() : 0; }

private:
    NameManager::_Data* m_data = nullptr;
};

// Hashes a Name by its stored hash, for the engine's Name-keyed maps.
struct NameHash {
    size_t operator()(const Name& n) const { return n.getHash(); }
};

}  // namespace LustrinEngine
