#include "vision/core/Encryption.h"

#include <cstdint>
#include <cstdlib>

#include "vision/core/Aes.h"

namespace vorpa {
namespace package {

int Encryption::do_decrypt(const std::string& cipher, std::string& plain, const std::string& key) const {
    unsigned char* out = nullptr;
    unsigned len = 0;
    if (AES_DecryptWrapper(reinterpret_cast<const unsigned char*>(cipher.data()), static_cast<unsigned>(cipher.size()),
                           reinterpret_cast<const unsigned char*>(key.data()), static_cast<unsigned>(key.size()),
                           &out, &len) != 0) {
        return -1;
    }
    plain.append(reinterpret_cast<const char*>(out), len);
    std::free(out);
    return 0;
}

int Encryption::header_decrypt(const char* header, char* tag) const {
    for (int i = 0; i < 8; ++i) {
        tag[i] = static_cast<char>(static_cast<uint8_t>(header[i]) + static_cast<uint8_t>(header[i + 8]));
    }
    return 0;
}

unsigned Encryption::get_js_hash(std::string text) const {
    uint32_t h = 1315423911u;
    for (char ch : text) {
        // The byte enters as a signed value: 0x80..0xFF subtract.
        const int32_t c = static_cast<int8_t>(ch);
        h ^= (h << 5) + (h >> 2) + static_cast<uint32_t>(c);
    }
    return h;
}

}  // namespace package
}  // namespace vorpa
