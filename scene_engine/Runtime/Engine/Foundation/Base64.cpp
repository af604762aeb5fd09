#include "scene_engine/Runtime/Engine/Foundation/Base64.h"

#include <cstdint>
#include <cstdlib>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int alphabetIndex(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

extern "C" char* b64_encode(const unsigned char* bytes, size_t length) {
    if (!bytes) length = 0;
    if (length > (SIZE_MAX - 1) / 4 * 3 - 2) return nullptr;
    const size_t outLength = (length + 2) / 3 * 4;
    char* out = static_cast<char*>(std::malloc(outLength + 1));
    if (!out) return nullptr;
    size_t o = 0;
    for (size_t i = 0; i < length; i += 3) {
        const size_t n = length - i < 3 ? length - i : 3;
        const unsigned b0 = bytes[i];
        const unsigned b1 = n > 1 ? bytes[i + 1] : 0;
        const unsigned b2 = n > 2 ? bytes[i + 2] : 0;
        const char quad[4] = {kAlphabet[b0 >> 2], kAlphabet[((b0 & 3) << 4) | (b1 >> 4)],
                              kAlphabet[((b1 & 15) << 2) | (b2 >> 6)], kAlphabet[b2 & 63]};
        for (size_t k = 0; k < 4; ++k) out[o++] = k <= n ? quad[k] : '=';
    }
    out[o] = '\0';
    return out;
}

extern "C" unsigned char* b64_decode_ex(const char* text, size_t length, size_t* decodedLength) {
    size_t usable = 0;
    if (text) {
        while (usable < length && text[usable] != '=' && alphabetIndex(text[usable]) >= 0) ++usable;
    }
    unsigned char* out = static_cast<unsigned char*>(std::malloc(usable / 4 * 3 + 3 + 1));
    if (!out) return nullptr;
    size_t o = 0;
    for (size_t i = 0; i < usable; i += 4) {
        const size_t n = usable - i < 4 ? usable - i : 4;
        int c[4] = {0, 0, 0, 0};
        for (size_t k = 0; k < n; ++k) c[k] = alphabetIndex(text[i + k]);
        const unsigned char bytes[3] = {static_cast<unsigned char>((c[0] << 2) | ((c[1] >> 4) & 3)),
                                        static_cast<unsigned char>((c[1] << 4) | ((c[2] >> 2) & 15)),
                                        static_cast<unsigned char>((c[2] << 6) + c[3])};
        for (size_t k = 0; k + 1 < n; ++k) out[o++] = bytes[k];
    }
    out[o] = 0;
    if (decodedLength) *decodedLength = o;
    return out;
}

extern "C" unsigned char* b64_decode(const char* text, size_t length) { return b64_decode_ex(text, length, nullptr); }
