#include "platform/quicklz/QuickLz.h"

#include <zlib.h>

#include <cstring>
#include <vector>

namespace platform::quicklz {

const char* const kForeignBlockMessage =
    "QuickLZ block not in this library's coding: only stored blocks and blocks written here are read";

namespace {

// Our compressed blocks: marker, CRC-32 of the decompressed bytes (little
// endian), then tokens.  A token byte below 0x80 is a run of (byte + 1)
// literal bytes that follow it; from 0x80 on it is a copy of
// (byte - 0x80 + kMinMatch) bytes from a little-endian 16-bit distance back
// in the output (overlapping copies repeat the bytes just written).
constexpr uint8_t kMarker[4] = {'C', 'v', 'Q', '1'};
constexpr size_t kPrefix = sizeof(kMarker) + 4;
constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 0x7F + kMinMatch;
constexpr size_t kMaxLiteralRun = 0x80;
constexpr size_t kMaxDistance = 0xFFFF;
constexpr int kHashBits = 12;

uint8_t flagFor(bool compressed, bool large) {
    return static_cast<uint8_t>(kFlagAlwaysSet | (kLevel << 2) | (large ? kFlagLargeHeader : 0) |
                                (compressed ? kFlagCompressed : 0));
}

void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t getU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t checksum(const uint8_t* data, size_t size) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // crc32 takes a uInt length; blocks are far below that, but stay exact.
    while (size > 0) {
        const uInt part = size > 0x40000000u ? 0x40000000u : static_cast<uInt>(size);
        crc = crc32(crc, data, part);
        data += part;
        size -= part;
    }
    return static_cast<uint32_t>(crc);
}

void writeHeader(uint8_t* out, bool compressed, bool large, size_t total, size_t decompressed) {
    out[0] = flagFor(compressed, large);
    if (large) {
        putU32(out + 1, static_cast<uint32_t>(total));
        putU32(out + 5, static_cast<uint32_t>(decompressed));
    } else {
        out[1] = static_cast<uint8_t>(total);
        out[2] = static_cast<uint8_t>(decompressed);
    }
}

void flushLiterals(std::vector<uint8_t>& out, const uint8_t* src, size_t from, size_t to) {
    while (from < to) {
        const size_t run = std::min(kMaxLiteralRun, to - from);
        out.push_back(static_cast<uint8_t>(run - 1));
        out.insert(out.end(), src + from, src + from + run);
        from += run;
    }
}

size_t hash3(const uint8_t* p) {
    const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    return (v * 2654435761u) >> (32 - kHashBits);
}

// Tokens of src (greedy matches against the last position of each 3-byte
// hash).
std::vector<uint8_t> encodeTokens(const uint8_t* src, size_t n) {
    std::vector<uint8_t> out;
    out.reserve(n + n / kMaxLiteralRun + 8);
    std::vector<int64_t> table(size_t(1) << kHashBits, -1);
    size_t pos = 0;
    size_t literalStart = 0;
    while (pos + kMinMatch <= n) {
        const size_t h = hash3(src + pos);
        const int64_t candidate = table[h];
        table[h] = static_cast<int64_t>(pos);
        if (candidate >= 0 && pos - size_t(candidate) <= kMaxDistance &&
            std::memcmp(src + candidate, src + pos, kMinMatch) == 0) {
            size_t length = kMinMatch;
            while (pos + length < n && length < kMaxMatch && src[candidate + length] == src[pos + length]) ++length;
            flushLiterals(out, src, literalStart, pos);
            const size_t distance = pos - size_t(candidate);
            out.push_back(static_cast<uint8_t>(0x80 + (length - kMinMatch)));
            out.push_back(static_cast<uint8_t>(distance & 0xFF));
            out.push_back(static_cast<uint8_t>(distance >> 8));
            pos += length;
            literalStart = pos;
        } else {
            ++pos;
        }
    }
    flushLiterals(out, src, literalStart, n);
    return out;
}

bool decodeTokens(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
    size_t i = 0;
    size_t o = 0;
    while (i < inSize) {
        const uint8_t token = in[i++];
        if (token < 0x80) {
            const size_t run = size_t(token) + 1;
            if (run > inSize - i || run > outSize - o) return false;
            std::memcpy(out + o, in + i, run);
            i += run;
            o += run;
        } else {
            const size_t length = size_t(token - 0x80) + kMinMatch;
            if (inSize - i < 2) return false;
            const size_t distance = size_t(in[i]) | size_t(in[i + 1]) << 8;
            i += 2;
            if (distance == 0 || distance > o || length > outSize - o) return false;
            for (size_t k = 0; k < length; ++k, ++o) out[o] = out[o - distance];
        }
    }
    return o == outSize;
}

void setError(std::string* error, const char* message) {
    if (error) *error = message;
}

}  // namespace

