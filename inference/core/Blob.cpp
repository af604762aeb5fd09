#include "inference/core/Blob.h"

#include <cstring>

#include "inference/core/AlignedMemory.h"

namespace brevalto {

namespace {
// Zeroed bytes past byte_count_ that every owned allocation carries, so
// vector kernels may read a little past the last element.
constexpr int64_t kTail = 128;
}  // namespace

Blob::~Blob() { free(); }

bool Blob::StoreShape(int32_t num, int32_t height, int32_t width, int32_t channel, int32_t data_type,
                      int32_t fl, int32_t dims, BlobUsage usage) {
    num_ = num;
    height_ = height;
    width_ = width;
    channel_ = channel;
    data_type_ = data_type;
    fl_ = fl;
    dims_ = dims;
    usage_ = usage;
    bool valid = num >= 0 && height >= 0 && width >= 0 && channel >= 0 && data_type >= 0;
    int64_t bytes = 0;
    int64_t count = 0;
    if (valid) {
        // Step by step so no product overflows 64 bits before the check.
        count = 1;
        for (int32_t e : {num, height, width, channel}) {
            count *= e;
            if (count > INT32_MAX) { valid = false; break; }
        }
        bytes = count * data_type;
        if (bytes > INT32_MAX) valid = false;
    }
    if (!valid) {
        count_ = 0;
        byte_count_ = 0;
        free();
        return false;
    }
    count_ = static_cast<int32_t>(count);
    byte_count_ = static_cast<int32_t>(bytes);
    return true;
}

int Blob::EnsureStorage() {
    if (!owns_data_ || byte_count_ > capacity_) {
        free();
        void* p = alignMalloc(static_cast<uint64_t>(byte_count_) + kTail);
        if (!p) return 1;
        data_ = p;
        owns_data_ = true;
        capacity_ = byte_count_;
    }
    std::memset(data_, 0, static_cast<size_t>(byte_count_ + kTail));
    return 0;
}

void Blob::SetBlobShape(int32_t num, int32_t height, int32_t width, int32_t channel, int32_t data_type,
                        int32_t fl, int32_t dims, BlobUsage usage) {
    if (!StoreShape(num, height, width, channel, data_type, fl, dims, usage)) return;
    if (usage == kBlobUsageShapeInfer) EnsureStorage();
}

int Blob::Alloc(int32_t num, int32_t height, int32_t width, int32_t channel, int32_t data_type, int32_t fl,
                int32_t dims, BlobUsage usage) {
    if (!StoreShape(num, height, width, channel, data_type, fl, dims, usage)) return 1;
    return EnsureStorage();
}

void Blob::free() {
    if (owns_data_) alignFree(data_);
    data_ = nullptr;
    owns_data_ = false;
    capacity_ = 0;
}

int Blob::Copy(const Blob& source) {
    if (!owns_data_ || !source.owns_data_ || byte_count_ < source.byte_count_) return 1;
    if (source.byte_count_ > 0) std::memcpy(data_, source.data_, static_cast<size_t>(source.byte_count_));
    return 0;
}

}  // namespace brevalto
