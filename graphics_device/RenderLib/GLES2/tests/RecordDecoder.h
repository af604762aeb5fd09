#pragma once
// Splits a recorded command buffer into records, independently of the
// players: the sizes here are the format's, so a recorder that writes a wrong
// size shows up as a misaligned walk.

#include <cstdint>
#include <cstring>
#include <vector>

namespace gles_testing {

struct DecodedRecord {
    uint32_t code = 0;
    std::vector<uint8_t> payload;
    uint32_t u(size_t field) const {
        uint32_t v = 0;
        std::memcpy(&v, payload.data() + 4 * field, 4);
        return v;
    }
    int32_t i(size_t field) const { return static_cast<int32_t>(u(field)); }
    float f(size_t field) const {
        float v = 0;
        std::memcpy(&v, payload.data() + 4 * field, 4);
        return v;
    }
    uint64_t q(size_t byteOffset) const {
        uint64_t v = 0;
        std::memcpy(&v, payload.data() + byteOffset, 8);
        return v;
    }
};

// Payload size of the record at `p` (after its code), or -1 when unknown.
inline long payloadSize(uint32_t code, const uint8_t* p) {
    auto word = [p](int k) {
        int32_t v;
        std::memcpy(&v, p + 4 * k, 4);
        return v;
    };
    switch (code) {
        case 1: return 8;
        case 2: return 12;
        case 3: return 24 + word(5);
        case 4: case 5: return 4 + ((word(0) + 4) & ~3);
        case 6: case 7: return 0;
        case 9: case 20: case 22: case 23: case 25: case 26: case 27: case 29: case 30: case 33: case 34: case 36:
        case 59: case 62: case 70: case 83: return 4;
        case 10: case 11: case 13: case 16: case 28: case 38: case 44: case 80: case 81: return 8;
        case 31: case 47: case 72: return 12;
        case 14: case 18: case 21: case 24: case 40: case 42: case 46: case 61: case 78: return 16;
        case 32: return 20;
        case 35: return 20;
        case 60: return 28;
        case 71: return 28;
        case 73: return 24;
        case 79: return 24;
        case 69: return 40;
        case 82: return 4 + 4 * word(0);
        case 48: case 49: return 8 + 4 * word(1);
        case 50: case 51: return 8 + 8 * word(1);
        case 52: case 53: return 8 + 12 * word(1);
        case 54: case 55: return 8 + 16 * word(1);
        case 74: return 8 + 4 * word(1);
        case 75: return 8 + 8 * word(1);
        case 76: return 8 + 12 * word(1);
        case 77: return 8 + 16 * word(1);
        case 56: return 12 + 16 * word(1);
        case 57: return 12 + 36 * word(1);
        case 58: return 12 + 64 * word(1);
        case 63: case 64: return 12 + 24 * word(1);
        case 65: case 66: return 12 + 32 * word(1);
        case 67: case 68: return 12 + 48 * word(1);
        default: return -1;
    }
}

inline std::vector<DecodedRecord> decode(const uint8_t* data, size_t size) {
    std::vector<DecodedRecord> out;
    size_t at = 0;
    while (at + 4 <= size) {
        DecodedRecord r;
        std::memcpy(&r.code, data + at, 4);
        const long n = payloadSize(r.code, data + at + 4);
        if (n < 0 || at + 4 + n > size) {
            r.code = 0xDEADu;  // the walk went wrong
            out.push_back(r);
            return out;
        }
        r.payload.assign(data + at + 4, data + at + 4 + n);
        out.push_back(r);
        at += 4 + n;
    }
    return out;
}

inline std::vector<uint32_t> codesOf(const std::vector<DecodedRecord>& records) {
    std::vector<uint32_t> codes;
    for (const auto& r : records) codes.push_back(r.code);
    return codes;
}

}  // namespace gles_testing
