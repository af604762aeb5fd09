#pragma once
// Text decoding and glyph naming for 3D text: UTF-8 to code points, with
// stray bytes kept (sign-extended) rather than dropped, and the decimal name
// a glyph's entity and cache key start with.

#include <cstdint>
#include <string>
#include <vector>

namespace QuorEngine {

class CharacterDecoder {
public:
    // Appends the code points of the zero-terminated text (none for null).
    static void decode(const char* text, std::vector<uint32_t>& codes);
    static std::string encode(const uint32_t& code);
};

}  // namespace QuorEngine
