#include "second_engine/text3d/CharacterDecoder.h"

namespace QuorEngine {

void CharacterDecoder::decode(const char* text, std::vector<uint32_t>& codes) {
    if (!text) return;
    int pending = 0;
    uint32_t accumulator = 0;
    for (const char* p = text; *p; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte < 0x80) {
            codes.push_back(byte);
            pending = 0;
        } else if (byte < 0xC0 && pending > 0) {
            accumulator = accumulator * 64 + (byte & 0x3F);
            if (--pending == 0) codes.push_back(accumulator);
        } else if (byte >= 0xC0 && byte <= 0xDF) {
            accumulator = byte & 0x1F;
            pending = 1;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            accumulator = byte & 0x0F;
            pending = 2;
        } else if (byte >= 0xF0 && byte <= 0xF7) {
            accumulator = byte & 0x07;
            pending = 3;
        } else {
            // A stray continuation byte or 0xF8..0xFF: kept as its signed value.
            codes.push_back(static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p))));
            pending = 0;
        }
    }
}

std::string CharacterDecoder::encode(const uint32_t& code) { return std::to_string(code); }

}  // namespace QuorEngine
