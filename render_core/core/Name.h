#pragma once
// A string with a precomputed case-insensitive 32-bit id, so tables of names
// compare quickly.  Names that differ only in letter case have equal ids.

#include <cstdint>
#include <string>

namespace VRC {

class Name {
public:
    Name() = default;
    // A null string is taken as empty.
    Name(const char* name) : m_name(name ? name : "") { calculateNameID(); }
    Name(const std::string& name) : m_name(name) { calculateNameID(); }

    // Hash: id = id * 65599 + tolower(byte), in 32-bit arithmetic; "" gives 0.
    void calculateNameID();
    static uint32_t hash(const std::string& text);

    const std::string& getName() const { return m_name; }
    const char* c_str() const { return m_name.c_str(); }
    uint32_t getID() const { return m_id; }

    // Equality by id: case-insensitive.
    bool operator==(const Name& o) const { return m_id == o.m_id; }
    bool operator!=(const Name& o) const { return m_id != o.m_id; }
    bool operator<(const Name& o) const { return m_id < o.m_id; }

private:
    std::string m_name;
    uint32_t m_id = 0;
};

}  // namespace VRC