size_t compress(const void* source, size_t size, void* destination, size_t capacity) {
    if (size > 0xFFFFFFFFu - kLargeHeader - kCompressOverhead) return 0;
    const auto* src = static_cast<const uint8_t*>(source);
    auto* dst = static_cast<uint8_t*>(destination);
    const bool large = size >= kSmallInputLimit;
    const size_t header = large ? kLargeHeader : kSmallHeader;

    std::vector<uint8_t> tokens;
    if (size > 0) tokens = encodeTokens(src, size);
    const size_t compressedTotal = header + kPrefix + tokens.size();
    const size_t storedTotal = header + size;
    const bool compressed = size > 0 && compressedTotal < storedTotal;
    const size_t total = compressed ? compressedTotal : storedTotal;
    if (total > capacity) return 0;

    writeHeader(dst, compressed, large, total, size);
    if (compressed) {
        std::memcpy(dst + header, kMarker, sizeof(kMarker));
        putU32(dst + header + sizeof(kMarker), checksum(src, size));
        std::memcpy(dst + header + kPrefix, tokens.data(), tokens.size());
    } else if (size > 0) {
        std::memcpy(dst + header, src, size);
    }
    return total;
}

bool readHeader(const void* block, size_t available, size_t* totalLength, size_t* decompressedLength) {
    const auto* p = static_cast<const uint8_t*>(block);
    if (available < 1) return false;
    const uint8_t flag = p[0];
    if (!(flag & kFlagAlwaysSet) || (flag & kFlagLevelMask) != (kLevel << 2)) return false;
    const size_t header = headerSize(flag);
    if (available < header) return false;
    size_t total;
    size_t decompressed;
    if (header == kLargeHeader) {
        total = getU32(p + 1);
        decompressed = getU32(p + 5);
    } else {
        total = p[1];
        decompressed = p[2];
    }
    if (total < header) return false;
    // A stored block is exactly its header and its bytes.
    if (!(flag & kFlagCompressed) && total != header + decompressed) return false;
    *totalLength = total;
    *decompressedLength = decompressed;
    return true;
}

long decompress(const void* block, size_t blockLength, void* destination, size_t capacity, std::string* error) {
    size_t total = 0;
    size_t decompressed = 0;
    if (!readHeader(block, blockLength, &total, &decompressed)) {
        setError(error, "QuickLZ block header is damaged or not of level 1");
        return -1;
    }
    if (total != blockLength) {
        setError(error, "QuickLZ block length does not match its header");
        return -1;
    }
    if (decompressed > capacity) {
        setError(error, "QuickLZ block decompresses to more bytes than the buffer holds");
        return -1;
    }
    const auto* p = static_cast<const uint8_t*>(block);
    const size_t header = headerSize(p[0]);
    auto* out = static_cast<uint8_t*>(destination);
    if (!(p[0] & kFlagCompressed)) {
        if (decompressed > 0) std::memcpy(out, p + header, decompressed);
        return static_cast<long>(decompressed);
    }
    const size_t body = total - header;
    if (body < kPrefix || std::memcmp(p + header, kMarker, sizeof(kMarker)) != 0 ||
        !decodeTokens(p + header + kPrefix, body - kPrefix, out, decompressed) ||
        checksum(out, decompressed) != getU32(p + header + sizeof(kMarker))) {
        setError(error, kForeignBlockMessage);
        return -1;
    }
    return static_cast<long>(decompressed);
}

}  // namespace platform::quicklz
