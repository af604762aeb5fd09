#pragma once
// The stateless routines under the model package reader.

#include <string>

namespace vorpa {
namespace package {

class Encryption {
public:
    // Appends the deciphered bytes of one cipher field to `plain`; 0, or -1
    // when the field or the key is not valid.
    int do_decrypt(const std::string& cipher, std::string& plain, const std::string& key) const;
    // Tag byte i = (header[i] + header[i + 8]) mod 256, i = 0..7; 0.
    int header_decrypt(const char* header, char* tag) const;
    // 32-bit JS hash; bytes 0x80..0xFF count as negative values.
    unsigned get_js_hash(std::string text) const;
};

}  // namespace package
}  // namespace vorpa
