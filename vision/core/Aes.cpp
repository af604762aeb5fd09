#include "vision/core/Aes.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// The FIPS-197 inverse cipher.  The S-box and its inverse are computed by
// arithmetic in GF(2^8) on bytes packed four to a word rather than looked up
// in tables (no data-dependent memory access), and the key schedule and all
// rounds live on the stack: only the output is allocated.

namespace vorpa {
namespace {

constexpr uint32_t kLow7 = 0x7F7F7F7Fu;
constexpr uint32_t kLow1 = 0x01010101u;

// Multiplies each of the four packed bytes by x (0x02) modulo x^8+x^4+x^3+x+1.
inline uint32_t xtime4(uint32_t v) {
    return ((v & kLow7) << 1) ^ (((v >> 7) & kLow1) * 0x1Bu);
}

// Byte-wise product of two packed words in GF(2^8).
inline uint32_t gfMul4(uint32_t a, uint32_t b) {
    uint32_t acc = 0;
    for (int i = 0; i < 8; ++i) {
        const uint32_t mask = ((b >> i) & kLow1) * 0xFFu;
        acc ^= a & mask;
        a = xtime4(a);
    }
    return acc;
}

// Byte-wise multiplicative inverse (0 maps to 0): a^254.
inline uint32_t gfInv4(uint32_t a) {
    const uint32_t a2 = gfMul4(a, a);
    const uint32_t a3 = gfMul4(a2, a);
    const uint32_t a6 = gfMul4(a3, a3);
    const uint32_t a12 = gfMul4(a6, a6);
    const uint32_t a15 = gfMul4(a12, a3);
    const uint32_t a30 = gfMul4(a15, a15);
    const uint32_t a60 = gfMul4(a30, a30);
    const uint32_t a120 = gfMul4(a60, a60);
    const uint32_t a240 = gfMul4(a120, a120);
    const uint32_t a252 = gfMul4(a240, a12);
    return gfMul4(a252, a2);
}

// Rotates each packed byte left by n (1..7).
inline uint32_t rotlBytes4(uint32_t v, int n) {
    const uint32_t hiMask = (0xFFu << n) & 0xFFu;
    const uint32_t loMask = 0xFFu >> (8 - n);
    return ((v << n) & (hiMask * kLow1)) | ((v >> (8 - n)) & (loMask * kLow1));
}

inline uint32_t subBytes4(uint32_t v) {
    const uint32_t s = gfInv4(v);
    return s ^ rotlBytes4(s, 1) ^ rotlBytes4(s, 2) ^ rotlBytes4(s, 3) ^ rotlBytes4(s, 4) ^ (0x63u * kLow1);
}

inline uint32_t invSubBytes4(uint32_t v) {
    const uint32_t b = rotlBytes4(v, 1) ^ rotlBytes4(v, 3) ^ rotlBytes4(v, 6) ^ (0x05u * kLow1);
    return gfInv4(b);
}

inline uint32_t rotr32(uint32_t v, int n) { return (v >> n) | (v << (32 - n)); }

inline uint32_t load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline void store32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Round keys as little-endian words: byte r of word c is state[r][c].
struct KeySchedule {
    uint32_t w[60];
    int rounds;
};

bool expandKey(const uint8_t* key, unsigned keyLen, KeySchedule& ks) {
    int nk;
    switch (keyLen) {
        case 16: nk = 4; break;
        case 24: nk = 6; break;
        case 32: nk = 8; break;
        default: return false;
    }
    ks.rounds = nk + 6;
    const int total = 4 * (ks.rounds + 1);
    for (int i = 0; i < nk; ++i) ks.w[i] = load32(key + 4 * i);
    uint32_t rcon = 1;
    for (int i = nk; i < total; ++i) {
        uint32_t temp = ks.w[i - 1];
        if (i % nk == 0) {
            temp = subBytes4(rotr32(temp, 8)) ^ rcon;
            rcon = xtime4(rcon) & 0xFFu;
        } else if (nk > 6 && i % nk == 4) {
            temp = subBytes4(temp);
        }
        ks.w[i] = ks.w[i - nk] ^ temp;
    }
    return true;
}

// Column c of the state is word c (byte r = row r).
inline void addRoundKey(uint32_t s[4], const KeySchedule& ks, int round) {
    for (int c = 0; c < 4; ++c) s[c] ^= ks.w[4 * round + c];
}

// Row r moves right by r columns.
inline void invShiftRows(uint32_t s[4]) {
    uint32_t t[4];
    for (int c = 0; c < 4; ++c) {
        t[c] = (s[c] & 0xFFu) | (s[(c + 3) & 3] & 0xFF00u) | (s[(c + 2) & 3] & 0xFF0000u) |
               (s[(c + 1) & 3] & 0xFF000000u);
    }
    std::memcpy(s, t, sizeof(t));
}

// out_r = 0e*a_r ^ 0b*a_{r+1} ^ 0d*a_{r+2} ^ 09*a_{r+3}
inline uint32_t invMixColumn(uint32_t a) {
    const uint32_t x2 = xtime4(a);
    const uint32_t x4 = xtime4(x2);
    const uint32_t x8 = xtime4(x4);
    const uint32_t m0e = x8 ^ x4 ^ x2;
    const uint32_t m0b = x8 ^ x2 ^ a;
    const uint32_t m0d = x8 ^ x4 ^ a;
    const uint32_t m09 = x8 ^ a;
    return m0e ^ rotr32(m0b, 8) ^ rotr32(m0d, 16) ^ rotr32(m09, 24);
}

void decryptBlock(const KeySchedule& ks, const uint8_t in[16], uint8_t out[16]) {
    uint32_t s[4];
    for (int c = 0; c < 4; ++c) s[c] = load32(in + 4 * c);
    addRoundKey(s, ks, ks.rounds);
    for (int round = ks.rounds - 1; round >= 1; --round) {
        invShiftRows(s);
        for (int c = 0; c < 4; ++c) s[c] = invSubBytes4(s[c]);
        addRoundKey(s, ks, round);
        for (int c = 0; c < 4; ++c) s[c] = invMixColumn(s[c]);
    }
    invShiftRows(s);
    for (int c = 0; c < 4; ++c) s[c] = invSubBytes4(s[c]);
    addRoundKey(s, ks, 0);
    for (int c = 0; c < 4; ++c) store32(out + 4 * c, s[c]);
}

}  // namespace

int AES_DecryptWrapper(const unsigned char* cipher, unsigned cipher_len, const unsigned char* key,
                       unsigned key_len, unsigned char** out, unsigned* out_len) {
    if (key == nullptr || key_len == 0 || out_len == nullptr || cipher == nullptr || out == nullptr) return -1;
    KeySchedule ks;
    if (!expandKey(key, key_len, ks)) return -1;
    if (cipher_len < 20) return -1;
    const unsigned d = cipher_len - 4;
    if (d % 16 != 0) return -1;
    const unsigned l = load32(cipher + d);
    if (!(d - 16 < l && l <= d)) return -1;
    auto* plain = static_cast<unsigned char*>(std::malloc(l));
    if (plain == nullptr) return -1;
    const unsigned blocks = d / 16;
    const unsigned whole = (l == d) ? blocks : blocks - 1;
    for (unsigned b = 0; b < whole; ++b) decryptBlock(ks, cipher + 16 * b, plain + 16 * b);
    if (whole != blocks) {
        uint8_t scratch[16];
        decryptBlock(ks, cipher + 16 * whole, scratch);
        std::memcpy(plain + 16 * whole, scratch, l - 16 * whole);
    }
    // The expanded key is a secret: do not leave it on the stack.
    volatile uint8_t* wipe = reinterpret_cast<volatile uint8_t*>(&ks);
    for (size_t i = 0; i < sizeof(ks); ++i) wipe[i] = 0;
    *out = plain;
    *out_len = l;
    return 0;
}

std::string NetDecode(const std::string& cipher, const std::string& key) {
    std::string k = key.substr(0, 32);
    k.resize(32, 'W');
    unsigned char* plain = nullptr;
    unsigned len = 0;
    if (AES_DecryptWrapper(reinterpret_cast<const unsigned char*>(cipher.data()),
                           static_cast<unsigned>(cipher.size()), reinterpret_cast<const unsigned char*>(k.data()),
                           32, &plain, &len) != 0) {
        return std::string();
    }
    std::string text(reinterpret_cast<const char*>(plain), len);
    std::free(plain);
    return text;
}

}  // namespace vorpa
