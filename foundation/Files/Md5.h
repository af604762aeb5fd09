#pragma once
// MD5 message digest (RFC 1321), used to identify model files in usage
// statistics.  Not for anything security-related.

#include <cstddef>
#include <cstdint>
#include <string>

namespace VQEBasic {

class Md5 {
public:
    Md5();
    void update(const void* data, size_t size);
    // Finishes the digest; the object must be reset() before further use.
    void finish(uint8_t digest[16]);
    std::string finishHex();
    void reset();

    static std::string hex(const void* data, size_t size);
    // Digest of a whole file as 32 lowercase hex digits; false when unreadable.
    static bool fileHex(const std::string& path, std::string& out);

private:
    void block(const uint8_t* p);

    uint32_t m_state[4];
    uint64_t m_bytes;
    uint8_t m_buffer[64];
};

}  // namespace VQEBasic
