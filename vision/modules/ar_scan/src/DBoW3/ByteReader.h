#pragma once
// Bounded little-endian reading of vocabulary, database and model bytes: every
// read and every count is checked against the bytes left before anything is
// allocated, so a damaged or hostile buffer stops the reader instead of
// sending it past its end.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vorpa {
namespace DBoW3 {

class ByteReader {
public:
    ByteReader(const void* data, size_t length) : m_data(static_cast<const uint8_t*>(data)), m_length(length) {}

    size_t remaining() const { return m_length - m_offset; }

    // Reads a trivially copyable value in the platform's (little-endian) order.
    template <class T>
    bool read(T& value) {
        return readBytes(&value, sizeof(T));
    }
    bool readBytes(void* out, size_t n) {
        if (n > remaining()) return false;
        if (n > 0) std::memcpy(out, m_data + m_offset, n);
        m_offset += n;
        return true;
    }
    // Whether count records of at least recordSize bytes each are left.
    bool fits(uint64_t count, uint64_t recordSize) const {
        return recordSize == 0 ? true : count <= remaining() / recordSize;
    }

private:
    const uint8_t* m_data;
    size_t m_length;
    size_t m_offset = 0;
};

}  // namespace DBoW3
}  // namespace vorpa
