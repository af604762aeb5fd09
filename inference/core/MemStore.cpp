#include "inference/core/MemStore.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "inference/core/AlignedMemory.h"
#include "inference/core/Blob.h"
#include "inference/core/HalfFloat.h"

namespace brevalto {

namespace {

// Value k of a run of packed 12-bit values, as the int16 element it stands for.
int16_t Unpack12(const unsigned char* run, int64_t k) {
    const unsigned char* b = run + (3 * k) / 2;
    const int v = (k & 1) ? ((b[0] & 0x0F) << 8) | b[1] : (b[0] << 4) | (b[1] >> 4);
    return static_cast<int16_t>(v - 2047);
}

// Bytes a run of n packed 12-bit values touches: the last value of an odd
// run takes its low bits from the byte after floor(3n / 2).
int64_t Packed12ReadBytes(int64_t n) { return (3 * n + 1) / 2; }

float HalfAt(const signed char* p, int64_t k) {
    uint16_t h;
    std::memcpy(&h, p + 2 * k, sizeof h);
    return floatDecompress(h);
}

// Decodes count halves from unaligned record bytes.
void DecodeHalves(const signed char* src, float* dst, int64_t count) {
    uint16_t chunk[512];
    for (int64_t done = 0; done < count;) {
        const int n = static_cast<int>(std::min<int64_t>(512, count - done));
        std::memcpy(chunk, src + 2 * done, static_cast<size_t>(n) * 2);
        floatsDecompress(chunk, dst + done, n);
        done += n;
    }
}

// Index step k of a sparse record: c-bit fields packed least-significant bit
// first into little-endian 32-bit words, i.e. a little-endian bit stream.
// Fields wider than 62 bits saturate (no array is that long).
uint64_t StepAt(const unsigned char* bits, int64_t k, int c) {
    uint64_t v = 0;
    const int64_t first = k * c;
    for (int j = 0; j < c; ++j) {
        const int64_t bit = first + j;
        if ((bits[bit >> 3] >> (bit & 7)) & 1) {
            if (j >= 62) return UINT64_C(1) << 62;
            v |= UINT64_C(1) << j;
        }
    }
    return v;
}

}  // namespace

// Where the parts of one record lie, in bytes from its start.
struct MemStore::Record {
    int64_t occupied = 0;   // what the offset functions report
    int64_t read = 0;       // what decoding touches (checked against the end)
    bool dense = true;      // sparse records: false
    int c = 0;              // index step width
    int64_t n = 0;          // stored values of a sparse record
    int64_t values_at = 0;  // first value byte
    int64_t steps_at = 0;   // first index byte
};

MemStore::~MemStore() {
    alignFree(col_mem_);
    std::free(shared_mem_);
}

int MemStore::Encoding() const {
    switch (weight_encoding_) {
        case 1: case 2: case 6: case 8: return weight_encoding_;
        case 5: case 7: return 5;
        default: return 0;
    }
}

void MemStore::SetWeightBuffer(const signed char* begin, int64_t length) {
    weight_begin_ = begin;
    weight_length_ = length;
}

void MemStore::Refuse(const signed char* at, const char* fmt, ...) {
    const long long offset = (weight_begin_ && at)
        ? static_cast<long long>(reinterpret_cast<uintptr_t>(at) - reinterpret_cast<uintptr_t>(weight_begin_))
        : -1;
    char reason[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(reason, sizeof reason, fmt, args);
    va_end(args);
    std::printf("weight record of layer %s at offset %lld refused: %s\n", reading_layer_.c_str(), offset, reason);
    std::fflush(stdout);
    weight_read_failed_ = true;
}

bool MemStore::CheckWeightRead(const signed char* data, int64_t bytes) {
    if (weight_length_ < 0) return true;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(weight_begin_);
    const uintptr_t at = reinterpret_cast<uintptr_t>(data);
    if (!data || at < begin || at - begin > static_cast<uint64_t>(weight_length_)) {
        Refuse(data, "outside the weight buffer of %lld bytes", static_cast<long long>(weight_length_));
        return false;
    }
    const int64_t left = weight_length_ - static_cast<int64_t>(at - begin);
    if (bytes < 0 || bytes > left) {
        Refuse(data, "needs %lld bytes, %lld left", static_cast<long long>(bytes), static_cast<long long>(left));
        return false;
    }
    return true;
}

bool MemStore::Measure(const signed char* data, int count, int type, bool bias, Record& r) {
    if (count < 0) {
        Refuse(data, "negative count %d", count);
        return false;
    }
    const int64_t n = count;
    const int64_t raw = n * type;
    r = Record{};
    switch (bias && (Encoding() == 1 || Encoding() == 2) ? 0 : Encoding()) {
        case 1: {
            if (!CheckWeightRead(data, 4)) return false;
            const int64_t width = static_cast<unsigned char>(data[0]);
            // Only int8 and int16 records decode; the integers of another
            // width are no array of the requested type, and a layer reading
            // them as one would read past the record.
            if (width != 1 && width != 2) {
                Refuse(data, "fixed-point width %d", static_cast<int>(width));
                return false;
            }
            r.values_at = 4;
            r.occupied = n * width + 4;
            r.read = r.occupied;
            break;
        }
        case 2:
            r.occupied = type == 2 ? (n * 3) / 2 : raw;
            r.read = type == 2 ? Packed12ReadBytes(n) : raw;
            break;
        case 5:
            // Half floats stand for float arrays only: the record size the
            // format gives (count x type / 2) is what decoding reads only
            // for 4-byte elements, and a narrower array would leave every
            // later record misread.
            if (type != 4) {
                Refuse(data, "half-float encoding for %d-byte elements", type);
                return false;
            }
            r.occupied = 2 * n;
            r.read = r.occupied;
            break;
        case 6:
        case 8: {
            if (!CheckWeightRead(data, 1)) return false;
            r.c = static_cast<unsigned char>(data[0]);
            r.values_at = 5;
            const bool halves = Encoding() == 8;
            if (r.c >= 128) {
                const int64_t bytes = halves ? 2 * n : (type == 2 ? (n * 3) / 2 : raw);
                r.occupied = 5 + bytes;
                r.read = 5 + (halves || type != 2 ? bytes : Packed12ReadBytes(n));
                break;
            }
            if (!CheckWeightRead(data, 5)) return false;
            int32_t stored;
            std::memcpy(&stored, data + 1, sizeof stored);
            if (stored < 0 || stored > count) {
                Refuse(data, "%d stored values for %d elements", stored, count);
                return false;
            }
            r.dense = false;
            r.n = stored;
            const int64_t values = halves ? 2 * r.n : (type == 2 ? (12 * r.n + 7) / 8 : r.n * type);
            r.steps_at = 5 + values;
            r.occupied = r.steps_at + ((r.c * r.n + 31) / 32) * 4;
            r.read = r.occupied;
            break;
        }
        default:
            r.occupied = raw;
            r.read = raw;
            break;
    }
    if (!CheckWeightRead(data, r.read)) return false;
    if (r.occupied > INT32_MAX) {
        Refuse(data, "record of %lld bytes", static_cast<long long>(r.occupied));
        return false;
    }
    return true;
}

int MemStore::getWeightOffset(const signed char* data, int count, int type) {
    Record r;
    return Measure(data, count, type, false, r) ? static_cast<int>(r.occupied) : 0;
}

int MemStore::getBiasOffset(const signed char* data, int count, int type) {
    Record r;
    return Measure(data, count, type, true, r) ? static_cast<int>(r.occupied) : 0;
}

const signed char* MemStore::ReadRaw(const signed char* data, int count, int type) {
    if (count < 0) {
        Refuse(data, "negative count %d", count);
        return nullptr;
    }
    return CheckWeightRead(data, static_cast<int64_t>(count) * type) ? data : nullptr;
}

const void* MemStore::getWeight(Blob& blob, const signed char* data, int count, int type) {
    Record r;
    if (!Measure(data, count, type, false, r)) return nullptr;
    switch (Encoding()) {
        case 1: {
            if (blob.Alloc(1, 1, 1, count, 4, 0, 4, kBlobUsagePlanned) != 0) return nullptr;
            const int width = static_cast<unsigned char>(data[0]);
            const int fl = data[1];
            float* out = blob.data<float>();
            const signed char* values = data + 4;
            if (width == 1) {
                for (int k = 0; k < count; ++k) out[k] = std::ldexp(static_cast<float>(values[k]), -fl);
            } else {
                for (int k = 0; k < count; ++k) {
                    int16_t v;
                    std::memcpy(&v, values + 2 * k, sizeof v);
                    out[k] = std::ldexp(static_cast<float>(v), -fl);
                }
            }
            return out;
        }
        case 2: {
            if (type != 2) return data;
            if (blob.Alloc(1, 1, 1, count, 2, 0, 4, kBlobUsagePlanned) != 0) return nullptr;
            int16_t* out = blob.data<int16_t>();
            const auto* run = reinterpret_cast<const unsigned char*>(data);
            for (int k = 0; k < count; ++k) out[k] = Unpack12(run, k);
            return out;
        }
        case 5:
            if (blob.Alloc(1, 1, 1, count, 4, 0, 4, kBlobUsagePlanned) != 0) return nullptr;
            return HalvesToSharedMem(data, count, blob.byte_count_);
        case 6:
        case 8:
            return ParseSparseMemData(blob, data, count, type);
        default:
            return data;
    }
}

const void* MemStore::HalvesToSharedMem(const signed char* data, int count, int64_t bytes) {
    if (bytes > INT32_MAX || AllocSharedMem(static_cast<int>(bytes)) != 0) return nullptr;
    DecodeHalves(data, reinterpret_cast<float*>(shared_mem_), count);
    return shared_mem_;
}

const void* MemStore::getBias(Blob& blob, const signed char* data, int count, int type) {
    Record r;
    if (!Measure(data, count, type, true, r)) return nullptr;
    switch (Encoding()) {
        case 5:
            // At least count floats, whatever shape the caller gave the blob.
            return HalvesToSharedMem(data, count, std::max<int64_t>(blob.byte_count_, 4 * static_cast<int64_t>(count)));
        case 6:
        case 8:
            return ParseSparseMemData(blob, data, count, type);
        default:
            return data;
    }
}

const void* MemStore::ParseSparseMemData(Blob& blob, const signed char* data, int count, int type, int) {
    Record r;
    if (!Measure(data, count, type, false, r)) return nullptr;
    const bool halves = Encoding() == 8;
    // Encoding 8 always writes floats, so the blob is float whatever was asked.
    const int elem = halves ? 4 : type;
    if (blob.Alloc(1, 1, 1, count, elem, 0, 4, kBlobUsagePlanned) != 0) return nullptr;
    auto* out = static_cast<unsigned char*>(blob.data_);
    const signed char* values = data + r.values_at;
    const auto* run = reinterpret_cast<const unsigned char*>(values);

    // Writes stored value k to element p.
    auto put = [&](int64_t k, int64_t p) {
        if (halves) {
            reinterpret_cast<float*>(out)[p] = HalfAt(values, k);
        } else if (type == 2) {
            reinterpret_cast<int16_t*>(out)[p] = Unpack12(run, k);
        } else {
            std::memcpy(out + p * elem, values + k * elem, static_cast<size_t>(elem));
        }
    };

    if (r.dense) {
        if (halves) {
            DecodeHalves(values, blob.data<float>(), count);
        } else if (type == 2) {
            for (int64_t k = 0; k < count; ++k) put(k, k);
        } else {
            std::memcpy(out, values, static_cast<size_t>(count) * static_cast<size_t>(elem));
        }
        return blob.data_;
    }

    const auto* steps = reinterpret_cast<const unsigned char*>(data + r.steps_at);
    int64_t p = -1;
    for (int64_t k = 0; k < r.n; ++k) {
        p += static_cast<int64_t>(std::min<uint64_t>(StepAt(steps, k, r.c), INT64_C(1) << 40)) + 1;
        if (p >= count) {
            Refuse(data, "position %lld past %d elements", static_cast<long long>(p), count);
            return nullptr;
        }
        put(k, p);
    }
    return blob.data_;
}

int MemStore::AllocSharedMem(int n) {
    if (n < 0) return 1;
    if (shared_mem_capacity_ >= n) {
        if (n > 0) std::memset(shared_mem_, 0, static_cast<size_t>(n));
        return 0;
    }
    auto* mem = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(n) + 32));
    if (!mem) return 1;
    const uintptr_t at = reinterpret_cast<uintptr_t>(mem);
    shared_mem_offset_ = static_cast<int32_t>((32 - (at & 31)) & 31);
    shared_mem_capacity_ = n;
    std::memset(mem, 0, static_cast<size_t>(n));
    std::free(shared_mem_);
    shared_mem_ = mem;
    return 0;
}

}  // namespace brevalto
