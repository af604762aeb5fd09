#pragma once
// The engine's one hash recurrence, h = h * 33 + x from the start value 5381,
// over bytes, texts, 64-bit integers and doubles.  Names, Variants and the
// containers all hash through it, so hashes stored in engine files match.

#include <cstdint>
#include <cstring>

namespace LustrinEngine {

struct DJB2 {
    static constexpr uint32_t kStart = 5381;

    // Thomas Wang's 64-to-32-bit integer mix.
    static uint32_t _hash(uint64_t k) {
        k = ~k + (k << 18);
        k = k ^ (k >> 31);
        k = k * 21;
        k = k ^ (k >> 11);
        k = k + (k << 6);
        return uint32_t(k ^ (k >> 22));
    }
    static uint32_t hash(long long v, uint32_t h) { return h * 33u + _hash(uint64_t(v)); }
    // +0.0 and -0.0 hash alike, and so does every NaN.
    static uint32_t hash(double d, uint32_t h) {
        uint64_t bits;
        if (d == 0.0) {
            bits = 0;
        } else if (d != d) {
            bits = 0x7FF8000000000000ull;
        } else {
            std::memcpy(&bits, &d, sizeof bits);
        }
        return h * 33u + _hash(bits);
    }
    static uint32_t hash(const char* s, uint32_t h) {
        if (!s) return h;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) h = h * 33u + *p;
        return h;
    }
    static uint32_t hash(const unsigned char* p, int n, uint32_t h) {
        for (int i = 0; i < n; ++i) h = h * 33u + p[i];
        return h;
    }
};

}  // namespace LustrinEngine
